/*
 * Generates the demo content set once with the content tool and checks it with the readers the
 * program itself uses. The tests go from single file formats to agreement between files: names in
 * master data and charts must exist in the packs, music must match chart length, fonts must hit
 * drawn pixels and message texts must fit their arguments. Written files are shared through static
 * members, while save, cache and unpack folders belong to each test's own temporary directory. A
 * failed generation run stops each test in SetUp, before its body runs.
 */
#include <gtest/gtest.h>

#include <dirent.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/VeskMasterData.h"
#include "app/VeskMessageFormat.h"
#include "app/VeskSaveData.h"
#include "engine/framework/QelEffectBank.h"
#include "engine/framework/QelFileManager.h"
#include "engine/framework/QelMessageManager.h"
#include "engine/framework/UVList.h"
#include "engine/host/SystemClass.h"
#include "engine/host/VeskDeployment.h"
#include "engine/host/zuIniFileParser.h"
#include "game/VeskGameData.h"
#include "qelc/QelcDecodeVorbis.h"
#include "qelc/QelcGLTBuffer.h"
#include "qelc/QelcHeap.h"
#include "qelc/ZipFile.h"
#include "tests/files/FilesTestSupport.h"
#include "tests/support/BuildProgram.h"

using files_test::quote;
using files_test::readFile;
using vesk::test::TempDir;

namespace {

// Names come back in readdir order, which is not sorted. Skipping a leading dot drops the "." and
// ".." entries along with hidden files, and a directory that cannot be opened gives an empty list,
// so callers have to check that they got something.
std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

// Copies the buffer into a string and then frees it, so a LoadFile result can be passed straight
// in without a leak. With a null data pointer the size is ignored and the result is an empty
// string.
std::string bytesOf(bytearray b) {
    std::string s(b.data ? reinterpret_cast<const char*>(b.data) : "",
                  b.data ? static_cast<size_t>(b.size) : 0);
    b.free();
    return s;
}

// The set is written once; every test reads it.
class DemoContent : public ::testing::Test {
  protected:
    // The directory must exist before tool() is called, because tool() dereferences s_dir. The
    // result is only stored here; SetUp checks it, so that each test reports the tool's error
    // output itself.
    static void SetUpTestSuite() {
        s_dir = new TempDir();
        s_out = s_dir->path() + "/demo";
        s_written = tool("demo " + quote(s_out) + " --oggsynth " +
                         quote(vesk::test::buildProgramCommand(VESK_OGGSYNTH_EXE)));
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }
    static files_test::ToolResult tool(const std::string& args) {
        return files_test::runTool(*s_dir, VESK_CONTENT_EXE, args);
    }
    // A fatal failure in SetUp keeps the test body from running, so no test reads a half-written
    // set. The save and cache folders lie in m_slots, which is a new object for each test, while
    // s_out is the same for the whole suite.
    void SetUp() override {
        ASSERT_EQ(s_written.status, 0) << s_written.err;
        files_test::pointSlots(m_slots, s_out, m_slots.subdir("save"), m_slots.subdir("cache"));
    }
    std::string file(const std::string& name) const { return readFile(s_out + "/" + name); }
    // The master data as the boot loads it from the common pack.
    void loadMaster(QelFileManager& pack, VeskMasterData& master) {
        pack.Initialize();
        ASSERT_TRUE(pack.SetFileData("veskFile.pak"));
        // The master data is given a raw pointer, so the source is held by the fixture and
        // outlives this helper. The pack it reads from belongs to the caller. Results come back
        // through reference parameters because gtest's ASSERT macros need a function returning
        // void.
        m_source.reset(new VeskPackDataSource(pack));
        master.SetDataSource(m_source.get());
        ASSERT_TRUE(master.LoadStageData("stage_param.dat"));
        ASSERT_TRUE(master.LoadPlayerData("player.dat"));
        ASSERT_TRUE(master.LoadItemData("item.dat"));
        ASSERT_TRUE(master.LoadSkinData("skin.dat"));
        ASSERT_TRUE(master.LoadLevelData("level.dat"));
        ASSERT_TRUE(master.LoadMyAchievementParam("achieve.dat"));
    }

    static TempDir* s_dir;
    static std::string s_out;
    static files_test::ToolResult s_written;
    // An instance member, so each test starts with its own empty folders, unlike the static s_dir
    // above.
    TempDir m_slots;
    std::unique_ptr<VeskPackDataSource> m_source;
};

TempDir* DemoContent::s_dir = nullptr;
std::string DemoContent::s_out;
files_test::ToolResult DemoContent::s_written;

// Every file of the set, and every entry of its packs and zips, is read by
// the library's reader of its format.
TEST_F(DemoContent, EveryFileAndEveryPackedEntryDumps) {
    // Only formats that the extension settles are listed here. The .dat extension is shared by
    // many formats, so those files are told apart by name in the second map.
    const std::map<std::string, std::string> byExtension = {
        {".pak", "pack"},  {".zip", "zip"},   {".ogg", "sound"},  {".cfg", "settings"},
        {".png", "image"}, {".bin", "image"}, {".vkmo", "model"}, {".vksc", "motion"}};
    const std::map<std::string, std::string> byName = {{"option_default.dat", "option-preset"},
                                                       {"stage_param.dat", "stage-param"},
                                                       {"player.dat", "player"},
                                                       {"item.dat", "item"},
                                                       {"skin.dat", "skin"},
                                                       {"level.dat", "level"},
                                                       {"achieve.dat", "achievements"},
                                                       {"uvdata.dat", "uv-bank"},
                                                       {"efcdata.dat", "effect-bank"},
                                                       {"effect.dat", "effect-bank"},
                                                       {"uv.dat", "uv-bank"},
                                                       {"img.dat", "texture-bank"}};
    // The order of the checks decides the answer. Prefixes come first, so sysmes_en.dat gives
    // "messages"; then exact names, so level.dat gives "level"; then the _ext.dat ending, and last
    // the extension. What is left, such as a plain .dat with an unlisted name, counts as a chart.
    // A new .dat kind therefore needs an entry in byName, or it is dumped as a chart and fails.
    auto expected = [&](const std::string& name) -> std::string {
        if (name.rfind("sysmes", 0) == 0) return "messages";
        if (name.rfind("player_name_", 0) == 0) return "player-names";
        const auto n = byName.find(name);
        if (n != byName.end()) return n->second;
        const size_t dot = name.rfind('.');
        if (name.size() > 8 && name.compare(name.size() - 8, 8, "_ext.dat") == 0) return "chart-ext";
        if (dot != std::string::npos && byExtension.count(name.substr(dot)))
            return byExtension.at(name.substr(dot));
        return "chart";
    };
    // Charts are dumped with their format named on the command line. For the others the tool has
    // to recognise the format itself, and the check on the output proves that it picked the
    // expected one and did not merely succeed.
    auto dumps = [&](const std::string& path, const std::string& name) {
        const std::string format = expected(name);
        const bool chart = format == "chart" || format == "chart-ext";
        const files_test::ToolResult r =
            tool("dump " + quote(path) + (chart ? " --format " + format : std::string()));
        EXPECT_EQ(r.status, 0) << name << ": " << r.err;
        EXPECT_NE(r.out.find("\"format\":\"" + format + "\""), std::string::npos)
            << name << ": " << r.out.substr(0, 200);
    };
    const std::string password = vesk::deployment::archivePassword();
    int entries = 0;
    for (const std::string& name : filesIn(s_out)) {
        dumps(s_out + "/" + name, name);
        // One folder for each file of the set, so entries with equal names in different archives
        // do not mix.
        const std::string unpacked = m_slots.subdir("unpacked/" + name);
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".pak") == 0) {
            QelFileManager pack;
            pack.Initialize();
            ASSERT_TRUE(pack.SetFileData(name.c_str())) << name;
            for (int i = 0; i < pack.getEntryCount(); ++i) {
                QelFileManager::Entry e;
                ASSERT_TRUE(pack.getEntry(i, e));
                const std::string entry = e.name;
                // For an entry without a slash rfind gives npos, and npos + 1 wraps to 0, so the
                // whole name is kept. Entries in different folders can share a base name, as the
                // img.dat of each skin does; that is harmless because each one is dumped right
                // after it is written, before the next can replace it.
                const std::string base = entry.substr(entry.rfind('/') + 1);
                files_test::writeFile(unpacked + "/" + base, bytesOf(pack.LoadFile(entry.c_str())));
                dumps(unpacked + "/" + base, base);
                ++entries;
            }
        } else if (name.size() > 4 && name.compare(name.size() - 4, 4, ".zip") == 0) {
            // Zips are extracted by the external unzip program, so the archives are also proved
            // readable outside the library's own reader.
            ASSERT_EQ(files_test::run("unzip -q -P " + quote(password) + " " + quote(s_out + "/" + name) +
                                      " -d " + quote(unpacked)),
                      0)
                << name;
            for (const std::string& entry : filesIn(unpacked)) {
                dumps(unpacked + "/" + entry, entry);
                ++entries;
            }
        }
    }
    // Without this the test would pass even if the listing came back empty or no archive held an
    // entry.
    EXPECT_GT(entries, 0);
}

// What the boot reads by name: the common pack's entries, the skin pack's
// folders of every skin, and the loose files beside the packs.
TEST_F(DemoContent, PacksAndFilesHoldWhatTheBootAsksFor) {
    QelFileManager common;
    VeskMasterData master;
    loadMaster(common, master);
    for (const char* name :
         {"option_default.dat", "stage_param.dat", "player.dat", "player_name_ja.dat", "player_name_en.dat",
          "player_name_fr.dat", "player_name_it.dat", "item.dat", "skin.dat", "level.dat", "achieve.dat",
          "img0.bin", "img1.bin", "uvdata.dat", "efcdata.dat"})
        EXPECT_TRUE(common.isExistFile(name)) << name;
    // The busy overlay plays effect 74 of the common bank.
    const std::string effects = bytesOf(common.LoadFile("efcdata.dat"));
    // The bank is given a pointer into effects, so that string is a named variable that lives as
    // long as the bank does.
    QelEffectBank bank;
    ASSERT_TRUE(bank.Set(reinterpret_cast<const uint8_t*>(effects.data()), static_cast<int>(effects.size())));
    for (int id = 0; id < bank.GetEffectCount(); ++id)
        EXPECT_EQ(bank.GetStatus(id), QelEffectBank::kValid) << id;
    // Ids count from 0, so effect 74 exists only when there are at least 75.
    EXPECT_GT(bank.GetEffectCount(), 74);
    EXPECT_EQ(master.m_stageCount, 3);
    // The third is the staff-roll stage along the chosen route; its marks' names are messages 446-538.
    EXPECT_EQ(master.m_stages[2].m_optionFlags & 0x03, 0x03);
    // The mask looks at the two lowest bits only: both are set on the third stage and both clear
    // on the first, whatever the other flags hold.
    EXPECT_EQ(master.m_stages[0].m_optionFlags & 0x03, 0);
    EXPECT_GE(master.m_skinCount, 3);
    EXPECT_GE(master.m_playerCount, 1);
    EXPECT_GE(master.m_levelCount, 2);

    QelFileManager skin;
    skin.Initialize();
    ASSERT_TRUE(skin.SetFileData("skin.pak"));
    EXPECT_TRUE(skin.isExistFile("common/common.png"));
    EXPECT_TRUE(skin.isExistFile("effect.dat"));
    for (int i = 0; i < master.m_skinCount; ++i) {
        // Building a std::string from a null pointer is undefined, so a missing folder is turned
        // into an empty one. The assertion then stops the test, as an empty folder would otherwise
        // lead to lookups such as "/img.dat".
        const std::string folder = master.m_skins[i].m_folder ? master.m_skins[i].m_folder : "";
        ASSERT_FALSE(folder.empty()) << "skin " << i;
        EXPECT_TRUE(skin.isExistFile((folder + "/img.dat").c_str())) << folder;
        EXPECT_TRUE(skin.isExistFile((folder + "/uv.dat").c_str())) << folder;
    }
    // These two packs only have to open here; the model names that charts use are looked up in
    // model.pak by the stage test.
    for (const char* pack : {"model.pak", "prestage.pak"}) {
        QelFileManager m;
        m.Initialize();
        EXPECT_TRUE(m.SetFileData(pack)) << pack;
    }

    // setting.cfg names the version file; it and every server key are there.
    zuIniFileParser settings;
    const std::string settingsText = file("setting.cfg");
    ASSERT_TRUE(settings.LoadFromMemory(settingsText.data(), static_cast<int>(settingsText.size())));
    const char* versionFile = settings.GetValuePtr("application", "versionFile");
    ASSERT_NE(versionFile, nullptr);
    zuIniFileParser versions;
    // The file name is taken from the settings instead of being written here, so the test follows
    // the same link from one file to the other.
    const std::string versionText = file(versionFile);
    ASSERT_FALSE(versionText.empty());
    EXPECT_TRUE(versions.LoadFromMemory(versionText.data(), static_cast<int>(versionText.size())));
    for (const char* pack : {"model_pak", "veskFile_pak", "skin_pak"}) {
        EXPECT_NE(versions.GetValuePtr(pack, "date"), nullptr) << pack;
        EXPECT_NE(versions.GetValuePtr(pack, "url"), nullptr) << pack;
    }
    EXPECT_STREQ(settings.GetValuePtr("server", "serverUrl"), "http://127.0.0.1:18080/");
    // Only the presence of each key is checked, not its value.
    for (const char* key : {"startPhp",
                            "resultPhp",
                            "dataSync",
                            "confirmTierPhp",
                            "eventPhp",
                            "cmPlayPhp",
                            "eventClearPhp",
                            "eventRankPhp",
                            "loginBonusPhp",
                            "infoPhp",
                            "briefingPhp",
                            "savePhp",
                            "loadPhp",
                            "tTagPhp",
                            "buyContentPhp",
                            "historyPhp",
                            "webShopPhp",
                            "webShopDetailPhp",
                            "webShopVarietySelectPhp",
                            "webShopVarietyConfirmPhp",
                            "webShopResultPhp",
                            "buyByPurchasePhp",
                            "buyByCoinPhp",
                            "receivePresentPhp",
                            "buyByGpointPhp",
                            "restorePhp"})
        EXPECT_NE(settings.GetValuePtr("server", key), nullptr) << key;

    // Existence is enough at this point, since the dump test already decodes each file found in
    // the set.
    for (const char* name : {"sysmes.dat",          "sysmes_en.dat",         "sysmes_fr.dat",
                             "sysmes_it.dat",       "Begin_MENU_RESULT.ogg", "SE_TITLE.ogg",
                             "SE_PAGE.ogg",         "SE_KETTEI.ogg",         "SE_CANCEL.ogg",
                             "SE_VESK.ogg",         "SE_CLEAR.ogg",          "SE_FAIL.ogg",
                             "SE_RANK.ogg",         "SE_OPTION.ogg",         "SE_INFO.ogg",
                             "SE_GUP.ogg",          "SE_ARRANGE.ogg",        "SE_LVUP.ogg",
                             "SE_TAP_UP.ogg",       "SE_TAP_DOWN.ogg",       "SE_NEXT.ogg",
                             "SE_EVENT_CLEAR1.ogg", "SE_EVENT_CLEAR2.ogg",   "SE_EVENT_CLEAR3.ogg",
                             "SE_EVENT_CLEAR4.ogg", "SE_EVENT_CLEAR5.ogg",   "SE_WARNING.ogg",
                             "Begin_TITLE.ogg"})
        EXPECT_TRUE(files_test::exists(s_out + "/" + name)) << name;
}

// Each stage of the master data: its zip opens only with the deployment
// password, every chart of it loads with the game's reader, and both music
// files last exactly as long as the chart.
TEST_F(DemoContent, StageZipsChartsAndMusicAgree) {
    QelFileManager common;
    VeskMasterData master;
    loadMaster(common, master);
    QelFileManager skin, models;
    skin.Initialize();
    models.Initialize();
    ASSERT_TRUE(skin.SetFileData("skin.pak"));
    ASSERT_TRUE(models.SetFileData("model.pak"));
    const std::string password = vesk::deployment::archivePassword();
    for (int i = 0; i < master.m_stageCount; ++i) {
        const StageParam& stage = master.m_stages[i];
        const std::string zip = s_out + "/" + stage.m_packName + ".zip";
        // The -t option tests the entries without extracting them, and a non-zero exit status
        // means the password was refused. The output is thrown away because errors are expected
        // here.
        EXPECT_NE(files_test::run("unzip -tq -P wrongpassword " + quote(zip) + " > /dev/null 2>&1"), 0);
        qelc::ZipFile reader(zip.c_str(), password.c_str());
        // A second reader on the same zip repeats the password check with the library's own code,
        // chart by chart.
        qelc::ZipFile wrong(zip.c_str(), "wrongpassword");
        for (int d = 0; d < kDifficultyCount; ++d) {
            SCOPED_TRACE(stage.m_chartName[d]);
            int len = 0;
            void* data = reader.loadFile((std::string(stage.m_chartName[d]) + ".dat").c_str(), &len);
            ASSERT_NE(data, nullptr);
            int wrongLen = 0;
            void* refused = wrong.loadFile((std::string(stage.m_chartName[d]) + ".dat").c_str(), &wrongLen);
            EXPECT_EQ(refused, nullptr) << "a chart opens without the password";
            // This is null when the test passes. The free is there for the failing case, because
            // EXPECT lets the test go on and the loaded chart would leak.
            qelc_free(refused);
            VeskGameData chart;
            chart.Initialize();
            // Two loaders read the same block: this one takes the marks and LoadBGData the
            // background names. The block may therefore be freed only after both have run.
            EXPECT_EQ(chart.LoadGameData(data, len, false), 1);
            EXPECT_GE(chart.markCount(), 16);
            // The background textures, models and scenes the chart names.
            EXPECT_EQ(chart.LoadBGData(data, len), 1);
            EXPECT_FALSE(chart.m_textures.empty());
            EXPECT_FALSE(chart.m_models.empty());
            // Charts store bare names, and each kind has its own place: a texture is bg/<name>.png
            // in the skin pack, while a model is <name>.vkmo and a scene <name>.vksc in the model
            // pack. A chart may have no scenes, so that list is not required to be filled.
            for (const VeskBGTextureData& t : chart.m_textures)
                EXPECT_TRUE(skin.isExistFile(("bg/" + t.name + ".png").c_str())) << t.name;
            for (const VeskModelFileData& m : chart.m_models)
                EXPECT_TRUE(models.isExistFile((m.name + ".vkmo").c_str())) << m.name;
            for (const VeskSceneFileData& m : chart.m_scenes)
                EXPECT_TRUE(models.isExistFile((m.name + ".vksc").c_str())) << m.name;
            qelc_free(data);
            // Difficulties from index 3 up have a second file, named like the chart with _ext
            // added. It is loaded into the same chart object, so it must come after LoadGameData.
            if (d >= 3) {
                void* ext = reader.loadFile((std::string(stage.m_chartName[d]) + "_ext.dat").c_str(), &len);
                ASSERT_NE(ext, nullptr);
                EXPECT_EQ(chart.LoadExtData(ext, len), 1);
                qelc_free(ext);
            }
            for (const std::string& music : {chart.m_music1, chart.m_music2}) {
                const std::string ogg = file(music + ".ogg");
                qelc::QelcDecodeVorbis decoder;
                WAVEFORMATEX format;
                ASSERT_TRUE(decoder.openFromMemory(ogg.data(), static_cast<int>(ogg.size()))) << music;
                ASSERT_TRUE(decoder.getInfo(format));
                // The end time is in seconds and is turned into a sample count at the file's own
                // rate. For example, 90.5 seconds at 44100 Hz must give exactly 3991050 samples.
                // The product is formed in double and rounded to the nearest whole sample, so no
                // tolerance is needed.
                EXPECT_EQ(decoder.getTotalSamples(),
                          std::llround(static_cast<double>(chart.m_endTime) * format.nSamplesPerSec))
                    << music;
                // Closed while ogg, the memory it was opened on, still exists.
                decoder.close();
            }
        }
    }
}

// The UV fonts of list 0 as the boot loads them (halved, on texture 0 with UV
// scale 2): every letter of "NOW LOADING" in font 2 and every digit in font 0
// finds a cell holding a rendered glyph, and the space is a skip.
TEST_F(DemoContent, UvFontCellsHoldRenderedGlyphs) {
    QelFileManager common;
    common.Initialize();
    ASSERT_TRUE(common.SetFileData("veskFile.pak"));
    bytearray bank = common.LoadFile("uvdata.dat");
    UVList lists[22];
    // The return value is the number of lists loaded, so all 22 must be present even though only
    // list 0 is examined further.
    EXPECT_EQ(UVList::LoadListData(lists, 0, 22, bank, nullptr, 0, 0), 22);
    bank.free();
    // List 0 once more as one record with every value halved, as the boot leaves it.
    std::vector<unsigned char> record;
    // Values are stored high byte first: 300 becomes the bytes 1 and 44.
    auto put16 = [&](int v) {
        record.push_back(static_cast<unsigned char>(v >> 8));
        record.push_back(static_cast<unsigned char>(v));
    };
    // The record starts with a zero word and the cell count, followed by x, y, width and height
    // for each cell, all as 16-bit values.
    put16(0);
    put16(lists[0].GetCount());
    for (int i = 0; i < lists[0].GetCount(); ++i) {
        const UVData* r = lists[0].GetUVData(i);
        // Integer division drops an odd remainder: 37 becomes 18, which coverage() scales back to
        // 36. Odd positions in the bank thus shift by one pixel.
        for (int v : {r->x, r->y, r->w, r->h}) put16(v / 2);
    }
    UVList font;
    ASSERT_TRUE(font.Load(record.data(), static_cast<int>(record.size()), 0));
    ASSERT_GE(font.GetCount(), 208);
    const std::string png = bytesOf(common.LoadFile("img0.bin"));
    qelc::QelcGLTBuffer image;
    ASSERT_TRUE(image.createFromMemory(png.data(), static_cast<int>(png.size())));
    // Counts the pixels of a cell that are more than about half opaque. The cell is in halved
    // units, so its edges are doubled to reach image pixels: x 10 with width 8 covers columns 20
    // to 35. Pixels that getPixelColor reports as unavailable are not counted.
    auto coverage = [&](const UVData& cell) {
        int lit = 0;
        for (int y = cell.y * 2; y < (cell.y + cell.h) * 2; ++y)
            for (int x = cell.x * 2; x < (cell.x + cell.w) * 2; ++x) {
                uint8_t r, g, b, a;
                if (image.getPixelColor(x, y, &r, &g, &b, &a) && a > 128) ++lit;
            }
        return lit;
    };
    struct Case {
        int kind;
        std::string text;
    };
    // The space of "NOW LOADING" is left out because it has no glyph to measure; it is checked
    // separately after the loop.
    for (const Case& c : {Case{2, "NOWLOADING"}, Case{0, "0123456789"}, Case{4, "?'()"}, Case{0, "%-./"}}) {
        for (char ch : c.text) {
            // Starting at -1 catches a lookup that reports success without filling the cell: the
            // loops would run from -2 up to -4, which is no pixel at all, and the coverage check
            // would fail.
            UVData cell{-1, -1, -1, -1};
            ASSERT_TRUE(GetUniCharToUVData(font, static_cast<unsigned char>(ch), c.kind, cell, nullptr))
                << c.kind << " " << ch;
            EXPECT_GT(coverage(cell), 10)
                << "kind " << c.kind << " '" << ch << "' at " << cell.x << "," << cell.y;
        }
    }
    UVData cell{};
    // Starts as false so that a true value can only come from the call. The lookups above pass
    // null here, since they have no use for the flag.
    bool skip = false;
    EXPECT_TRUE(GetUniCharToUVData(font, ' ', 2, cell, &skip));
    EXPECT_TRUE(skip);
}

// Every message table holds a text for every id, and a text takes exactly
// the arguments its caller passes through the checked formatter: a number for
// 322, a name for the level-up and tutorial texts, nothing for the rest.
TEST_F(DemoContent, MessageConversionsMatchTheirCallers) {
    // The value tells the kind of argument: true for a text, false for a number. An id that is not
    // listed takes no argument and must not contain a percent sign at all.
    const std::map<int, bool> takesText = {{322, false}, {215, true}, {218, true},
                                           {220, true},  {221, true}, {416, true}};
    // All four languages are held to the same table, so a translation that loses or adds a
    // conversion fails under its own file name.
    for (const char* name : {"sysmes.dat", "sysmes_en.dat", "sysmes_fr.dat", "sysmes_it.dat"}) {
        SCOPED_TRACE(name);
        const std::string table = file(name);
        QelMessageManager messages;
        ASSERT_TRUE(messages.Load(0, table.data(), static_cast<int>(table.size())));
        ASSERT_GE(messages.GetCount(0), 720);
        // These texts must not be empty. The loop below asks only for a non-null pointer, so an
        // empty text is accepted for other ids.
        for (int id : {285, 286, 347, 357, 358, 437})
            EXPECT_GT(std::strlen(messages.GetMessage(id, 0)), 0u) << id;
        for (int id = 0; id < messages.GetCount(0); ++id) {
            const char* text = messages.GetMessage(id, 0);
            ASSERT_NE(text, nullptr) << id;
            const auto arg = takesText.find(id);
            if (arg == takesText.end()) {
                EXPECT_EQ(std::strchr(text, '%'), nullptr) << id << ": " << text;
                continue;
            }
            // The sample arguments are values no ordinary text would contain, so finding one in
            // the result shows that it was inserted. The check for a leftover percent sign then
            // shows that no further conversion was waiting for an argument.
            const std::string formatted =
                arg->second ? vesk_formatMessage(text, {"<NAME>"}) : vesk_formatMessage(text, {4321});
            EXPECT_NE(formatted.find(arg->second ? "<NAME>" : "4321"), std::string::npos)
                << id << ": " << text;
            EXPECT_EQ(formatted.find('%'), std::string::npos) << id << ": " << text;
        }
    }
}

// The two seeds of an offline first start: a save the loader takes against
// the demo master data, with the tutorial finished, and the preference with
// the application's version.
TEST_F(DemoContent, OfflineSeedsPassTheStartGates) {
    const std::string saveDir = m_slots.subdir("seed");
    const std::string prefs = m_slots.path() + "/prefs.xml";
    const files_test::ToolResult r = tool("seed-offline " + quote(saveDir) + " " + quote(prefs));
    ASSERT_EQ(r.status, 0) << r.err;

    QelFileManager common;
    VeskMasterData master;
    loadMaster(common, master);
    VeskSaveData save;
    // The master data is attached before the save is initialised and loaded, because the save is
    // to be accepted against the demo's stages, items and skins.
    save.SetMasterData(&master);
    save.InitGameData();
    const std::string image = readFile(saveDir + "/save.bin");
    ASSERT_TRUE(save.LoadGameData(image.data(), static_cast<int>(image.size())));
    // Bit 5 is the value 32 in the flags. Besides this bit, nothing may still be pending.
    EXPECT_TRUE(save.m_tutorialFlags & (1u << 5));
    EXPECT_EQ(save.m_tutorialPending, 0);

    const files_test::ToolResult dump = tool("dump " + quote(prefs) + " --format preferences");
    ASSERT_EQ(dump.status, 0) << dump.err;
    EXPECT_NE(dump.out.find("VLW_LAST_STARTPHP_CONNECT_APP_VER"), std::string::npos) << dump.out;
    // The quotes belong to the search text: they make the whole value match, so version 1.2 would
    // not be found inside 1.2.3.
    EXPECT_NE(dump.out.find(std::string("\"") + vesk_getAppVersion() + "\""), std::string::npos) << dump.out;
}

}  // namespace
