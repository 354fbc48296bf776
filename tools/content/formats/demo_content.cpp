// `vesk-content demo OUT_DIR` and `vesk-content seed-offline SAVE_DIR PREFS_FILE`:
// a small content set with which the game boots, built from nothing.
#include "tools/content/formats/demo_content.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/host/SystemClass.h"
#include "engine/host/VeskDeployment.h"
#include "game/VeskGameData.h"
#include "tools/content/ContentFormat.h"
#include "tools/content/PackWriter.h"
#include "tools/content/ZipWriter.h"
#include "tools/content/formats/effect_writers.h"
#include "tools/content/formats/font_raster.h"
#include "tools/content/formats/image_writers.h"
#include "tools/content/formats/master_data.h"
#include "tools/content/formats/message_table.h"
#include "tools/content/formats/model_writers.h"
#include "tools/content/formats/option_preset.h"
#include "tools/content/formats/preferences.h"
#include "tools/content/formats/save_file.h"
#include "tools/content/formats/settings_file.h"

namespace vesk {
namespace content {

namespace {

// A spinning crystal of changing colour in front of the camera all through the
// song (its position keys sit between each camera's target and eye), fading in
// after 1.5 s, out at 9 s and in again at 11 s, with a wireframe halo that
// takes its pose and colour from it and colours itself on the beat.
void addDemoCrystal(ChartDesc& c) {
    // The chart counts its reference time in seconds, the keys below in milliseconds.
    const int end = static_cast<int>(c.scoreReferenceTime * 1000.0f);
    // The chart is built and loaded back as the game would do it, so that the camera can be asked
    // for its real position at each key. This happens before the crystal is added; the cameras
    // must already be final.
    const std::vector<uint8_t> bytes = buildChart(c);
    VeskGameData chart;
    chart.Initialize();
    // Leaves before anything is appended, so a chart that does not load keeps its objects, models
    // and parents as they were.
    if (chart.LoadGameData(bytes.data(), static_cast<int>(bytes.size()), false) != 1) return;
    c.models.push_back("crystal");
    c.scenes.push_back("crystal_pulse");
    VeskObject3DData o;
    // Taken from the size after the push, because the chart may already name models and scenes of
    // its own.
    o.modelIndex = static_cast<int>(c.models.size()) - 1;
    o.sceneIndex = static_cast<int>(c.scenes.size()) - 1;
    o.scale = vector3(0.5f, 0.5f, 0.5f);
    o.colour = color4f(1.0f, 1.0f, 1.0f, 0.9f);
    // A key every 250 ms, running 2 s past the end: a song of 10000 ms gets 49 keys, from 0 to
    // 12000. Keys and values are parallel lists and must grow together.
    for (int t = 0; t <= end + 2000; t += 250) {
        const camera3D cam = chart.GetCameraData(static_cast<float>(t), true);
        // Computes target + 0.45 * (eye - target) + 0.6 * up. With the eye 10 units from the
        // target the crystal hangs 4.5 units from the target, slightly raised. The vector methods
        // change p in place, so their order counts.
        vector3 p = cam.eye;
        p.Sub(cam.target);
        p.Mul(0.45f);
        p.Add(cam.target);
        p.Add(vector3(cam.up.x * 0.6f, cam.up.y * 0.6f, cam.up.z * 0.6f));
        o.positionKeys.push_back({t, true, false});
        o.positionValues.push_back(p);
    }
    // The first angle runs from 0 to 1440 over the song, four full turns, while the third tilts
    // from 0 to 30.
    o.rotationKeys = {{0, true, false}, {end, false, false}};
    o.rotationValues = {RotateHPB(0.0f, 20.0f, 0.0f), RotateHPB(1440.0f, 20.0f, 30.0f)};
    // The keys divide the song into thirds: an end of 9000 gives 0, 3000, 6000 and 9000. One
    // colour belongs to each key, in the same order.
    o.colourKeys = {
        {0, true, false}, {end / 3, true, false}, {2 * end / 3, true, false}, {end, false, false}};
    o.colourValues = {color4f(1.0f, 0.45f, 0.4f, 1.0f), color4f(0.4f, 1.0f, 0.5f, 1.0f),
                      color4f(0.5f, 0.6f, 1.0f, 1.0f), color4f(1.0f, 1.0f, 0.4f, 1.0f)};
    o.visibleKeys = {{0, false, false}, {1500, true, false}, {9000, true, false}, {11000, true, false}};
    o.visibleValues = {0, 1, 0, 1};
    VeskObject3DData halo;
    // The halo draws the crystal's own model again, half as large again by its scale, without a
    // scene. It has no keys of its own; the parent link set below ties it to the crystal.
    halo.modelIndex = o.modelIndex;
    halo.sceneIndex = -1;
    halo.wireframe = true;
    halo.beatColouring = true;
    halo.scale = vector3(1.5f, 1.5f, 1.5f);
    halo.colour = color4f(1.0f, 1.0f, 1.0f, 1.0f);
    // The parents list must line up with the objects, so it is first filled with -1 for those
    // already there. This has to happen before the two pushes below: with two objects present the
    // crystal becomes number 2 with parent -1, and the halo number 3 with parent 2, the size read
    // before the crystal is added.
    c.parents.resize(c.objects.size(), -1);
    c.parents.push_back(-1);
    c.parents.push_back(static_cast<int>(c.objects.size()));
    c.objects.push_back(o);
    c.objects.push_back(halo);
}

// The second demo stage cycles through every visualizer, both kinds of
// gradient, a chart picture and the three flow-item shapes.
void addDemoScenery(ChartDesc& c) {
    // Replaces the sample chart's visualizer, colour, picture and background keys, then adds the
    // crystal. Apart from the first picture and the crystal, times are worked out from the song's
    // end, so the scenery stretches with the chart.
    const int end = static_cast<int>(c.scoreReferenceTime * 1000.0f);
    c.visualizerKeys.clear();
    // The kind runs from 1 to 7 and starts over, with a change every 3000 ms: an end of 24000
    // gives eight keys, of kinds 1 to 7 and then 1 again.
    for (int t = 0, kind = 1; t < end; t += 3000, kind = kind % 7 + 1)
        c.visualizerKeys.push_back({t, kind, 0xFFC080C0u});
    c.colorKeys.clear();
    for (int i = 0; i < 3; ++i) {
        VeskColorKeyData k;
        k.time = i * end / 3;
        const unsigned base[4] = {0x203080FFu, 0x802060FFu, 0x106040FFu, 0x000000FFu};
        // Turns the four corner colours by one place per key, so the second key starts with
        // base[1] and ends with base[0].
        for (int j = 0; j < 4; ++j) k.colours[j] = base[(j + i) % 4];
        // Each key shows a different combination: the first has selectorA alone, the second adds
        // selectorB, the third drops it again and switches the extra colours on.
        k.selectorA = 1;
        k.selectorB = i == 1;
        k.extension = i == 2;
        const unsigned ext[5] = {0xFFFFFFFFu, 0x4080FFFFu, 0xFF8040FFu, 0x40FF80FFu, 0x8040FFFFu};
        for (int j = 0; j < 5; ++j) k.extColours[j] = ext[j];
        c.colorKeys.push_back(k);
    }
    VeskImageKeyData picture;
    picture.kind = 3;
    picture.textureIndex = 0;
    picture.colour = color4f(1.0f, 1.0f, 1.0f, 0.6f);
    // Copied after texture and colour are set, so both keys share them; then just the time, the
    // kind and the UV entry differ. The second takes over at half the song.
    VeskImageKeyData pattern = picture;
    pattern.time = end / 2;
    pattern.kind = 1;
    pattern.uvEntry = 0;
    c.imageKeys = {picture, pattern};
    const int kinds[3] = {1, 2, 3};
    const int spacing[3] = {0, 120, 80};
    c.bgEffects.clear();
    for (int i = 0; i < 3; ++i) {
        VeskBGEffectData e;
        // One emitter in each third, a second in: an end of 9000 gives 1000, 4000 and 7000.
        e.time = 1000 + i * end / 3;
        e.emissionKind = kinds[i];
        e.effectId = 7;
        e.colour = color4f(1.0f, 0.8f, 0.4f, 0.8f);
        e.velocity = vector3(0.0f, 0.0f, -1.0f);
        e.interval = i == 0 ? 0.5f : 2.0f;
        e.life = 4.0f;
        e.spacing = spacing[i];
        c.bgEffects.push_back(e);
    }
    // The parent links are stored in the extension table, so without this flag the halo would lose
    // its tie to the crystal. It is set before addDemoCrystal, which builds the chart as it
    // stands.
    c.extension = true;
    addDemoCrystal(c);
}

// The third demo stage is the staff roll: every mark but each eighth names one
// of the staff, a chase camera follows the route, and its scenery (the sun
// visualizer over a dark gradient) comes from "begin_ver%d.dat".
DemoStage demoStaffRoll() {
    // Makes two charts from one sample: desc is what the player plays, and background is a copy
    // with its own gradient, visualizer and no pictures. stages() writes the copy under the
    // begin_ver names.
    DemoStage s;
    s.pack = "demo3";
    s.chart[0] = "demo3_easy";
    s.chart[1] = "demo3_normal";
    s.chart[2] = "demo3_hard";
    s.staffRoll = true;
    s.desc = sampleChart(40);
    s.desc.text1 = "Staff roll";
    s.desc.text2 = "libvesk";
    s.desc.music1 = s.pack + "_sub";
    s.desc.music2 = s.pack + "_main";
    // Staff indexes run from 1 to 93, as staffName expects, and 0 names nobody. Mark 0 gets 1,
    // mark 1 gets 8, and mark 14 gets 6, since 98 % 93 is 5. As 7 and 93 share no factor, no index
    // repeats within 93 marks.
    for (size_t i = 0; i < s.desc.marks.size(); ++i)
        s.desc.marks[i].trailing = i % 8 == 7 ? 0 : 1 + static_cast<int>(i * 7 % 93);
    VeskCameraKeyData chase;
    chase.distance = 9.0f;
    chase.heading = 180.0f;
    chase.pitch = 20.0f;
    chase.perspective = true;
    // Replaces the sample's cameras with a single key.
    s.desc.cameraKeys = {chase};
    // The copy is taken after the texts, marks and camera are set, so both charts agree in them.
    // Later changes go to the background alone.
    s.background = s.desc;
    VeskColorKeyData dark;
    const unsigned corners[4] = {0x101838FFu, 0x101838FFu, 0x302010FFu, 0x302010FFu};
    for (int j = 0; j < 4; ++j) dark.colours[j] = corners[j];
    s.background.colorKeys = {dark};
    s.background.imageKeys.clear();
    s.background.visualizerKeys = {{0, 6, 0xFFC080A0u}};
    return s;
}

// The staff names, messages 446 to 538; the last one stands for the player.
std::string staffName(int index) {
    // Index 1 gives "BREN FALK": first name 1 and last name 5. The pairs repeat after 24 indexes,
    // so 25 gives the same name. The argument is the message id less 445.
    if (index == 93) return "YOU";
    static const char* const kFirst[12] = {"AKI", "BREN", "CAI", "DORA", "ELM", "FEN",
                                           "GIA", "HAL",  "IVO", "JUNE", "KEL", "LUMA"};
    static const char* const kLast[8] = {"ARDEN", "BRISK", "CORVO", "DELL", "EVERS", "FALK", "GROVE", "HOLT"};
    return std::string(kFirst[index % 12]) + " " + kLast[index * 5 % 8];
}

}  // namespace

// Builds the stages afresh on each call, and run(), stages() and skins() each make their own. The
// zips, textures, models and stage records refer to each other by the names in here, so the result
// must not vary between calls.
std::vector<DemoStage> demoStages() {
    std::vector<DemoStage> stages(2);
    const int markCounts[2] = {48, 64};
    for (int i = 0; i < 2; ++i) {
        DemoStage& s = stages[i];
        // Stages are numbered from 1 in names, but from 0 in the list and thus in the stage
        // records.
        const std::string n = std::to_string(i + 1);
        s.pack = "demo" + n;
        s.chart[0] = "demo" + n + "_easy";
        s.chart[1] = "demo" + n + "_normal";
        s.chart[2] = "demo" + n + "_hard";
        s.desc = sampleChart(markCounts[i]);
        s.desc.text1 = "Demo stage " + n;
        s.desc.text2 = "libvesk";
        s.desc.music1 = s.pack + "_sub";
        s.desc.music2 = s.pack + "_main";
        // The avatar takes the style keys' route colour as its tint: opaque, white and warm yellow in turn.
        for (size_t k = 0; k < s.desc.styleKeys.size(); ++k)
            s.desc.styleKeys[k].routeColour = k % 2 ? 0xFFE080FFu : 0xFFFFFFFFu;
    }
    // Done before the push below, which may move the vector's elements and would leave a held
    // reference dangling. The loop's own reference has ended by now.
    addDemoScenery(stages[1].desc);
    stages.push_back(demoStaffRoll());
    return stages;
}

// The version file and the first start reply carry this same value, so for that reply the local
// and the served packs agree.
const char* const kDemoPackDate = "20261226000000";

namespace {

using Bytes = std::vector<unsigned char>;

// In the order of the packs array in run(): common, skin, model, prestage. The two are paired by
// index.
const char* const kDemoDataPacks[4] = {"veskFile.pak", "skin.pak", "model.pak", "prestage.pak"};
// The position decides the pitch in sounds(), whose loop counts to the same 22.
const char* const kDemoSoundEffects[22] = {
    "SE_TITLE.ogg",        "SE_PAGE.ogg",         "SE_KETTEI.ogg",       "SE_CANCEL.ogg",
    "SE_VESK.ogg",         "SE_CLEAR.ogg",        "SE_FAIL.ogg",         "SE_RANK.ogg",
    "SE_OPTION.ogg",       "SE_INFO.ogg",         "SE_GUP.ogg",          "SE_ARRANGE.ogg",
    "SE_LVUP.ogg",         "SE_TAP_UP.ogg",       "SE_TAP_DOWN.ogg",     "SE_NEXT.ogg",
    "SE_EVENT_CLEAR1.ogg", "SE_EVENT_CLEAR2.ogg", "SE_EVENT_CLEAR3.ogg", "SE_EVENT_CLEAR4.ogg",
    "SE_EVENT_CLEAR5.ogg", "SE_WARNING.ogg"};
// run() builds five of these itself (the option preset, two images, the UV data and the effects)
// and takes the other ten from the master files by name. A name known to neither yields no bytes
// and stops the build.
const char* const kDemoCommonPackEntries[15] = {
    "option_default.dat", "stage_param.dat",    "player.dat", "player_name_ja.dat", "player_name_en.dat",
    "player_name_fr.dat", "player_name_it.dat", "item.dat",   "skin.dat",           "level.dat",
    "achieve.dat",        "img0.bin",           "img1.bin",   "uvdata.dat",         "efcdata.dat"};
// The index is the language number that messageText takes: ja, en, fr, it.
const char* const kDemoMessageFiles[4] = {"sysmes.dat", "sysmes_en.dat", "sysmes_fr.dat", "sysmes_it.dat"};
// Written into setting.cfg as versionFile and used as the name of the file itself, so the two
// cannot drift apart.
const char* const kDemoVersionFile = "version.cfg";
// One day after kDemoPackDate; given to the skin pack alone, in the second set of server content.
const char* const kDemoNewerPackDate = "20261227000000";
// Section name and file name of each served pack. The order must match the pack arrays that run()
// hands to serverContent, and the skin has to stay at index 2, where the other date is chosen.
const char* const kDemoPackRows[3][2] = {
    {"model_pak", "model.pak"}, {"veskFile_pak", "veskFile.pak"}, {"skin_pak", "skin.pak"}};
// Must stay above the highest id that messageText knows, 557, or the last texts would not reach
// the tables.
constexpr int kDemoMessageCount = 720;  // texts in each message table

// 32 x 32 cells on the 1024 x 1024 common texture 0: seven UV fonts in blocks
// of 11 x 5 cells, then one labelled cell for every other sprite of list 0.
// The bank holds the values twice over: the boot halves them and the
// texture's UV scale 2.0 doubles them again.
constexpr int kCell = 32;
constexpr int kSheet0 = 1024;
constexpr int kSheet1 = 512;
// The highest index set below is 207, the last percent sign. Raising the count adds rows to the
// sprite grid, which now ends at pixel 864 of 1024.
constexpr int kList0Count = 208;

// The first three members are indexes into UV list 0. Of the flags this code reads three bits: 1
// draws digits, 2 letters and 4 the four punctuation marks. The height is that of the drawn text,
// less than a cell's 32 pixels.
struct FontKind {
    int origin, strip, glyph, flags, pixelHeight;
};
const FontKind kFontKinds[7] = {{0, 1, 58, 0x5D7, 26},  {7, 8, 59, 0x417, 24},  {10, 11, 60, 0x617, 28},
                                {13, 14, 61, 0x17, 22}, {16, 17, 62, 0x1F, 24}, {19, 20, 63, 0x1, 26},
                                {21, 22, 64, 0x21, 20}};
// Indexed by font kind, for kinds 0 to 3 alone; commonTextures guards the access.
const int kExclamation[4] = {2, 9, 12, 15};
const int kPercent[4] = {204, 205, 206, 207};

// Even kinds stand in the left half of the sheet and odd ones in the right, each pair 160 pixels
// below the one before: kind 3 starts at 512, 160.
int blockX(int kind) {
    return (kind % 2) * 512;
}
int blockY(int kind) {
    return (kind / 2) * 5 * kCell;
}

// The common bank holds an effect at every id the game starts (the highest is
// below 192; the busy overlay is 74) and a skin's bank at every id below 64:
// the sample effects of every layer kind in turn.
Bytes effectBank(int count) {
    // Absent samples are dropped first, so every id gets a drawable effect. At least one sample
    // must remain, as the index is taken modulo their number: with 5 of them, id 7 gets sample 2.
    std::vector<EffectDesc> sample;
    for (const EffectDesc& e : sampleEffects())
        if (e.present) sample.push_back(e);
    std::vector<EffectDesc> effects;
    for (int i = 0; i < count; ++i) effects.push_back(sample[static_cast<size_t>(i) % sample.size()]);
    const std::vector<uint8_t> bank = buildEffectBank(effects);
    return Bytes(bank.begin(), bank.end());
}

// Avatar 0's effect: its sprite bobbing once a second.
Bytes avatarEffectBank() {
    EffectDesc e;
    e.frames = 60;
    EffectLayerDesc l;
    l.type = 2;  // a sprite at its rectangle's own size
    l.tracks[0].keys = {{0, 0, {0, -1, -1, 0, 0, 0, 0}}};
    // The key at frame 60 repeats the one at frame 0, so the movement joins up when the effect
    // starts over.
    l.tracks[1].keys = {{0, 1, {0, -8, 0}}, {30, 1, {0, 8, 0}}, {60, 1, {0, -8, 0}}};
    e.layers.push_back(l);
    const std::vector<uint8_t> bank = buildEffectBank({e});
    return Bytes(bank.begin(), bank.end());
}

// Wraps a word for the shell. Inside single quotes nothing is special but the quote itself, which
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Produces the whole content set through run(). Each step returns false on failure and leaves its
// reason in m_error; where a callee gives none, the step or run() itself supplies a general one.
// The drawing steps need m_font open, and master() needs m_master filled, both of which run() does
// first.
class DemoWriter {
  public:
    DemoWriter(const std::string& dir, const DemoOptions& options) : m_dir(dir), m_options(options) {}

    bool run(std::string& error);

  private:
    bool put(const std::string& name, const Bytes& bytes);
    bool sound(const std::string& name, double seconds, const std::string& voices);
    bool png(const RgbaCanvas& canvas, Bytes& out);

    bool settings();
    bool messages();
    Bytes master(const char* name) const;
    bool commonTextures(Bytes& img0, Bytes& img1, Bytes& uvdata);
    bool stages(PackWriter& prestage);
    bool skins(PackWriter& skin);
    bool sounds();
    bool serverContent(const std::string& dir, const PackWriter* packs[3], const char* skinDate);

    std::string m_dir;
    DemoOptions m_options;
    FontRaster m_font;
    // Filled once by run() and then read by name through master().
    std::vector<MasterFile> m_master;
    // The most precise reason known. Later code writes a general text just when this is still
    // empty, so that the first cause survives.
    std::string m_error;
};

bool DemoWriter::put(const std::string& name, const Bytes& bytes) {
    return writeWholeFile(m_dir + "/" + name, bytes.data(), bytes.size(), m_error);
}

bool DemoWriter::png(const RgbaCanvas& canvas, Bytes& out) {
    PngImage image;
    image.width = canvas.width;
    image.height = canvas.height;
    // PNG colour type 6 is truecolour with alpha, which fits the RGBA canvas.
    image.colorType = 6;
    image.rows = canvas.pixels;
    std::vector<uint8_t> bytes;
    if (!writePng(image, bytes)) {
        m_error = "libpng refused an image";
        return false;
    }
    out.assign(bytes.begin(), bytes.end());
    return true;
}

// Runs the synthesiser through the shell. A length of 0.25 s becomes 11025 samples; rounding
// avoids losing one to a product slightly below a whole number.
bool DemoWriter::sound(const std::string& name, double seconds, const std::string& voices) {
    const long long samples = std::llround(seconds * 44100.0);
    // The command and the voices go in unquoted because each may consist of several shell words. A
    // command that is a bare path with spaces must therefore arrive quoted, as runDemo does for
    // its default; the output path is quoted here.
    const std::string command = m_options.oggsynth + " --samples " + std::to_string(samples) +
                                " --rate 44100 --channels 2 " + voices + " " + quote(m_dir + "/" + name);
    if (std::system(command.c_str()) != 0) {
        m_error = "vesk-oggsynth failed for " + name + " (" + m_options.oggsynth + ")";
        return false;
    }
    return true;
}

bool DemoWriter::settings() {
    static const char* const kKeys[] = {"startPhp",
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
                                        "restorePhp"};
    // The section starts with the base address, and the loop adds one page per key.
    SettingsSection server{"server", {{"serverUrl", m_options.serverUrl}}};
    for (const char* key : kKeys) {
        std::string page = key;
        // "resultPhp" becomes "result.php", while "dataSync" has no such ending and becomes
        // "dataSync.php". These are the names under which serverContent stores its replies. The
        // length test keeps the subtraction from wrapping on a short key.
        if (page.size() > 3 && page.compare(page.size() - 3, 3, "Php") == 0) page.resize(page.size() - 3);
        server.entries.emplace_back(key, page + ".php");
    }
    const SettingsSection application{"application", {{"versionFile", kDemoVersionFile}}};
    if (!writeSettingsFile(m_dir + "/setting.cfg", {server, application})) {
        m_error = "setting.cfg cannot be written";
        return false;
    }
    // One section per served pack. The base address is joined directly to "files/", so it has to
    // end in a slash.
    std::vector<SettingsSection> versions;
    for (const auto& s : kDemoPackRows)
        versions.push_back({s[0], {{"date", kDemoPackDate}, {"url", m_options.serverUrl + "files/" + s[1]}}});
    if (!writeSettingsFile(m_dir + "/" + kDemoVersionFile, versions)) {
        m_error = "the version file cannot be written";
        return false;
    }
    return true;
}

// The loopback server's folder: the start reply naming the three packs (skin_pak with skinDate) at the
// server's own base and giving the player stage 0 (the start node, opened from the first start on), the
// packs under files/, and plain replies of the reports and the data sync.
bool DemoWriter::serverContent(const std::string& dir, const PackWriter* packs[3], const char* skinDate) {
    // The parent comes first because mkdir makes a single level. A folder left from an earlier run
    // is accepted and its files are written over.
    for (const std::string& d : {dir, dir + "/replies", dir + "/files"}) {
        if (mkdir(d.c_str(), 0755) != 0 && errno != EEXIST) {
            m_error = "cannot make " + d;
            return false;
        }
    }
    // The ${base} marks go out literally: C++ does not expand them, and whoever serves the reply
    // has to put its own address there.
    std::string start =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<response><code>0</code><sid>demo-session-1</sid>"
        "<my_coin>100</my_coin><is_tutorial>0</is_tutorial><app_data_sync>1</app_data_sync>"
        "<my_stage><stage_id>0</stage_id><ac_mode>0</ac_mode></my_stage>"
        "<m4a_path>${base}files/</m4a_path><stage_path>${base}files/</stage_path>";
    // One pass writes both the section of the reply and the pack it points to, so that name and
    // file agree. Row 0 gives a model_pak section and files/model.pak.
    for (int i = 0; i < 3; ++i) {
        const std::string section = kDemoPackRows[i][0];
        start += "<" + section + "><date>" + (i == 2 ? skinDate : kDemoPackDate) +
                 "</date><url>${base}files/" + kDemoPackRows[i][1] + "</url></" + section + ">";
        if (!packs[i]->writeFile(dir + "/files/" + kDemoPackRows[i][1], m_error)) return false;
    }
    start += "</response>\n";
    const std::string plain =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<response><code>0</code></response>\n";
    const std::string result =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<response><code>0</code><ranking><before>-1</before>"
        "<after>1</after></ranking></response>\n";
    // Each reply is named after the page settings() lists, with ".xml" added. The && stops at the
    // first file that cannot be written, with the reason in m_error.
    return writeWholeFile(dir + "/replies/start.php.xml", start.data(), start.size(), m_error) &&
           writeWholeFile(dir + "/replies/result.php.xml", result.data(), result.size(), m_error) &&
           writeWholeFile(dir + "/replies/dataSync.php.xml", plain.data(), plain.size(), m_error);
}

// Texts the boot, the director, the message window and the tutorial show;
// every other id gets a plain text without a conversion. The conversions are
// those of the callers: 322 takes an integer, 215, 218, 220, 221 and 416 a name.
std::string messageText(int language, int id) {
    struct Known {
        int id;
        const char* text[3];  // en (also ja), fr, it
    };
    static const Known kKnown[] = {
        {70, {"Quit this stage?", "Quitter ce niveau ?", "Uscire da questo livello?"}},
        {85, {"Guard", "Garde", "Guardia"}},
        {215, {"New stage: %s", "Nouveau niveau : %s", "Nuovo livello: %s"}},
        {218, {"New avatar: %s", "Nouvel avatar : %s", "Nuovo avatar: %s"}},
        {220, {"New skin: %s", "Nouveau theme : %s", "Nuovo tema: %s"}},
        {221, {"Avatar upgraded: %s", "Avatar ameliore : %s", "Avatar migliorato: %s"}},
        {322, {"Reward: %d", "Recompense : %d", "Premio: %d"}},
        {416, {"You got %s!", "Vous obtenez %s !", "Hai ottenuto %s!"}},
        {206, {"REPLAY", "REPLAY", "REPLAY"}},
        {285, {"Communication error", "Erreur de communication", "Errore di comunicazione"}},
        {286,
         {"Could not reach the server. Touch to try again.", "Serveur injoignable. Touchez pour reessayer.",
          "Server non raggiungibile. Tocca per riprovare."}},
        {347, {"Update required", "Mise a jour requise", "Aggiornamento richiesto"}},
        {357,
         {"A newer version of the data is needed. Touch to connect.",
          "Des donnees plus recentes sont necessaires. Touchez pour vous connecter.",
          "Servono dati piu recenti. Tocca per collegarti."}},
        {358,
         {"The server is under maintenance.", "Le serveur est en maintenance.",
          "Il server e in manutenzione."}},
        {437,
         {"Could not connect. Touch the screen to try again.", "Connexion impossible. Touchez l'ecran.",
          "Connessione non riuscita. Tocca lo schermo."}},
        {551, {"Downloading the stage.", "Telechargement du niveau.", "Scaricamento del livello."}},
        {552, {"Please wait.", "Veuillez patienter.", "Attendere prego."}},
        {556, {"Quit the replay?", "Quitter le replay ?", "Uscire dal replay?"}},
        {557, {"Quit the event stage?", "Quitter le niveau evenement ?", "Uscire dal livello evento?"}},
    };
    // Id 446 is staff index 1 and 538 is 93, the player. Tested before the table, so an entry
    // added there within this range would have no effect.
    if (id >= 446 && id <= 538) return staffName(id - 445);
    // Languages 0 and 1 share the English column, 2 takes the French one and 3 the Italian one.
    // Values outside 0 to 3 would read past the arrays here and below.
    const int column = language <= 1 ? 0 : language - 1;
    for (const Known& k : kKnown)
        if (k.id == id) return k.text[column];
    // The fallback shows id and language, such as "Demo text 12 (fr)", so a text seen on the
    // screen can be traced to its table.
    static const char* const kTags[4] = {"ja", "en", "fr", "it"};
    return std::string("Demo text ") + std::to_string(id) + " (" + kTags[language] + ")";
}

bool DemoWriter::messages() {
    // The position in the vector is the message id, so no id may be skipped.
    for (int language = 0; language < 4; ++language) {
        std::vector<std::string> texts;
        for (int id = 0; id < kDemoMessageCount; ++id) texts.push_back(messageText(language, id));
        Bytes table;
        if (!buildMessageTable(texts, table) || !put(kDemoMessageFiles[language], table)) {
            // put() has already set a reason; a refusal by buildMessageTable has not.
            if (m_error.empty()) m_error = "a message table cannot be built";
            return false;
        }
    }
    return true;
}

// Fills the record files that describe stages, avatars, items, skins, levels and achievements. The
// records refer to each other and to pack entries by index or by name, so the names here must
// match what run(), stages() and skins() write.
std::vector<MasterFile> demoMaster(const std::vector<DemoStage>& stages) {
    std::vector<MasterStage> records;
    // Records follow the order of demoStages(), and the artwork index follows the record's
    // position.
    for (size_t i = 0; i < stages.size(); ++i) {
        MasterStage s;
        s.titleJa = s.titleEn = stages[i].desc.text1;
        s.artistJa = s.artistEn = "vesk-oggsynth";
        s.sortJa = s.sortEn = stages[i].pack;
        s.artwork = static_cast<int>(i);
        s.pack = stages[i].pack;
        for (int d = 0; d < 3; ++d) s.chart[d] = stages[i].chart[d];
        // The last of the seven values, 700000, is overwritten just below by a colour; the first
        // six stay at 100000 to 600000.
        for (int d = 0; d < 7; ++d) s.maxScore[d] = 100000 * (d + 1);
        // Value D: the stage's colour on the staff roll's route discs.
        const unsigned colours[3] = {0xFFD040FFu, 0x40C0FFFFu, 0xFF60C0FFu};
        // The cast keeps the colour's bits. Values with the top bit set, such as 0xFFD040FF, are
        // stored as negative numbers.
        s.maxScore[6] = static_cast<int>(colours[i % 3]);
        s.defaultSkin = 1;
        s.optionFlags = 0x40;  // the AC difficulties are open
        // The staff roll along the route the player chose.
        if (stages[i].staffRoll) s.optionFlags |= 0x03;
        records.push_back(s);
    }
    std::vector<MasterPlayer> players(2);
    for (int i = 0; i < 2; ++i) {
        players[i].iconId = i;
        // Messages 100 and 101, which messageText fills with its plain fallback. The readable
        // names are in the player_name files.
        players[i].nameMessage = 100 + i;
        players[i].valueP1 = i == 0 ? 20 : 800;
        players[i].flags = i == 0 ? 0x01 | 0x04 | 0x10 : 0x02 | 0x10;
        players[i].kind = i == 0 ? 1 : 2;
        for (int v = 0; v < 3; ++v)
            players[i].step[v] = MasterStep{v + 1, 60 + 10 * v, 31, 1, 40, 1, v, v + 1};
    }
    // Avatar 0 an effect on a texture of its own, avatar 1 the waving arm of the model pack.
    players[0].file[1] = "avatar0/avatar.png";
    // These paths must be spelled as the entries run() adds to the model pack, as must the three
    // of avatar 1.
    players[0].file[2] = "avatar0/uv.dat";
    players[0].file[3] = "avatar0/effect.dat";
    players[1].file[1] = "cube.png";
    players[1].file[2] = "arm.vkmo";
    players[1].file[3] = "arm_wave.vksc";
    std::vector<MasterItem> items(2);
    items[0].name = "Guard";
    items[1].name = "Boost";
    std::vector<MasterSkin> skins(3);
    const char* skinNames[3] = {"Default", "Blue", "Red"};
    for (int i = 0; i < 3; ++i) {
        skins[i].name = skinNames[i];
        skins[i].icon = i;
        // Skins 0 and 1 share the folder "skin1" and skin 2 uses "skin2", so skins() needs to
        // build two folders for three records.
        skins[i].folder = "skin" + std::to_string(i == 0 ? 1 : i);
    }
    std::vector<MasterLevel> levels(10);
    for (int i = 0; i < 10; ++i) {
        // Grows with the square of the level: 100, 400, 900 and so on up to 10000. The bonus rises
        // evenly from 10 to 100.
        levels[i].exp = 100 * (i + 1) * (i + 1);
        levels[i].bonusKind[0] = 1;
        levels[i].bonusValue[0] = 10 * (i + 1);
    }
    std::vector<MasterAchievement> achievements = {{"First clear", "Clear a stage", 1, 1, ""},
                                                   {"Full chain", "Clear without a miss", 2, 1, ""}};
    // The names are those of kDemoCommonPackEntries; a file spelled differently here would not be
    // found by master().
    std::vector<MasterFile> files = {
        {"stage_param.dat", writeStageFile(records)}, {"player.dat", writePlayerFile(players)},
        {"item.dat", writeItemFile(items)},           {"skin.dat", writeSkinFile(skins)},
        {"level.dat", writeLevelFile(levels)},        {"achieve.dat", writeAchievementFile(achievements)},
    };
    const char* codes[] = {"ja", "en", "fr", "it"};
    // The two names stand in the order of the player records and are the same in all four
    // languages.
    for (const char* c : codes)
        files.push_back({std::string("player_name_") + c + ".dat", writePlayerNameFile({"Kiri", "Sora"})});
    return files;
}

// Gives a copy of the file's bytes, or nothing for an unknown name, which run() treats as a
// failure.
Bytes DemoWriter::master(const char* name) const {
    for (const MasterFile& f : m_master)
        if (f.name == name) return f.bytes;
    return {};
}

// Draws both common textures and records the rectangles that address them. Font glyphs come first
// and claim their indexes in list 0; the rest of the list is then filled with numbered cells, so
// that every index shows something and a wrong one can be read off the screen.
bool DemoWriter::commonTextures(Bytes& img0, Bytes& img1, Bytes& uvdata) {
    RgbaCanvas sheet0(kSheet0, kSheet0);
    std::vector<std::array<int, 4>> rects(kList0Count, std::array<int, 4>{});
    std::vector<bool> used(kList0Count, false);
    // Just records the rectangle and claims the index; drawing is separate. Several indexes may
    // cover the same pixels.
    auto cell = [&](int index, int x, int y, int w, int h) {
        rects[index] = {x, y, w, h};
        used[index] = true;
    };
    // Collects the result of all drawing. Once it is false the && skips further rendering, and one
    // test at the end reports it.
    bool ok = true;
    // Column and row count cells within the kind's own block. The width can be narrowed to fit two
    // characters into one cell.
    auto glyph = [&](int kind, int col, int row, const std::string& text, int width = kCell) {
        ok = ok && m_font.drawCentred(sheet0, text, blockX(kind) + col * kCell, blockY(kind) + row * kCell,
                                      width, kCell, kFontKinds[kind].pixelHeight, 0xFFFFFFFFu);
    };
    for (int kind = 0; kind < 7; ++kind) {
        const FontKind& f = kFontKinds[kind];
        const int x = blockX(kind), y = blockY(kind);
        // Three views of the same place: origin and glyph cover the first cell, the strip all ten
        // digits of the first row.
        cell(f.origin, x, y, kCell, kCell);
        cell(f.strip, x, y, 10 * kCell, kCell);
        cell(f.glyph, x, y, kCell, kCell);
        if (f.flags & 1)
            for (int d = 0; d < 10; ++d) glyph(kind, d, 0, std::string(1, static_cast<char>('0' + d)));
        // Letters fill rows 1 to 3, ten to a row. Z, number 25, lands in column 5 of row 3, which
        // leaves columns 6 to 9 for the punctuation below.
        if (f.flags & 2)
            for (int k = 0; k < 26; ++k)
                glyph(kind, k % 10, 1 + k / 10, std::string(1, static_cast<char>('A' + k)));
        if (f.flags & 4) {
            const char marks[4] = {'-', '/', ',', '.'};
            for (int m = 0; m < 4; ++m) glyph(kind, m + 6, 3, std::string(1, marks[m]));
        }
        // Both brackets share the eleventh column, 16 pixels each, so the second needs its own
        // call with a shifted start.
        if (kind == 2) {
            glyph(kind, 10, 0, "(", kCell / 2);
            ok = ok && m_font.drawCentred(sheet0, ")", x + 10 * kCell + kCell / 2, y, kCell / 2, kCell,
                                          f.pixelHeight, 0xFFFFFFFFu);
        }
        if (kind == 4) {
            // The colon and the quotation mark of this row are never reached: their own rows come first.
            const char* marks[8] = {nullptr, "?", nullptr, "'", nullptr, nullptr, "(", ")"};
            for (int m = 0; m < 8; ++m)
                if (marks[m]) glyph(kind, m, 4, marks[m]);
        }
        if (kind <= 3) {
            // Kinds 2-4 draw their exclamation mark 2 below its rectangle.
            const int down = kind >= 2 ? 2 : 0;
            // The rectangle moves up while the character stays in its cell. For kind 2 it starts
            // at 286 instead of 288, reaching two pixels into the row above.
            cell(kExclamation[kind], x, y + 4 * kCell - down, kCell, kCell);
            glyph(kind, 0, 4, "!");
            cell(kPercent[kind], x + 5 * kCell, y + 4 * kCell, kCell, kCell);
            glyph(kind, 5, 4, "%");
        }
        // Indexes 107 to 109, one apostrophe for each of the first three kinds.
        if (kind <= 2) {
            cell(107 + kind, x + 4 * kCell, y + 4 * kCell, kCell, kCell);
            glyph(kind, 4, 4, "'");
        }
        if (kind == 0) {
            cell(3, x + kCell, y + 4 * kCell, kCell, kCell);
            glyph(kind, 1, 4, "\"");
            cell(4, x + 2 * kCell, y + 4 * kCell, kCell, kCell);
            glyph(kind, 2, 4, ":");
            cell(5, x + 3 * kCell, y + 4 * kCell, kCell, kCell);
            glyph(kind, 3, 4, "\xC2\xA9");
        }
        if (kind == 6) {
            cell(23, x, y + 4 * kCell, kCell, kCell);
            glyph(kind, 0, 4, "+");
        }
    }
    // Every other sprite of list 0: a framed cell with its index.
    const int spriteTop = blockY(6) + 5 * kCell;
    // A sprite's place follows from its index, not from how many are free, so claimed indexes
    // leave gaps. Index 70 stands at 192, 704: column 6 of the third row below the fonts, which
    // end at 640.
    for (int i = 0; i < kList0Count; ++i) {
        if (used[i]) continue;
        const int x = (i % 32) * kCell, y = spriteTop + (i / 32) * kCell;
        cell(i, x, y, kCell, kCell);
        // One pixel smaller on each side, so that the frame around it stays visible.
        sheet0.fill(x + 1, y + 1, kCell - 2, kCell - 2, 0x30407080u);
        sheet0.frame(x, y, kCell, kCell, 0xFFFFFFFFu);
        ok = ok && m_font.drawCentred(sheet0, std::to_string(i), x + 2, y, kCell - 4, kCell, 14, 0xFFFFFFFFu);
    }
    // Texture 1: a title banner and two labelled cells for each of lists 1-21.
    RgbaCanvas sheet1(kSheet1, kSheet1);
    sheet1.fill(0, 0, kSheet1, 64, 0x203060FFu);
    ok = ok && m_font.drawCentred(sheet1, "libvesk demo", 0, 0, kSheet1, 64, 40, 0xFFFFFFFFu);
    std::vector<UvListDesc> lists(22);
    lists[0].texture = 0;
    lists[0].rects = rects;
    for (int l = 1; l < 22; ++l) {
        lists[l].texture = 1;
        for (int j = 0; j < 2; ++j) {
            // Numbers the cells across all lists, two per list and eight per row. Cell 1 of list 5
            // is number 9 and stands at 64, 128. The last, number 41, ends at 448, within the 512
            // of the sheet.
            const int c = (l - 1) * 2 + j;
            const int x = (c % 8) * 64, y = 64 + (c / 8) * 64;
            sheet1.fill(x + 2, y + 2, 60, 60, l % 2 ? 0x604020FFu : 0x206040FFu);
            sheet1.frame(x, y, 64, 64, 0xFFFFFFFFu);
            ok = ok && m_font.drawCentred(sheet1, std::to_string(l) + "." + std::to_string(j), x, y, 64, 64,
                                          20, 0xFFFFFFFFu);
            // List 13 is not halved at boot: it is stored in sprite units already.
            const int div = l == 13 ? 2 : 1;
            // For list 13 the cell at 0, 256 is thus stored as 0, 128 with a size of 32.
            lists[l].rects.push_back({x / div, y / div, 64 / div, 64 / div});
        }
    }
    if (!ok) {
        m_error = "FreeType failed to render a glyph";
        return false;
    }
    const std::vector<uint8_t> bank = buildUvBank(lists);
    uvdata.assign(bank.begin(), bank.end());
    return png(sheet0, img0) && png(sheet1, img1);
}

// Writes one encrypted zip and two music files per stage straight into the output folder, and adds
// each title picture to the prestage pack, which run() writes later.
bool DemoWriter::stages(PackWriter& prestage) {
    const std::string password = deployment::archivePassword();
    for (const DemoStage& stage : demoStages()) {
        ZipWriter zip;
        const std::string path = m_dir + "/" + stage.pack + ".zip";
        if (!zip.open(path)) {
            m_error = "cannot write " + path;
            return false;
        }
        // One chart serves all difficulties: the same bytes go in under each name.
        const Bytes chart = buildChart(stage.desc);
        const Bytes ext = buildChartExt(sampleChartExt(stage.desc));
        RgbaCanvas title(256, 64);
        title.fill(0, 0, 256, 64, 0x102040FFu);
        Bytes titlePng;
        if (!m_font.drawCentred(title, stage.desc.text1, 0, 0, 256, 64, 28, 0xFFFFFFFFu) ||
            !png(title, titlePng)) {
            if (m_error.empty()) m_error = "FreeType failed to render a title";
            return false;
        }
        // Carries the result through the additions, each of which is skipped once one has failed.
        bool ok = true;
        // The AC difficulties read "ac_<chart>.dat" and their second-hand file "ac_<chart>_ext.dat".
        for (const std::string& c : stage.chart) {
            ok = ok && zip.add(c + ".dat", chart.data(), chart.size(), password.c_str());
            ok = ok && zip.add("ac_" + c + ".dat", chart.data(), chart.size(), password.c_str());
            ok = ok && zip.add("ac_" + c + "_ext.dat", ext.data(), ext.size(), password.c_str());
        }
        if (stage.staffRoll) {
            const Bytes scenery = buildChart(stage.background);
            // Six numbered files, 0 to 5, and then the one called "max", all with the same
            // scenery.
            for (int v = 0; v <= 6; ++v) {
                const std::string name =
                    v < 6 ? "begin_ver" + std::to_string(v) + ".dat" : "begin_vermax.dat";
                ok = ok && zip.add(name, scenery.data(), scenery.size(), password.c_str());
            }
        }
        const std::string titleName = stage.pack + "_big.png";
        ok = ok && zip.add(titleName, titlePng.data(), titlePng.size(), password.c_str());
        // close() stands first so that it runs even after a failed addition; the other way round
        // the && would skip it.
        ok = zip.close() && ok;
        // The title also goes into the prestage pack under the same name, there without
        // encryption.
        ok = ok && prestage.add(titleName, titlePng.data(), titlePng.size());
        if (!ok) {
            m_error = "cannot write the stage pack " + path;
            return false;
        }
        // The music: clicks on every beat of the tempo map over a tone, as long as the chart.
        const std::vector<VeskTempoData>& tempo = stage.desc.tempo;
        std::string clicks;
        // Each tempo lasts until the next one begins, and the last until the end of the chart.
        // Changes at 0 and 8000 ms in a chart of 20 s give clicks from 0 to 8 and from 8 to 20.
        for (size_t i = 0; i < tempo.size(); ++i) {
            const double from = tempo[i].time / 1000.0;
            const double to = i + 1 < tempo.size() ? tempo[i + 1].time / 1000.0 : stage.desc.endTime;
            char buf[96];
            std::snprintf(buf, sizeof buf, " --clicks %d,from=%.3f,to=%.3f", tempo[i].bpm, from, to);
            clicks += buf;
        }
        // Both tracks have the same beats and length and differ in the tone, 220 against 330, so
        // one can hear which is playing.
        if (!sound(stage.desc.music2 + ".ogg", stage.desc.endTime, "--tone 220,amp=0.15" + clicks) ||
            !sound(stage.desc.music1 + ".ogg", stage.desc.endTime, "--tone 330,amp=0.15" + clicks))
            return false;
    }
    return true;
}

// Fills the skin pack with what all skins share, the background textures of the charts, and the
// two skin folders. The first failure ends it, leaving the pack incomplete; run() then writes no
// pack at all.
bool DemoWriter::skins(PackWriter& skin) {
    RgbaCanvas common(256, 256);
    common.fill(0, 0, 256, 256, 0x404040FFu);
    Bytes commonPng;
    if (!m_font.drawCentred(common, "common", 0, 0, 256, 256, 40, 0xFFFFFFFFu) || !png(common, commonPng)) {
        if (m_error.empty()) m_error = "FreeType failed to render the skin texture";
        return false;
    }
    const Bytes effects = effectBank(64);
    if (!skin.add("common/common.png", commonPng.data(), commonPng.size()) ||
        !skin.add("effect.dat", effects.data(), effects.size()))
        return false;
    // The background textures the stage charts name, "bg/<name>.png" and the "_big" one of dense screens.
    for (const DemoStage& stage : demoStages())
        for (const std::string& t : stage.desc.textures)
            for (const char* suffix : {"", "_big"}) {
                const std::string name = "bg/" + t + suffix + ".png";
                // Stages can name the same texture, and a pack should hold each name once. The
                // first stage to name it decides.
                if (skin.isAdded(name)) continue;
                RgbaCanvas canvas(256, 256);
                canvas.fill(0, 0, 256, 256, 0x183050FFu);
                Bytes bytes;
                if (!m_font.drawCentred(canvas, t, 0, 0, 256, 256, 48, 0xFFFFFFFFu) || !png(canvas, bytes) ||
                    !skin.add(name, bytes.data(), bytes.size())) {
                    if (m_error.empty()) m_error = "cannot add " + name + " to the skin pack";
                    return false;
                }
            }
    // Blue for folder 1 and red for folder 2, as the skin records name them.
    const uint32_t colours[2] = {0x2040C0FFu, 0xC02020FFu};
    for (int s = 1; s <= 2; ++s) {
        const std::string folder = "skin" + std::to_string(s);
        std::vector<std::vector<uint8_t>> entries;
        std::vector<UvListDesc> lists;
        // Entry 0 of a skin bank is never loaded.
        for (int t = 0; t < 3; ++t) {
            RgbaCanvas canvas(128, 128);
            canvas.fill(0, 0, 128, 128, colours[s - 1]);
            Bytes bytes;
            if (!m_font.drawCentred(canvas, folder + "/" + std::to_string(t), 0, 0, 128, 128, 20,
                                    0xFFFFFFFFu) ||
                !png(canvas, bytes)) {
                if (m_error.empty()) m_error = "FreeType failed to render a skin texture";
                return false;
            }
            entries.emplace_back(bytes.begin(), bytes.end());
        }
        // Eight lists that alternate between textures 0 and 1, each with the upper left and lower
        // right quarter of the 128-pixel picture.
        for (int l = 0; l < 8; ++l) lists.push_back({l % 2, {{0, 0, 64, 64}, {64, 64, 64, 64}}});
        const std::vector<uint8_t> bank = buildTextureBank(entries);
        const std::vector<uint8_t> uv = buildUvBank(lists);
        if (!skin.add(folder + "/img.dat", bank.data(), bank.size()) ||
            !skin.add(folder + "/uv.dat", uv.data(), uv.size()))
            return false;
    }
    return true;
}

bool DemoWriter::sounds() {
    // A short rising tone per effect, each a little higher, so a person can tell them apart.
    for (int i = 0; i < 22; ++i) {
        // From 440 for the first effect to 1280 for the last. The second tone is half as high
        // again, 660 over 440, and the two overlap between 0.08 and 0.12 s.
        const int freq = 440 + 40 * i;
        const std::string voices = "--tone " + std::to_string(freq) + ",amp=0.4,to=0.12 --tone " +
                                   std::to_string(freq * 3 / 2) + ",amp=0.3,from=0.08";
        if (!sound(kDemoSoundEffects[i], 0.25, voices)) return false;
    }
    return sound("Begin_MENU_RESULT.ogg", 8.0, "--tone 262,amp=0.15 --tone 392,amp=0.1 --clicks 120") &&
           sound("Begin_TITLE.ogg", 8.0, "--tone 330,amp=0.15 --tone 494,amp=0.1 --clicks 90");
}

// Runs the steps in order and stops the rest at the first failure. Settings, message tables, stage
// zips and sounds reach the disk as they are made, while the four packs are written once all steps
// have succeeded. A failed run therefore leaves a partly filled folder.
bool DemoWriter::run(std::string& error) {
    if (mkdir(m_dir.c_str(), 0755) != 0 && errno != EEXIST) {
        error = "cannot make " + m_dir;
        return false;
    }
    const std::string font = m_options.font.empty() ? defaultFontPath() : m_options.font;
    if (!m_font.open(font, error)) return false;
    // Has to precede the loop over the common pack, which takes ten entries from here.
    m_master = demoMaster(demoStages());

    std::vector<OptionPresetRecord> presets(2);
    presets[0].model = "vesk-host";
    presets[0].values.setupDefault();
    presets[1].model = "generic";
    presets[1].values.setupDefault();
    // After setupDefault, which would otherwise reset it; this is the one value in which the two
    // presets are made to differ.
    presets[1].values.soundBufferDivisor = 2;
    Bytes preset, img0, img1, uvdata;
    bool ok =
        settings() && messages() && buildOptionPreset(presets, preset) && commonTextures(img0, img1, uvdata);
    // Kept together here because stages() and skins() fill packs that are written later, and
    // because three of them are written again for the server.
    PackWriter common, skin, model, prestage;
    if (ok) {
        for (const char* name : kDemoCommonPackEntries) {
            Bytes bytes;
            const std::string n = name;
            if (n == "option_default.dat")
                bytes = preset;
            else if (n == "img0.bin")
                bytes = img0;
            else if (n == "img1.bin")
                bytes = img1;
            else if (n == "uvdata.dat")
                bytes = uvdata;
            else if (n == "efcdata.dat")
                bytes = effectBank(192);
            else
                bytes = master(name);
            // An empty result means that no branch and no master file knew the name, and it must
            // not become an entry of size 0.
            ok = ok && !bytes.empty() && common.add(n, bytes.data(), bytes.size());
        }
        if (!ok && m_error.empty()) m_error = "the common data pack cannot be built";
    }
    if (ok) {
        // The last of each, the ring and its spin, also stand in for models and scenes the charts
        // name without one of their own.
        const std::vector<uint8_t> models[3] = {buildModel({cubeMesh()}), buildModel({armMesh()}),
                                                buildModel({ringMesh(16)})};
        const std::vector<uint8_t> motions[2] = {buildMotion(armWaveMotion()), buildMotion(ringSpinMotion())};
        RgbaCanvas cube(64, 64);
        cube.fill(0, 0, 64, 64, 0x808080FFu);
        cube.frame(0, 0, 64, 64, 0xFFFFFFFFu);
        Bytes cubePng;
        ok = png(cube, cubePng) && model.add("cube.vkmo", models[0].data(), models[0].size()) &&
             model.add("arm.vkmo", models[1].data(), models[1].size()) &&
             model.add("ring.vkmo", models[2].data(), models[2].size()) &&
             model.add("arm_wave.vksc", motions[0].data(), motions[0].size()) &&
             model.add("ring_spin.vksc", motions[1].data(), motions[1].size()) &&
             model.add("cube.png", cubePng.data(), cubePng.size());
        // Added before the loop over the stages: there isAdded finds the crystal and leaves it
        // alone, whereas afterwards the ring would already have taken its name.
        const std::vector<uint8_t> crystal[2] = {buildModel({crystalMesh()}),
                                                 buildMotion(crystalPulseMotion())};
        ok = ok && model.add("crystal.vkmo", crystal[0].data(), crystal[0].size()) &&
             model.add("crystal_pulse.vksc", crystal[1].data(), crystal[1].size());
        RgbaCanvas avatar(64, 64);
        // Two bars 24 pixels wide cross in the middle, with a white frame around the square they
        // share.
        avatar.fill(20, 0, 24, 64, 0xFFD040FFu);
        avatar.fill(0, 20, 64, 24, 0xFFD040FFu);
        avatar.frame(20, 20, 24, 24, 0xFFFFFFFFu);
        Bytes avatarPng;
        const Bytes avatarEffect = avatarEffectBank();
        const std::vector<uint8_t> avatarUv = buildUvBank({{0, {{0, 0, 64, 64}}}});
        ok = ok && png(avatar, avatarPng) &&
             model.add("avatar0/avatar.png", avatarPng.data(), avatarPng.size()) &&
             model.add("avatar0/uv.dat", avatarUv.data(), avatarUv.size()) &&
             model.add("avatar0/effect.dat", avatarEffect.data(), avatarEffect.size());
        // The models and scenes the stage charts name, "<name>.vkmo" and "<name>.vksc".
        for (const DemoStage& stage : demoStages()) {
            // The names come from several charts and can repeat, so each is added the first time
            // it is met.
            for (const std::string& m : stage.desc.models)
                if (ok && !model.isAdded(m + ".vkmo"))
                    ok = model.add(m + ".vkmo", models[2].data(), models[2].size());
            for (const std::string& m : stage.desc.scenes)
                if (ok && !model.isAdded(m + ".vksc"))
                    ok = model.add(m + ".vksc", motions[1].data(), motions[1].size());
        }
        if (!ok && m_error.empty()) m_error = "the model pack cannot be built";
    }
    // The sounds come last, after everything that can fail without starting a synthesiser for
    // them.
    ok = ok && skins(skin) && stages(prestage) && sounds();
    PackWriter* packs[4] = {&common, &skin, &model, &prestage};
    for (int i = 0; ok && i < 4; ++i) ok = packs[i]->writeFile(m_dir + "/" + kDemoDataPacks[i], m_error);
    if (ok && !m_options.serverDir.empty()) {
        // In the order of kDemoPackRows, which differs from that of the packs array above: model,
        // common, skin.
        const PackWriter* served[3] = {&model, &common, &skin};
        // A copy, so that the added entry changes the served skin pack of the second set and
        // nothing else.
        PackWriter newerSkin = skin;
        const std::string note = "the newer skin pack\n";
        ok = serverContent(m_options.serverDir, served, kDemoPackDate) &&
             newerSkin.add("newer.txt", note.data(), note.size());
        const PackWriter* newer[3] = {&model, &common, &newerSkin};
        // Lies inside the first server folder, which the call above has to create first. Just the
        // skin pack and its date differ between the two sets.
        ok = ok && serverContent(m_options.serverDir + "/newer", newer, kDemoNewerPackDate);
    }
    if (!ok) error = m_error.empty() ? "the demo content cannot be written" : m_error;
    return ok;
}

int runDemo(int argc, char** argv) {
    DemoOptions options;
    // Quoted here because sound() inserts the command as it stands; a command from --oggsynth is
    // left alone so that it can bring its own arguments.
    options.oggsynth = quote(VESK_OGGSYNTH_EXE);
    std::string dir;
    bool usage = false;
    for (int i = 1; i < argc; ++i) {
        // The value is consumed together with its option, so it is not taken for the output
        // folder. The first argument left over is that folder, and a second one is a usage error.
        if (std::strcmp(argv[i], "--oggsynth") == 0 && i + 1 < argc)
            options.oggsynth = argv[++i];
        else if (std::strcmp(argv[i], "--font") == 0 && i + 1 < argc)
            options.font = argv[++i];
        else if (std::strcmp(argv[i], "--server") == 0 && i + 1 < argc)
            options.serverDir = argv[++i];
        else if (std::strcmp(argv[i], "--server-url") == 0 && i + 1 < argc)
            options.serverUrl = argv[++i];
        else if (dir.empty())
            dir = argv[i];
        else
            usage = true;
    }
    if (dir.empty() || usage) {
        std::fprintf(stderr,
                     "usage: vesk-content demo OUT_DIR [--oggsynth CMD] [--font FILE] [--server DIR] "
                     "[--server-url URL]\n");
        return 2;
    }
    std::string error;
    if (!writeDemoContent(dir, options, error)) {
        std::fprintf(stderr, "vesk-content demo: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

int runSeedOffline(int argc, char** argv) {
    std::vector<int> route;
    if (argc == 5 && std::strcmp(argv[3], "--route") == 0) {
        // Reads ids separated by commas: "3,7,12" gives three. When strtol consumes nothing the
        // loop ends, and otherwise p moves forward, so it cannot run for ever.
        for (const char* p = argv[4]; *p != 0;) {
            char* end = nullptr;
            route.push_back(static_cast<int>(std::strtol(p, &end, 10)));
            if (end == p) break;
            p = *end == ',' ? end + 1 : end;
        }
    }
    // With five arguments an empty route means that the option was not --route or its list was
    // empty; both lead to the usage text.
    if (argc != 3 && (argc != 5 || route.empty())) {
        std::fprintf(stderr, "usage: vesk-content seed-offline SAVE_DIR PREFS_FILE [--route ID,ID,...]\n");
        return 2;
    }
    std::string error;
    if (!writeOfflineSeeds(argv[1], argv[2], error, route)) {
        std::fprintf(stderr, "vesk-content seed-offline: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

// Sets neither detect nor dump: this entry brings commands and describes no file format of its
// own.
ContentFormat makeFormat() {
    ContentFormat f;
    f.name = "demo";
    f.commands.push_back(
        {"demo",
         "demo OUT_DIR [--oggsynth CMD] [--font FILE] [--server DIR] [--server-url URL]   "
         "the demo content set",
         runDemo,
         "Writes every file the game reads at boot, three stages with their charts in\n"
         "encrypted stage zips, their music and the sound effects (through vesk-oggsynth,\n"
         "or the command CMD) and the data packs. Texts in the textures are drawn with\n"
         "FILE (default DejaVu Sans Bold of fonts-dejavu-core). URL is the game server's base\n"
         "in setting.cfg (default http://127.0.0.1:18080/). DIR receives the loopback server's\n"
         "content: the start reply with the pack dates of the version file, the packs, and\n"
         "in DIR/newer the same with a newer skin.pak.\n",
         {"--oggsynth", "--font", "--server", "--server-url"}});
    f.commands.push_back(
        {"seed-offline",
         "seed-offline SAVE_DIR PREFS_FILE [--route ID,ID,...]   a save with the tutorial done and the "
         "preferences of an earlier online start",
         runSeedOffline,
         "SAVE_DIR/save.bin: a fresh save whose tutorial is finished (with --route, its stage route\n"
         "through those stage ids). PREFS_FILE: the preference document holding\n"
         "VLW_LAST_STARTPHP_CONNECT_APP_VER, the application version.\n",
         {"--route"}});
    return f;
}

// Registration happens during static initialisation, before main looks up a command.
const bool kRegistered = registerFormat(makeFormat());

}  // namespace

// Each call gets a fresh writer, so no font, error or master data carries over from an earlier
// one.
bool writeDemoContent(const std::string& dir, const DemoOptions& options, std::string& error) {
    DemoWriter writer(dir, options);
    return writer.run(error);
}

bool writeOfflineSeeds(const std::string& saveDir, const std::string& prefsFile, std::string& error,
                       const std::vector<int>& route) {
    SaveFileFields fields;
    // Shape and direction are simply varied along the route: entry 4 gets 4 and 2. Stage ids are
    // stored in 16 bits and must fit them.
    for (size_t i = 0; i < route.size(); ++i) {
        SaveRouteEntry e;
        e.stageId = static_cast<int16_t>(route[i]);
        e.shape = static_cast<uint8_t>(i % 10);
        e.direction = static_cast<uint8_t>(i * 3 % 10);
        fields.route.push_back(e);
    }
    // Flag 5: the last tutorial script finished; flag 1 as an online start with a finished tutorial sets it.
    fields.tutorialFlags = (1u << 5) | (1u << 1);
    fields.tutorialPending = 0;
    const Bytes save = writeSaveFile(fields);
    std::string doc;
    // Stores this program's own version, as a start made with the same build would have done.
    if (!buildPreferenceDocument({{"VLW_LAST_STARTPHP_CONNECT_APP_VER", vesk_getAppVersion()}}, doc)) {
        error = "the preference document cannot be built";
        return false;
    }
    // Both documents are complete by now, so a failure to build leaves the disk untouched. The
    // save folder is made if needed, one level deep; the folder of the preferences file must
    // exist.
    if (mkdir(saveDir.c_str(), 0755) != 0 && errno != EEXIST) {
        error = "cannot make " + saveDir;
        return false;
    }
    return writeWholeFile(saveDir + "/save.bin", save.data(), save.size(), error) &&
           writeWholeFile(prefsFile, doc.data(), doc.size(), error);
}

}  // namespace content
}  // namespace vesk
