// Master-data files: writers, a sample set, and the dumps through the
// library's own loaders.
#include "tools/content/formats/master_data.h"

#include <cstdio>
#include <cstring>

#include "app/VeskMasterData.h"
#include "tools/content/ContentFormat.h"
#include "tools/content/ContentJson.h"

namespace vesk {
namespace content {

namespace {

// Byte sink shared by the file writers below. Numbers go out high byte first, with no padding or
// field tags, so a record is defined only by the order and width of the calls.
struct Out {
    Bytes b;
    void u8(int v) { b.push_back(static_cast<unsigned char>(v)); }
    // Keeps the low 16 bits: 258 gives 01 02, and 65536 would give 00 00.
    void i16(int v) {
        u8((v >> 8) & 0xFF);
        u8(v & 0xFF);
    }
    void i32(int v) {
        // Shifts an unsigned copy, so that negative values come out in two's complement; -1 gives
        // FF FF FF FF.
        const uint32_t u = static_cast<uint32_t>(v);
        u8(u >> 24);
        u8((u >> 16) & 0xFF);
        u8((u >> 8) & 0xFF);
        u8(u & 0xFF);
    }
    // One length byte, then the characters without a terminator: "s0_e" gives 04 and four bytes.
    // Longer strings are cut to 255 bytes, since the length byte can't hold more and a wrong
    // length would shift every field after it.
    void text(const std::string& s) {
        const size_t n = s.size() > 255 ? 255 : s.size();
        u8(static_cast<int>(n));
        b.insert(b.end(), s.begin(), s.begin() + static_cast<long>(n));
    }
};

// Common frame of the table files: a 16-bit count, then the records back to back. The write
// callback puts out one record and nothing else.
template <typename T, typename Write>
Bytes writeTable(const std::vector<T>& records, int announced, Write write) {
    Out o;
    // A negative announced stands for the real number of records. Any other value is written as it
    // is, so the count can disagree with the data on purpose: 5 announced for two records gives 00
    // 05 and then only two records.
    o.i16(announced < 0 ? static_cast<int>(records.size()) : announced);
    for (const T& r : records) write(o, r);
    return o.b;
}

}  // namespace

// The order and widths here are the format of stage_param.dat. As nothing in the file marks a
// field, moving or resizing one shifts everything after it, so any change has to go together with
// the loader that dumpStages uses. The same holds for the other table writers.
Bytes writeStageFile(const std::vector<MasterStage>& stages, int announced) {
    return writeTable(stages, announced, [](Out& o, const MasterStage& s) {
        o.text(s.titleJa);
        o.text(s.titleEn);
        o.i16(s.artwork);
        o.text(s.artistJa);
        o.text(s.artistEn);
        o.text(s.sortJa);
        o.text(s.sortEn);
        // The levels, and further down the charts and maximum scores, are stored without a count.
        // Their number is fixed by the array sizes in MasterStage, so resizing an array changes
        // the file format.
        for (int l : s.level) o.u8(l);
        o.text(s.textS1);
        o.text(s.textS2);
        o.text(s.pack);
        o.u8(s.valueC0);
        o.u8(s.valueC1);
        o.u8(s.defaultSkin);
        for (const std::string& c : s.chart) o.text(c);
        for (int m : s.maxScore) o.i32(m);
        o.u8(s.saleKind);
        o.i32(s.saleAmount);
        o.u8(s.initialState);
        o.i32(s.valueE);
        o.text(s.musicStoreId);
        o.u8(s.optionFlags);
        o.i32(s.valueF);
        o.u8(s.availability);
    });
}

// As with stages, the files, colours, stats and steps are fixed-length arrays whose lengths are
// not in the file.
Bytes writePlayerFile(const std::vector<MasterPlayer>& players, int announced) {
    return writeTable(players, announced, [](Out& o, const MasterPlayer& p) {
        o.i32(p.valueP0);
        o.u8(p.iconId);
        o.i32(p.nameMessage);
        o.u8(p.kind);
        for (const std::string& f : p.file) o.text(f);
        o.i32(p.valueP1);
        for (int c : p.color) o.u8(c);
        o.u8(p.flags);
        o.u8(p.saleKind);
        o.i32(p.saleAmount);
        o.u8(p.initialState);
        o.u8(p.availability);
        for (int s : p.stat) o.i32(s);
        o.u8(p.initialVersionMinusOne);
        // Each step takes 23 bytes: three single bytes and five 32-bit values. The skill comes
        // first and the condition last here, while writePlayer prints the condition first.
        for (const MasterStep& st : p.step) {
            o.u8(st.skillKind);
            o.i32(st.skillValue);
            o.i32(st.messageB);
            o.u8(st.displayKind);
            o.i32(st.messageA);
            o.u8(st.conditionKind);
            o.i32(st.conditionValue);
            o.i32(st.conditionValue2);
        }
    });
}

// Unlike the table files, this one has no announced count: the number written is always taken from
// names.
Bytes writePlayerNameFile(const std::vector<std::string>& names) {
    Out o;
    o.i16(static_cast<int>(names.size()));
    for (const std::string& n : names) {
        // Name lengths take 16 bits here, not the single byte of Out::text, so "p0-ja" starts with
        // 00 05 and names over 255 bytes are not cut.
        o.i16(static_cast<int>(n.size()));
        o.b.insert(o.b.end(), n.begin(), n.end());
    }
    return o.b;
}

// Both strings are stored, but writeItem prints only the name, so a dump does not show the second
// one.
Bytes writeItemFile(const std::vector<MasterItem>& items, int announced) {
    return writeTable(items, announced, [](Out& o, const MasterItem& it) {
        o.text(it.name);
        o.text(it.second);
        o.u8(it.icon);
        o.i32(it.valueI1);
        o.i32(it.valueI2);
        o.u8(it.saleKind);
        o.i32(it.saleAmount);
        o.u8(it.effectKind);
        o.i32(it.effectValue);
        o.u8(it.initialState);
        o.i32(it.valueI3);
        o.u8(it.flags);
    });
}

// The folder sits between numeric fields, so everything from valueK1 on has no fixed position in
// the record; it depends on the lengths of both strings.
Bytes writeSkinFile(const std::vector<MasterSkin>& skins, int announced) {
    return writeTable(skins, announced, [](Out& o, const MasterSkin& s) {
        o.text(s.name);
        o.u8(s.icon);
        o.i32(s.valueK0);
        o.text(s.folder);
        o.u8(s.valueK1);
        o.i32(s.valueK2);
        o.u8(s.saleKind);
        o.i32(s.saleAmount);
        o.u8(s.initialState);
        o.i32(s.valueK3);
        o.u8(s.flags);
    });
}

// The one table here whose records have a fixed size: 4 + 2 * (1 + 1 + 4) = 16 bytes. The three
// sample levels therefore make a file of 2 + 48 = 50 bytes.
Bytes writeLevelFile(const std::vector<MasterLevel>& levels, int announced) {
    return writeTable(levels, announced, [](Out& o, const MasterLevel& l) {
        o.i32(l.exp);
        for (int i = 0; i < 2; ++i) {
            o.u8(l.bonusKind[i]);
            o.u8(l.bonusId[i]);
            o.i32(l.bonusValue[i]);
        }
    });
}

// The third string comes after the numbers, so the two leading strings decide where the numbers
// start.
Bytes writeAchievementFile(const std::vector<MasterAchievement>& achievements, int announced) {
    return writeTable(achievements, announced, [](Out& o, const MasterAchievement& a) {
        o.text(a.text0);
        o.text(a.text1);
        o.u8(a.value0);
        o.i32(a.value1);
        o.text(a.text2);
    });
}

// Builds ten files: six tables, then one name file for each of four languages. The values depend
// on the record index, so a mixed-up record or field shows in a dump; fields not set here keep the
// defaults of their types.
std::vector<MasterFile> sampleMasterSet() {
    std::vector<MasterStage> stages(4);
    for (int i = 0; i < 4; ++i) {
        MasterStage& s = stages[i];
        const std::string n = std::to_string(i);
        s.titleJa = "title-ja-" + n;
        s.titleEn = "title-en-" + n;
        s.artistJa = "artist-ja-" + n;
        s.artistEn = "artist-en-" + n;
        s.sortJa = "sort-ja-" + n;
        s.sortEn = "sort-en-" + n;
        s.pack = "stage" + n;
        s.chart[0] = "s" + n + "_e";
        s.chart[1] = "s" + n + "_n";
        s.chart[2] = "s" + n + "_h";
        // Both the slot and the stage can be read from the score: slot 3 of stage 2 holds 100000 *
        // 4 + 2 = 400002.
        for (int d = 0; d < 7; ++d) s.maxScore[d] = 100000 * (d + 1) + i;
        // Just one stage gets a non-zero initial state and a different one the option flag, so
        // each case occurs next to records without it.
        s.initialState = i == 2 ? 1 : 0;
        s.optionFlags = i == 1 ? 0x40 : 0;
    }
    std::vector<MasterPlayer> players(3);
    for (int i = 0; i < 3; ++i) {
        // Gives 0, 101 and 2, so the icon ids are not simply the record indices.
        players[i].iconId = 100 * (i % 2) + i;
        players[i].nameMessage = 100 + i;
        players[i].initialState = i == 1 ? 1 : 0;
        for (int v = 0; v < 3; ++v)
            players[i].step[v] = MasterStep{v + 1, 60 + 10 * v, 31, 1, 40, 1, v, v + 1};
    }
    std::vector<MasterItem> items(2);
    items[0].name = "item-0";
    items[1].name = "item-1";
    items[1].initialState = 2;
    std::vector<MasterSkin> skins(2);
    skins[0].name = "skin-0";
    skins[1].name = "skin-1";
    skins[1].folder = "skin1";
    std::vector<MasterLevel> levels(3);
    for (int i = 0; i < 3; ++i) {
        levels[i].exp = 100 * (i + 1);
        levels[i].bonusKind[0] = 1;
        levels[i].bonusId[0] = 2;
        levels[i].bonusKind[1] = 10;
        levels[i].bonusId[1] = 1;
    }
    std::vector<MasterAchievement> achievements(2);
    achievements[0] = {"a0", "first", 1, 10, "x"};
    achievements[1] = {"a1", "second", 2, 20, "y"};
    // These names have to equal the ones the detectors at the end compare with, or the set would
    // not be recognised when it is dumped.
    std::vector<MasterFile> files = {
        {"stage_param.dat", writeStageFile(stages)}, {"player.dat", writePlayerFile(players)},
        {"item.dat", writeItemFile(items)},          {"skin.dat", writeSkinFile(skins)},
        {"level.dat", writeLevelFile(levels)},       {"achieve.dat", writeAchievementFile(achievements)},
    };
    // Each language gets three names, one for each sample player, with the language code inside so
    // that a swapped file is easy to spot.
    const char* codes[] = {"ja", "en", "fr", "it"};
    for (const char* c : codes)
        files.push_back(
            {std::string("player_name_") + c + ".dat",
             writePlayerNameFile({std::string("p0-") + c, std::string("p1-") + c, std::string("p2-") + c})});
    return files;
}

namespace {

// The loaders take their length as an int. A larger input gives -1 instead of the value a plain
// narrowing cast would produce.
int sizeOf(const DumpInput& in) {
    return in.bytes.size() > 0x7FFFFFFF ? -1 : static_cast<int>(in.bytes.size());
}

void textField(JsonWriter& out, const char* k, const char* v) {
    out.key(k);
    out.value(v);
}

// A bare pointer carries no length, so n must not exceed the array behind v.
void intArray(JsonWriter& out, const char* k, const int* v, int n) {
    out.key(k);
    out.beginArray();
    for (int i = 0; i < n; ++i) out.value(v[i]);
    out.endArray();
}

// Loads a table with the library's loader and writes {countKey, key: [records]}.
template <typename Record, typename Write>
bool dumpTable(const DumpInput& in, JsonWriter& out, std::string& reason, const char* file,
               bool (VeskMasterData::*load)(const void*, int), Record* VeskMasterData::*table,
               int VeskMasterData::*count, const char* countKey, const char* key, Write write) {
    // The records belong to this local object, so everything the callback prints has to be written
    // before the function returns.
    VeskMasterData m;
    // Titles and artists in English.
    m.SetLanguage(1);
    // The member pointers select the loader, the table and the counter, which lets one function
    // serve six file kinds. They must belong together, as the count read below bounds the loop
    // over the table. On failure nothing has been written to out yet, only reason is set.
    if (!(m.*load)(in.bytes.data(), sizeOf(in))) {
        reason = std::string("corrupt ") + file + ": its records run past the end of the file";
        return false;
    }
    out.beginObject();
    out.field(countKey, m.*count);
    out.key(key);
    out.beginArray();
    for (int i = 0; i < m.*count; ++i) {
        out.beginObject();
        // The callback writes just the fields; the braces around each record are placed here.
        write(out, (m.*table)[i]);
        out.endObject();
    }
    out.endArray();
    out.endObject();
    return true;
}

// The file holds Japanese and English strings, but a loaded record has one title, one artist and
// one sort text, so the dump shows a single language.
void writeStage(JsonWriter& out, const StageParam& s) {
    textField(out, "title", s.m_title);
    out.field("artwork", s.m_artwork);
    textField(out, "artist", s.m_artist);
    textField(out, "sort", s.m_sortText);
    intArray(out, "levels", s.m_level, kDifficultyCount);
    // Prints the first six scores only. valueD, further down, is a field of the loaded record with
    // no member of that name in writeStageFile.
    intArray(out, "maxScores", s.m_maxScore, 6);
    textField(out, "textS1", s.m_textS1);
    textField(out, "textS2", s.m_textS2);
    textField(out, "pack", s.m_packName);
    out.field("valueC0", s.m_valueC0);
    out.field("valueC1", s.m_valueC1);
    out.field("defaultSkin", s.m_defaultSkin);
    out.key("charts");
    out.beginArray();
    for (const char* c : s.m_chartName) out.value(c);
    out.endArray();
    out.field("valueD", s.m_valueD);
    out.field("saleKind", s.m_saleKind);
    out.field("saleAmount", s.m_saleAmount);
    out.field("initialState", s.m_initialState);
    out.field("valueE", s.m_valueE);
    textField(out, "musicStoreId", s.m_musicStoreId);
    out.field("optionFlags", s.m_optionFlags);
    out.field("valueF", s.m_valueF);
    out.field("availability", s.m_availability);
}

// Prints the record as the loader left it, not the raw file: the keys follow the struct, and
// valueP2 has no counterpart by name in writePlayerFile.
void writePlayer(JsonWriter& out, const PlayerParam& p) {
    out.field("valueP0", p.m_valueP0);
    out.field("iconId", p.m_iconId);
    out.field("nameMessage", p.m_nameMessage);
    out.field("kind", p.m_kind);
    out.key("files");
    out.beginArray();
    for (const char* f : p.m_fileName) out.value(f);
    out.endArray();
    out.field("valueP1", p.m_valueP1);
    out.key("color");
    out.beginArray();
    // The file stores colours as single bytes, but the loaded record holds floats, and those are
    // what is printed.
    for (float c : p.m_color) out.value(static_cast<double>(c));
    out.endArray();
    out.field("flags", p.m_flags);
    out.field("saleKind", p.m_saleKind);
    out.field("saleAmount", p.m_saleAmount);
    out.field("initialState", p.m_initialState);
    out.field("availability", p.m_availability);
    intArray(out, "stats", p.m_stat, 4);
    out.field("initialVersionMinusOne", p.m_initialVersionMinusOne);
    out.field("valueP2", p.m_valueP2);
    out.key("steps");
    out.beginArray();
    for (const PlayerVersionStep& st : p.m_step) {
        // Values and keys are paired by position, so both lists must change together. A swap would
        // compile and put a number under the wrong key; a key left out would leave a null pointer
        // at the end.
        const int v[8] = {st.m_conditionKind, st.m_conditionValue, st.m_conditionValue2, st.m_skillKind,
                          st.m_skillValue,    st.m_displayKind,    st.m_messageA,        st.m_messageB};
        const char* k[8] = {"conditionKind", "conditionValue", "conditionValue2", "skillKind",
                            "skillValue",    "displayKind",    "messageA",        "messageB"};
        out.beginObject();
        for (int i = 0; i < 8; ++i) out.field(k[i], v[i]);
        out.endObject();
    }
    out.endArray();
}

void writeItem(JsonWriter& out, const ItemParam& it) {
    textField(out, "name", it.m_name);
    // Paired by position with the key list below, as in writePlayer; the size 10 and the loop
    // bound must follow any added field.
    const int v[10] = {it.m_icon,       it.m_valueI1,     it.m_valueI2,      it.m_saleKind, it.m_saleAmount,
                       it.m_effectKind, it.m_effectValue, it.m_initialState, it.m_valueI3,  it.m_flags};
    const char* k[10] = {"icon",       "valueI1",     "valueI2",      "saleKind", "saleAmount",
                         "effectKind", "effectValue", "initialState", "valueI3",  "flags"};
    for (int i = 0; i < 10; ++i) out.field(k[i], v[i]);
}

// The fields up to folder are written singly to keep the file's order, because a string stands
// between the numbers; the remaining seven are all integers and go through paired lists.
void writeSkin(JsonWriter& out, const SkinParam& s) {
    textField(out, "name", s.m_name);
    out.field("icon", s.m_icon);
    out.field("valueK0", s.m_valueK0);
    textField(out, "folder", s.m_folder);
    const int v[7] = {s.m_valueK1,      s.m_valueK2, s.m_saleKind, s.m_saleAmount,
                      s.m_initialState, s.m_valueK3, s.m_flags};
    const char* k[7] = {"valueK1", "valueK2", "saleKind", "saleAmount", "initialState", "valueK3", "flags"};
    for (int i = 0; i < 7; ++i) out.field(k[i], v[i]);
}

// Prints every bonus slot, including those whose value is zero, so the position in the array tells
// which slot it was.
void writeLevel(JsonWriter& out, const LevelParam& l) {
    out.field("exp", l.m_exp);
    out.key("bonus");
    out.beginArray();
    for (const LevelBonus& b : l.m_bonus) {
        out.beginObject();
        out.field("kind", b.m_kind);
        out.field("id", b.m_id);
        out.field("value", b.m_value);
        out.endObject();
    }
    out.endArray();
}

void writeAchievement(JsonWriter& out, const MyAchievementParam& a) {
    textField(out, "text0", a.m_text0);
    textField(out, "text1", a.m_text1);
    out.field("value0", a.m_value0);
    out.field("value1", a.m_value1);
    textField(out, "text2", a.m_text2);
}

// The dump functions differ only in what they pass to dumpTable. The file name given there is used
// for the error text alone; it plays no part in recognising the input.
bool dumpStages(const DumpInput& in, JsonWriter& out, std::string& reason) {
    return dumpTable(in, out, reason, "stage_param.dat", &VeskMasterData::LoadStageImage,
                     &VeskMasterData::m_stages, &VeskMasterData::m_stageCount, "count", "stages", writeStage);
}
bool dumpPlayers(const DumpInput& in, JsonWriter& out, std::string& reason) {
    return dumpTable(in, out, reason, "player.dat", &VeskMasterData::LoadPlayerImage,
                     &VeskMasterData::m_players, &VeskMasterData::m_playerCount, "count", "players",
                     writePlayer);
}
bool dumpItems(const DumpInput& in, JsonWriter& out, std::string& reason) {
    return dumpTable(in, out, reason, "item.dat", &VeskMasterData::LoadItemImage, &VeskMasterData::m_items,
                     &VeskMasterData::m_itemCount, "count", "items", writeItem);
}
bool dumpSkins(const DumpInput& in, JsonWriter& out, std::string& reason) {
    return dumpTable(in, out, reason, "skin.dat", &VeskMasterData::LoadSkinImage, &VeskMasterData::m_skins,
                     &VeskMasterData::m_skinCount, "count", "skins", writeSkin);
}
// The counter's key is "entries" here, while the other tables use "count"; readers of the JSON
// depend on that difference.
bool dumpLevels(const DumpInput& in, JsonWriter& out, std::string& reason) {
    return dumpTable(in, out, reason, "level.dat", &VeskMasterData::LoadLevelImage, &VeskMasterData::m_levels,
                     &VeskMasterData::m_levelCount, "entries", "levels", writeLevel);
}
bool dumpAchievements(const DumpInput& in, JsonWriter& out, std::string& reason) {
    return dumpTable(in, out, reason, "achieve.dat", &VeskMasterData::LoadMyAchievementImage,
                     &VeskMasterData::m_achievements, &VeskMasterData::m_achievementCount, "count",
                     "achievements", writeAchievement);
}

// Name files go through ReadNameFile instead of dumpTable, as they hold bare strings and not
// records.
bool dumpNames(const DumpInput& in, JsonWriter& out, std::string& reason) {
    // The announced count is read from the first two bytes further down, so both must exist.
    if (in.bytes.size() < 2) {
        reason = "corrupt name file: too short to hold its count";
        return false;
    }
    // 65535 is the largest count that 16 bits can hold, so there is a slot for any number the file
    // can announce.
    std::vector<char*> names(65535, nullptr);
    const int n = VeskMasterData::ReadNameFile(in.bytes.data(), sizeOf(in), 65535, names.data());
    // Fewer names read than announced means the file ended early: 00 03 at the start with two
    // names read is reported as corrupt, and the two names are not printed.
    const int announced = (in.bytes[0] << 8) | in.bytes[1];
    const bool whole = n == announced;
    if (whole) {
        out.beginObject();
        out.field("count", n);
        out.key("names");
        out.beginArray();
        for (int i = 0; i < n; ++i) out.value(names[i]);
        out.endArray();
        out.endObject();
    }
    // The names are arrays this function has to release, on success and on failure alike, and only
    // after the JSON above has used them.
    for (int i = 0; i < n; ++i) delete[] names[i];
    if (!whole) reason = "corrupt name file: a name runs past the end of the file";
    return whole;
}

// The whole name must match and the contents are not looked at, so a renamed file is not detected.
int detectByName(const DumpInput& in, const char* name) {
    return in.name == name ? 1 : 0;
}

// vesk-content master DIR: the sample master set.
int runMaster(int argc, char** argv) {
    // argv[1] is the target directory, so exactly two arguments are needed. Wrong usage returns 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: vesk-content master DIR\n");
        return 2;
    }
    for (const MasterFile& f : sampleMasterSet()) {
        const std::string path = std::string(argv[1]) + "/" + f.name;
        const int rc = writeOutputFile(path.c_str(), f.bytes.data(), f.bytes.size());
        // Stops at the first file that can't be written and passes its code on; files written
        // before it stay in place.
        if (rc != 0) return rc;
    }
    return 0;
}

// Sets the four members every format here needs; the command list stays as ContentFormat creates
// it.
ContentFormat makeFormat(const char* name, const char* summary, int (*detect)(const DumpInput&),
                         bool (*dump)(const DumpInput&, JsonWriter&, std::string&)) {
    ContentFormat f;
    f.name = name;
    f.summary = summary;
    f.detect = detect;
    f.dump = dump;
    return f;
}

// Takes and returns the format by value so that it can wrap makeFormat inside the registration.
// Only stage-param goes through it, which adds the master command once although it writes the
// files of all the formats.
ContentFormat withMasterCommand(ContentFormat f) {
    f.commands.push_back(
        {"master", "master DIR                    a small master-data set (every file)", runMaster});
    return f;
}

// The initialiser does the registering, so nothing has to call into this code. The calls are
// joined with &&: if one returns false, those after it are not made. The detectors are lambdas
// without captures because detect is a plain function pointer.
const bool kRegistered =
    registerFormat(withMasterCommand(makeFormat(
        "stage-param", "stage master data (stage_param.dat)",
        [](const DumpInput& in) { return detectByName(in, "stage_param.dat"); }, dumpStages))) &&
    registerFormat(makeFormat(
        "player", "avatar master data (player.dat)",
        [](const DumpInput& in) { return detectByName(in, "player.dat"); }, dumpPlayers)) &&
    registerFormat(makeFormat(
        "player-names", "avatar names of one language (player_name_*.dat)",
        [](const DumpInput& in) {
            // The prefix has 12 characters, and any language code may follow it:
            // player_name_fr.dat matches, player.dat does not. A name shorter than the prefix
            // compares unequal.
            return in.name.compare(0, 12, "player_name_") == 0 && hasExtension(in.name, ".dat") ? 1 : 0;
        },
        dumpNames)) &&
    registerFormat(makeFormat(
        "item", "item master data (item.dat)",
        [](const DumpInput& in) { return detectByName(in, "item.dat"); }, dumpItems)) &&
    registerFormat(makeFormat(
        "skin", "skin master data (skin.dat)",
        [](const DumpInput& in) { return detectByName(in, "skin.dat"); }, dumpSkins)) &&
    registerFormat(makeFormat(
        "level", "player levels (level.dat)",
        [](const DumpInput& in) { return detectByName(in, "level.dat"); }, dumpLevels)) &&
    registerFormat(makeFormat(
        "achievements", "achievements (achieve.dat)",
        [](const DumpInput& in) { return detectByName(in, "achieve.dat"); }, dumpAchievements));

}  // namespace
}  // namespace content
}  // namespace vesk
