/*
 * Decodes big-endian chart bytes into the tables of VeskGameData. LoadGameData and LoadBGData
 * borrow the caller's buffer through m_data for one call, then jump from section to section by the
 * offset table at its start and read each section in sequence with the shared cursor. Table counts
 * are checked against the bytes left before vectors are sized, and a failure in these two loaders
 * goes through refuse, which empties the whole chart. LoadGameData has to come first: the
 * extension table read by LoadBGData is matched against the style keys, and LoadExtData pairs its
 * marks with the main ones.
 */
#include "game/VeskGameData.h"

#include <cmath>
#include <cstdint>

#include "engine/framework/QelRomRead.h"
#include "game/VeskPlayTime.h"
#include "qelc/QelcLibUtil.h"

namespace {

// Ten 4-byte offsets, for sections 0 to 9.
constexpr int kSectionTableSize = 40;
// Must equal the bytes LoadVeskMarkDataOne consumes: 13 in time, kind, arrange, the flags and
// similar small fields would not do, so recount the whole record whenever a field is added or
// dropped.
constexpr int kMarkRecordSize = 99;
// At time base 60 this gives a beat of 60 * 1000 / 60000 = 1 ms, the shortest firstBeat can return
// for an accepted chart.
constexpr int kMaxBpm = 60000;
constexpr int kMaxSubTicks = 65535;

// Smallest size on disk of one entry of each table, to check a count against the
// bytes left before anything is allocated.
constexpr int kTempoSize = 8;
// Time and look-ahead only; the route colour and fog of a style key come from the extension table.
constexpr int kStyleKeySize = 8;
constexpr int kWayPointSize = 16;
constexpr int kCameraKeySize = 59;
constexpr int kBGEffectSize = 44;
constexpr int kVisualizerKeySize = 12;
constexpr int kImageKeySize = 20;
constexpr int kColorKeySize = 22;
// A string has no fixed size, so one byte each is the least that a count of strings can need.
constexpr int kShortStringSize = 1;
// Two indices, three flags, sixteen floats (position, scale, rotation, colour, spread) and the
// five key counts, 95 bytes for an object without any keys.
constexpr int kObjectSize = 4 + 4 + 3 + 16 * 4 + 5 * 4;
// The three track key sizes are the 6 bytes of readKeyHead plus the value: 1 for a flag, 12 for a
// vector, 4 for a packed colour.
constexpr int kVisibleKeySize = 7;
constexpr int kVectorKeySize = 18;
constexpr int kColourKeySize = 10;
constexpr int kExtStyleSize = 5;
constexpr int kExtColourSize = 21;
constexpr int kExtParentSize = 2;
constexpr int kExtFogSize = 11;
constexpr int kExtTableSize = 16;

unsigned readU32() {
    return static_cast<unsigned>(RomReadIntBig());
}

vector3 readVector() {
    vector3 v;
    v.x = RomReadFloatBig();
    v.y = RomReadFloatBig();
    v.z = RomReadFloatBig();
    return v;
}

// Alpha is the low byte, so 0x11223300 becomes 0x112233FF whatever alpha the file holds.
unsigned opaque(unsigned rgba) {
    return (rgba & 0xFFFFFF00u) | 0xFFu;
}

color4f readColour() {
    color4f c(1.0f, 1.0f, 1.0f, 1.0f);
    c.FromRGBA(RomReadIntBig());
    return c;
}

// Takes ownership of the array and frees it with delete[]; a null pointer gives an empty string.
std::string takeString(char* s) {
    std::string out = s ? s : "";
    delete[] s;
    return out;
}

// A count read from the cursor: negative counts give no entries; false when the
// entries cannot fit in what is left of the buffer.
bool readCount(int raw, int entrySize, int size, int* count) {
    *count = raw < 0 ? 0 : raw;
    // A count that was itself read past the end means nothing, so this test comes before the size
    // test.
    if (RomReadOverrun()) return false;
    // The product is taken in 64 bits: 50,000,000 entries of 99 bytes are 4,950,000,000, which
    // would overflow an int and could pass the comparison.
    const int64_t left = int64_t{size} - RomReadPosition();
    return int64_t{*count} * entrySize <= left;
}

bool readCount32(int entrySize, int size, int* count) {
    return readCount(RomReadIntBig(), entrySize, size, count);
}

bool finite(float v) {
    return std::isfinite(v);
}

// Sizes only the key vector, and only once the count is known to fit. The caller must size the
// matching value vector to the same count, because keys and values are paired by index.
bool readKeys(std::vector<VeskObj3DTimeData>& keys, int entrySize, int size, int* count) {
    if (!readCount32(entrySize, size, count)) return false;
    keys.resize(static_cast<size_t>(*count));
    return true;
}

// The 6 bytes that open a key in each object track; the caller reads the value that follows.
VeskObj3DTimeData readKeyHead() {
    VeskObj3DTimeData k;
    k.time = RomReadIntBig();
    k.loop = RomReadUByte() != 0;
    k.blend = RomReadUByte() != 0;
    return k;
}

// Fields are read strictly in file order, as the cursor only moves forward. Each key table is
// checked before its vectors are sized, while the fixed fields rely on the overrun test at the
// end.
bool readObject(VeskObject3DData& o, int size) {
    o.modelIndex = RomReadIntBig();
    o.sceneIndex = RomReadIntBig();
    o.wireframe = RomReadUByte() != 0;
    o.beatColouring = RomReadUByte() != 0;
    o.keepInFinale = RomReadUByte() != 0;
    o.position = readVector();
    o.scale = readVector();
    o.rotation.heading = RomReadFloatBig();
    o.rotation.pitch = RomReadFloatBig();
    o.rotation.bank = RomReadFloatBig();
    o.colour.r = RomReadFloatBig();
    o.colour.g = RomReadFloatBig();
    o.colour.b = RomReadFloatBig();
    o.colour.a = RomReadFloatBig();
    o.spread = readVector();
    int n = 0;
    if (!readKeys(o.visibleKeys, kVisibleKeySize, size, &n)) return false;
    o.visibleValues.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        o.visibleKeys[i] = readKeyHead();
        o.visibleValues[i] = RomReadUByte() != 0 ? 1 : 0;
    }
    // Position and scale tracks have the same layout and follow each other in the file, position
    // first.
    std::vector<VeskObj3DTimeData>* vectorKeys[2] = {&o.positionKeys, &o.scaleKeys};
    std::vector<vector3>* vectorValues[2] = {&o.positionValues, &o.scaleValues};
    for (int track = 0; track < 2; ++track) {
        if (!readKeys(*vectorKeys[track], kVectorKeySize, size, &n)) return false;
        vectorValues[track]->resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            (*vectorKeys[track])[i] = readKeyHead();
            (*vectorValues[track])[i] = readVector();
        }
    }
    if (!readKeys(o.rotationKeys, kVectorKeySize, size, &n)) return false;
    o.rotationValues.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        o.rotationKeys[i] = readKeyHead();
        // The file holds heading, pitch and bank as three floats; they are turned into a rotation
        // here, once, instead of at playback.
        const vector3 v = readVector();
        o.rotationValues[i] = RotateHPB(v.x, v.y, v.z);
    }
    if (!readKeys(o.colourKeys, kColourKeySize, size, &n)) return false;
    o.colourValues.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        o.colourKeys[i] = readKeyHead();
        o.colourValues[i] = readColour();
    }
    return !RomReadOverrun();
}

// Sizes the vector in one step before filling it. LoadExtData later stores pointers to these
// elements, so the vector must not grow or be reassigned while marks are paired.
bool readMarks(std::vector<VeskMarkData>& marks, int size, bool mic) {
    int n = 0;
    if (!readCount32(kMarkRecordSize, size, &n)) return false;
    marks.assign(static_cast<size_t>(n), VeskMarkData());
    for (VeskMarkData& m : marks)
        if (!VeskGameData::LoadVeskMarkDataOne(m, mic)) return false;
    return !RomReadOverrun();
}

}  // namespace

// Type 1 is an absolute value and type 3 takes the caller's gap; the other types count in beats,
// so a value of 0.5 with a 500 ms beat gives 250.
float VeskTimingData::GetTime(float beat, float gap) const {
    if (type == 1) return value;
    if (type == 3) return gap;
    return value * beat;
}

// The count is 16 bits, so at most 32767 entries are created before the data is known to be there.
// That is why the overrun test sits inside the loop, and a list cut short is released rather than
// left half filled.
bool VeskTimingList::Load() {
    Release();
    const int raw = RomReadShortBig();
    if (RomReadOverrun()) return false;
    const int n = raw < 0 ? 0 : raw;
    if (GetRomBuffer() == nullptr) return false;
    Create(n);
    for (VeskTimingData& d : data) {
        d.time = RomReadIntBig();
        d.type = RomReadIntBig();
        d.value = RomReadFloatBig();
        if (RomReadOverrun()) {
            Release();
            return false;
        }
    }
    return true;
}

// Empties the set but may keep the memory for the next chart; finalize also asks for the memory
// back.
void VeskMarkSet::initialize() {
    for (VeskTimingList& l : lists) l.Init();
    marks.clear();
}

void VeskMarkSet::finalize() {
    for (VeskTimingList& l : lists) l.Release();
    marks.clear();
    marks.shrink_to_fit();
}

bool VeskMarkData::IsMarkLongShot() const {
    return kind == kMarkHold || kind == kMarkScratch || kind == kMarkBeat || kind == kMarkSlideHold ||
           kind == kMarkDualHold;
}

// Binary search for the last split whose time is strictly before t, or -1 when there is none; the
// splits must be in ascending time order. With times 0, 100 and 200, t = 150 gives 1, t = 100
// gives 0 and t = 0 gives -1.
int VeskMarkData::CalcRootSplitIndex(float t) const {
    int lo = 0;
    int hi = splitCount() - 1;
    int found = -1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        if (t > split[mid].time) {
            found = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return found;
}

VeskGameData::VeskGameData() {
    Initialize();
}

// Release may still call the asset binder, so a binder held in m_assets has to outlive this
// object.
VeskGameData::~VeskGameData() {
    Release();
}

void VeskGameData::Initialize() {
    clearData();
    m_main.initialize();
    m_second.initialize();
}

// The binder goes first because releaseChart receives this chart and may read its tables, which
// clearData then empties. Setting m_assets to null keeps a second Release from calling it again.
void VeskGameData::Release() {
    if (m_assets) {
        m_assets->releaseChart(*this);
        m_assets = nullptr;
    }
    clearData();
    m_main.finalize();
    m_second.finalize();
}

// Every count to 0, so that a chart loaded next starts from fresh records.
void VeskGameData::clearData() {
    // m_stageId and m_timeBase are left alone, as the play scene sets them before loading.
    m_scoreReferenceTime = m_endTime = m_fogEndTime = 0.0f;
    m_text1.clear();
    m_text2.clear();
    m_music1.clear();
    m_music2.clear();
    m_routeColourA = m_routeColourB = m_fogColour = 0;
    m_routeLookAhead = 0;
    m_routeSpeed = m_fogDensity = m_totalRouteLength = 0.0f;
    m_fogOn = false;
    m_tempo.clear();
    m_styleKeys.clear();
    m_wayPoints.clear();
    m_cameraKeys.clear();
    m_bgEffects.clear();
    m_visualizerKeys.clear();
    m_textures.clear();
    m_imageKeys.clear();
    m_colorKeys.clear();
    m_splitList.clear();
    m_models.clear();
    m_scenes.clear();
    m_objects.clear();
}

// Time base 60 and 120 BPM give 60 * 1000 / 120 = 500 ms. Without a usable tempo it falls back to
// 1000 ms, which also avoids a division by zero.
float VeskGameData::firstBeat() const {
    if (m_tempo.empty() || m_tempo[0].bpm <= 0) return 1000.0f;
    return static_cast<float>(frameBase()) * 1000.0f / static_cast<float>(m_tempo[0].bpm);
}

// Common exit for a bad chart: it drops everything loaded so far, not just the section at fault.
// Only the pointer to the reason is kept, so pass a string literal. It returns false so that a
// reader can leave with one statement.
bool VeskGameData::refuse(const char* what) {
    CloseRomRead();
    qelc_logPrint("chart refused: %s", what);
    Release();
    m_refusal = what;
    return false;
}

// Reads one record in file order, then turns the file's kinds into those the game uses. It returns
// 0 for a record that is cut short or unusable, and readMarks then gives up on the whole table.
int VeskGameData::LoadVeskMarkDataOne(VeskMarkData& mark, bool mic) {
    mark = VeskMarkData();
    mark.time = RomReadIntBig();
    mark.kind = RomReadUByte();
    mark.arrange = RomReadUByte();
    mark.animIndex = RomReadShortBig();
    mark.display2 = RomReadShortBig();
    mark.display3 = RomReadShortBig();
    mark.display4 = RomReadShortBig();
    mark.preEffect = RomReadShortBig();
    mark.display6 = RomReadShortBig();
    mark.display7 = RomReadShortBig();
    mark.hitDirectionType = RomReadShortBig();
    mark.display9 = RomReadShortBig();
    mark.flash = RomReadUByte() != 0;
    mark.directionLength = RomReadFloatBig();
    mark.heading = RomReadFloatBig();
    mark.pitch = RomReadFloatBig();
    mark.fadeIn = RomReadUByte() != 0;
    mark.displayFlagB = RomReadUByte() != 0;
    mark.appearLead = RomReadFloatBig();
    mark.fadeInStart = RomReadFloatBig();
    mark.fadeInEnd = RomReadFloatBig();
    mark.longLength = RomReadFloatBig();
    mark.colour = readU32();
    mark.colour2 = readU32();
    mark.curveCount = RomReadIntBig();
    mark.curveFactor = RomReadFloatBig();
    mark.subTickCount = RomReadIntBig();
    mark.subTickInterval = RomReadFloatBig();
    mark.orbitTurn = RomReadFloatBig();
    mark.orbitAxis = readVector();
    mark.trailing = RomReadIntBig();
    // One test after the last field covers the whole record and comes before any value is
    // interpreted.
    if (RomReadOverrun()) return 0;
    // These become times; a non-finite one would make every window undefined.
    if (!finite(mark.appearLead) || !finite(mark.longLength) || !finite(mark.subTickInterval)) return 0;
    if (mark.subTickCount < 0) mark.subTickCount = 0;

    int& kind = mark.kind;
    // A non-zero arrange overrides the kind from the file, so the switch below no longer sees the
    // original number.
    if (mark.arrange != 0) kind = kMarkTap;
    if ((kind == kMarkFlick || kind == kMarkSlideHold || kind == kMarkDualFlick) &&
        mark.directionLength <= 0.0f)
        mark.directionLength = 1.0f;
    // Folds the file kinds 7, 8 and 11 to 14 into the named kinds, some with a fixed animation. It
    // has to run before the mic step, which tests only the named kinds.
    switch (kind) {
        case 7:
        case 8:
            kind = kMarkTap;
            mark.arrange = 0;
            break;
        case 11:
            kind = kMarkSlideHold;
            mark.animIndex = 35;
            break;
        case 12:
        case 14:
            kind = kMarkDualTap;
            mark.animIndex = 32;
            break;
        case 13:
            kind = kMarkScratch;
            mark.animIndex = 11;
            break;
        default:
            break;
    }
    // Without mic, three kinds get a fixed animation whatever the file says. With mic, long, flick
    // and dual marks all become taps with animation 1, and the long ones also get a fixed colour.
    // File kind 13, for example, is a scratch with animation 11 after the switch; it stays so
    // without mic, but with mic it counts as long and ends as a tap with animation 1.
    if (!mic) {
        if (kind == kMarkDualTap) mark.animIndex = 32;
        if (kind == kMarkSlideHold) mark.animIndex = 35;
        if (kind == kMarkDualHold) mark.animIndex = 37;
    } else if (mark.IsMarkLongShot()) {
        kind = kMarkTap;
        mark.animIndex = 1;
        mark.colour = 0xFFFF00FFu;
    } else if (kind == kMarkFlick || kind == kMarkDualTap || kind == kMarkDualFlick) {
        kind = kMarkTap;
        mark.animIndex = 1;
    }
    // The replay keeps sub-tick ranks in 16 bits.
    if (kind == kMarkMerryGoRound && mark.subTickCount > kMaxSubTicks) return 0;
    return 1;
}

// Needs a buffer of at least kSectionTableSize bytes, which both loaders check first. The offset
// is compared as unsigned, so a negative one becomes huge and is refused. The cursor's limit is
// the end of the buffer, not of the section, so count checks measure up to there too.
bool VeskGameData::seekSection(int index, int size) {
    const unsigned offset = static_cast<unsigned>(GetBuffToLong(m_data, index * 4));
    if (offset >= static_cast<unsigned>(size)) return false;
    SetRomRead(m_data, static_cast<int>(offset), size);
    return true;
}

// Each way point stores the distance to the next one, and the last stores 0. Points (0,0,0),
// (3,4,0) and (3,4,12) give 5, 12 and 0, for a total of 17.
void VeskGameData::computeRouteLengths() {
    m_totalRouteLength = 0.0f;
    const int n = static_cast<int>(m_wayPoints.size());
    for (int i = 0; i < n; ++i) {
        VeskWayPointData& w = m_wayPoints[i];
        w.segmentLength = 0.0f;
        if (i + 1 < n) {
            vector3 d = m_wayPoints[i + 1].position;
            d.Sub(w.position);
            w.segmentLength = d.Length();
        }
        m_totalRouteLength += w.segmentLength;
    }
}

// The buffer is only borrowed: values are copied out and m_data is cleared again, so the caller
// may free it after the call.
int VeskGameData::LoadGameData(const void* data, int size, bool mic) {
    m_refusal = nullptr;
    if (data == nullptr || size < kSectionTableSize) return refuse("too short for its section table");
    m_data = static_cast<const unsigned char*>(data);
    const bool ok = readHeader(size, mic);
    CloseRomRead();
    m_data = nullptr;
    return ok ? 1 : 0;
}

// Sections may lie anywhere in the buffer, since each is reached by its offset, but the fields
// inside one must be read in exactly this order.
bool VeskGameData::readHeader(int size, bool mic) {
    if (!seekSection(0, size)) return refuse("header offset past the end");
    m_scoreReferenceTime = RomReadFloatBig();
    m_endTime = RomReadFloatBig();
    m_fogEndTime = RomReadFloatBig();
    // Whatever finite value they hold becomes whole milliseconds through the saturating conversion.
    if (!finite(m_scoreReferenceTime) || !finite(m_fogEndTime) || !finite(m_endTime))
        return refuse("header times not finite");
    int n = 0;
    // The tempo count is 16 bits, unlike the 32-bit counts of the other key tables.
    if (!readCount(RomReadShortBig(), kTempoSize, size, &n)) return refuse("tempo map runs past the end");
    if (n < 1) return refuse("no tempo entry");
    m_tempo.assign(static_cast<size_t>(n), VeskTempoData());
    for (VeskTempoData& t : m_tempo) {
        t.time = RomReadIntBig();
        t.bpm = RomReadIntBig();
        // firstBeat divides by the BPM of the first entry, so zero and negative values are stopped
        // here.
        if (t.bpm < 1 || t.bpm > kMaxBpm) return refuse("BPM outside 1-60000");
    }
    for (VeskTimingList& l : m_main.lists)
        if (!l.Load()) return refuse("timing list runs past the end");
    m_text1 = takeString(RomReadString2());
    m_text2 = takeString(RomReadString2());
    m_music1 = takeString(RomReadString2());
    m_music2 = takeString(RomReadString2());
    m_routeSpeed = RomReadFloatBig();
    // Stored as a float in the file but kept as a whole number.
    m_routeLookAhead = qelc_truncToInt(RomReadFloatBig());
    m_routeColourA = readU32();
    m_routeColourB = readU32();
    m_fogOn = RomReadUByte() != 0;
    m_fogDensity = RomReadFloatBig();
    m_fogColour = readU32();
    // The strings have no size known in advance, so this test covers them and the route and fog
    // fields after them.
    if (RomReadOverrun()) return refuse("header runs past the end");

    if (!seekSection(1, size) || !readCount32(kStyleKeySize, size, &n))
        return refuse("style keys run past the end");
    // The fields that are not read here keep their defaults until a matching extension block fills
    // them.
    m_styleKeys.assign(static_cast<size_t>(n), VeskStyleKeyData());
    for (VeskStyleKeyData& k : m_styleKeys) {
        k.time = RomReadIntBig();
        k.lookAhead = RomReadFloatBig();
    }

    if (!seekSection(2, size) || !readCount32(kWayPointSize, size, &n))
        return refuse("way points run past the end");
    if (n < 1) return refuse("no way point");
    m_wayPoints.assign(static_cast<size_t>(n), VeskWayPointData());
    for (VeskWayPointData& w : m_wayPoints) {
        w.time = RomReadIntBig();
        w.position = readVector();
    }
    computeRouteLengths();

    if (!seekSection(3, size) || !readCount32(kShortStringSize, size, &n))
        return refuse("mark strings run past the end");
    // The strings are not kept, but they have to be walked one by one because the mark table
    // starts right after the last. The overrun test ends the walk early when the count is larger
    // than the strings present.
    for (int i = 0; i < n && !RomReadOverrun(); ++i) RomSkipString();
    if (RomReadOverrun() || !readMarks(m_main.marks, size, mic))
        return refuse("marks run past the end or hold undefined times");

    if (!seekSection(4, size) || !readCount32(kCameraKeySize, size, &n))
        return refuse("camera keys run past the end");
    if (n < 1) return refuse("no camera key");
    m_cameraKeys.assign(static_cast<size_t>(n), VeskCameraKeyData());
    for (VeskCameraKeyData& k : m_cameraKeys) {
        k.time = RomReadIntBig();
        k.interpolation = RomReadUByte();
        k.mode = RomReadUByte();
        k.distance = RomReadFloatBig();
        k.heading = RomReadFloatBig();
        k.pitch = RomReadFloatBig();
        // Not stored in the file; the record's last float goes to roll instead.
        k.bank = 0.0f;
        k.targetOffset = readVector();
        k.perspective = RomReadUByte() != 0;
        k.fixedTarget = readVector();
        k.fixedEye = readVector();
        k.roll = RomReadFloatBig();
    }
    if (RomReadOverrun()) return refuse("camera keys run past the end");
    return true;
}

// Uses the same offset table as LoadGameData but reads only entries 5 to 9. A refusal here also
// throws away what LoadGameData had filled, so the chart must then be loaded again from the start.
int VeskGameData::LoadBGData(const void* data, int size) {
    m_refusal = nullptr;
    if (data == nullptr || size < kSectionTableSize)
        return refuse("background: too short for its section table");
    m_data = static_cast<const unsigned char*>(data);
    const bool ok = readBackground(size);
    CloseRomRead();
    m_data = nullptr;
    return ok ? 1 : 0;
}

// Section 9 must stay the last one read, because the extension table is looked for at the position
// where the cursor stops.
bool VeskGameData::readBackground(int size) {
    int n = 0;
    if (!seekSection(5, size) || !readCount32(kBGEffectSize, size, &n))
        return refuse("background effect keys run past the end");
    m_bgEffects.assign(static_cast<size_t>(n), VeskBGEffectData());
    for (VeskBGEffectData& e : m_bgEffects) {
        e.time = RomReadIntBig();
        e.second = RomReadIntBig();
        e.emissionKind = RomReadIntBig();
        e.effectId = RomReadIntBig();
        e.colour = readColour();
        e.velocity = readVector();
        e.interval = RomReadFloatBig();
        e.life = RomReadFloatBig();
        e.spacing = RomReadIntBig();
    }

    if (!seekSection(6, size) || !readCount32(kVisualizerKeySize, size, &n))
        return refuse("visualizer keys run past the end");
    m_visualizerKeys.assign(static_cast<size_t>(n), VeskVisualizerKeyData());
    for (VeskVisualizerKeyData& k : m_visualizerKeys) {
        k.time = RomReadIntBig();
        k.kind = RomReadIntBig();
        k.colour = readU32();
    }

    if (!seekSection(7, size) || !readCount32(kShortStringSize, size, &n))
        return refuse("background textures run past the end");
    m_textures.assign(static_cast<size_t>(n), VeskBGTextureData());
    for (VeskBGTextureData& t : m_textures) t.name = takeString(RomReadStringUTF8());
    // The image keys follow the texture names directly, without an offset of their own. This check
    // also catches a name that ran past the end, since readCount tests for an overrun first.
    if (!readCount32(kImageKeySize, size, &n)) return refuse("image keys run past the end");
    m_imageKeys.assign(static_cast<size_t>(n), VeskImageKeyData());
    for (VeskImageKeyData& k : m_imageKeys) {
        k.time = RomReadIntBig();
        k.kind = RomReadIntBig();
        k.uvEntry = RomReadIntBig();
        k.textureIndex = RomReadIntBig();
        k.colour = readColour();
    }

    if (!seekSection(8, size) || !readCount32(kColorKeySize, size, &n))
        return refuse("colour keys run past the end");
    m_colorKeys.assign(static_cast<size_t>(n), VeskColorKeyData());
    for (VeskColorKeyData& k : m_colorKeys) {
        k.time = RomReadIntBig();
        // These colours are always stored with full alpha; the alpha byte in the file is ignored.
        for (unsigned& c : k.colours) c = opaque(readU32());
        k.selectorA = RomReadUByte();
        k.selectorB = RomReadUByte();
    }

    if (!seekSection(9, size) || !readCount32(kShortStringSize, size, &n))
        return refuse("model names run past the end");
    m_models.assign(static_cast<size_t>(n), VeskModelFileData());
    for (VeskModelFileData& m : m_models) m.name = takeString(RomReadStringUTF8());
    if (!readCount32(kShortStringSize, size, &n)) return refuse("scene names run past the end");
    m_scenes.assign(static_cast<size_t>(n), VeskSceneFileData());
    for (VeskSceneFileData& s : m_scenes) s.name = takeString(RomReadStringUTF8());
    // The size is that of an object without keys, so this only bounds the count; readObject checks
    // the key tables of each object.
    if (!readCount32(kObjectSize, size, &n)) return refuse("3D objects run past the end");
    // The extension table stores pointers from one object to another, so this vector must keep its
    // size once they are set.
    m_objects.assign(static_cast<size_t>(n), VeskObject3DData());
    for (VeskObject3DData& o : m_objects)
        if (!readObject(o, size)) return refuse("3D object keys run past the end");
    if (RomReadOverrun()) return refuse("background sections run past the end");
    return readExtensionTable(size);
}

// Reads the optional table behind section 9, with four offsets to blocks that add fields to style
// keys, colour keys, objects and again style keys. No bytes left means no extension and is a
// success, while 1 to 15 bytes are too few for the offsets and refuse the chart.
bool VeskGameData::readExtensionTable(int size) {
    const int p = RomReadPosition();
    if (p >= size) return true;
    if (int64_t{p} + kExtTableSize > size) return refuse("extension table runs past the end");
    unsigned offsets[4];
    for (unsigned& o : offsets) o = readU32();
    // Entry i of a block extends element i of its table, so a block is used only when its count
    // equals the table's size.
    const int counts[4] = {static_cast<int>(m_styleKeys.size()), static_cast<int>(m_colorKeys.size()),
                           static_cast<int>(m_objects.size()), static_cast<int>(m_styleKeys.size())};
    const int entrySizes[4] = {kExtStyleSize, kExtColourSize, kExtParentSize, kExtFogSize};
    for (int b = 0; b < 4; ++b) {
        // Offsets count from the start of this table, not of the buffer: with the table at 1000,
        // an offset of 16 leads to 1016, right behind the four offsets. The sum is 64-bit because
        // an offset can use all 32 bits.
        const int64_t at = int64_t{p} + offsets[b];
        if (at >= size) return refuse("extension block past the end");
        SetRomRead(m_data, static_cast<int>(at), size);
        const int count = RomReadIntBig();
        if (RomReadOverrun()) return refuse("extension block past the end");
        // A block with another count is skipped, not refused: with 5 style keys and a block of 4,
        // the keys keep their defaults. The next block is still found, as it has its own offset.
        if (count != counts[b] || count < 1) continue;
        if (int64_t{count} * entrySizes[b] > int64_t{size} - RomReadPosition())
            return refuse("extension block runs past the end");
        for (int i = 0; i < count; ++i) {
            switch (b) {
                case 0: {
                    VeskStyleKeyData& k = m_styleKeys[i];
                    k.routeColour = readU32();
                    k.routeColourBlend = RomReadUByte() != 0;
                    break;
                }
                case 1: {
                    VeskColorKeyData& k = m_colorKeys[i];
                    k.extension = RomReadUByte() != 0;
                    for (unsigned& c : k.extColours) c = opaque(readU32());
                    break;
                }
                case 2: {
                    const int parent = RomReadShortBig();
                    // Only a real other object can be a parent.
                    m_objects[i].parent = parent >= 0 && parent < count ? &m_objects[parent] : nullptr;
                    break;
                }
                // Block 3, the fog settings of the style keys.
                default: {
                    VeskStyleKeyData& k = m_styleKeys[i];
                    k.fog = RomReadUByte() != 0;
                    k.fogColour = readU32();
                    k.fogDensity = RomReadFloatBig();
                    k.fogColourBlend = RomReadUByte() != 0;
                    k.fogDensityBlend = RomReadUByte() != 0;
                    break;
                }
            }
        }
    }
    return true;
}

// Old pairings are cut before the second set is freed, since they point into it. Unlike refuse, a
// failure here leaves the main chart loaded and only empties the second set. Null data returns 0
// without a refusal reason.
int VeskGameData::LoadExtData(const void* data, int size) {
    m_refusal = nullptr;
    for (VeskMarkData& m : m_main.marks) m.paired = nullptr;
    m_second.finalize();
    if (data == nullptr) return 0;
    const int kHeaderSkip = 6;
    bool ok = size >= kHeaderSkip;
    if (ok) {
        SetRomRead(data, kHeaderSkip, size);
        // Once one list fails, the short circuit keeps the remaining ones from being read.
        for (VeskTimingList& l : m_second.lists) ok = ok && l.Load();
        // The value is dropped; the read only moves the cursor on to the mark count.
        RomReadIntBig();
        ok = ok && !RomReadOverrun() && readMarks(m_second.marks, size, false);
    }
    CloseRomRead();
    if (!ok) {
        m_second.finalize();
        m_refusal = "second-hand file runs past the end or holds undefined times";
        qelc_logPrint("chart refused: %s", m_refusal);
        return 0;
    }
    // Binary search for a main mark with exactly the same time, so the main marks must be in
    // ascending time order. Among equal times it takes the one it meets first: with 1000, 2000,
    // 2000 and 3000, a mark at 2000 pairs with index 1.
    std::vector<VeskMarkData>& main = m_main.marks;
    for (VeskMarkData& sub : m_second.marks) {
        int lo = 0;
        int hi = static_cast<int>(main.size()) - 1;
        int found = -1;
        while (lo <= hi) {
            const int mid = lo + (hi - lo) / 2;
            if (main[mid].time == sub.time) {
                found = mid;
                break;
            }
            if (main[mid].time < sub.time)
                lo = mid + 1;
            else
                hi = mid - 1;
        }
        // A mark without a partner stays in the second set, unpaired.
        if (found < 0) continue;
        VeskMarkData& partner = main[found];
        partner.paired = &sub;
        sub.paired = &partner;
        // Only the main mark becomes the dual kind; the second-hand one stays a flick and is
        // reached through paired.
        if (partner.kind == kMarkFlick && sub.kind == kMarkFlick) partner.kind = kMarkDualFlick;
    }
    return 1;
}
