/*
 * Turns a chart description into the big-endian bytes of a chart file or a second-hand file, and
 * supplies sample descriptions to feed in. Everything is appended to one Out buffer, and offsets
 * not known in advance are written as zeros and patched when their target is reached. buildChart
 * writes ten sections behind a table of absolute offsets, then an optional extension table whose
 * offsets are relative to itself. The samples depend only on their arguments, so equal input gives
 * equal bytes.
 */
#include "tools/content/formats/ChartWriter.h"

#include <cstdint>
#include <cstring>

namespace vesk {
namespace content {

namespace {

// An append-only byte buffer; patch32 is the one member that changes bytes already written.
// Multi-byte values go out high byte first, without padding or alignment.
class Out {
  public:
    std::vector<unsigned char> b;

    int pos() const { return static_cast<int>(b.size()); }
    void u8(unsigned v) { b.push_back(static_cast<unsigned char>(v & 0xFF)); }
    // Keeps the low 16 bits, so -1 becomes FF FF and a count of up to 65535 fits, although the
    // parameter is signed.
    void i16(int v) {
        u8(static_cast<unsigned>(v) >> 8);
        u8(static_cast<unsigned>(v));
    }
    void i32(int v) { u32(static_cast<unsigned>(v)); }
    void u32(unsigned v) {
        u8(v >> 24);
        u8(v >> 16);
        u8(v >> 8);
        u8(v);
    }
    // Copies the bit pattern of the float instead of converting its value: 1.0f is written as 3F
    // 80 00 00.
    void f32(float f) {
        uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        u32(bits);
    }
    void vec(const vector3& v) {
        f32(v.x);
        f32(v.y);
        f32(v.z);
    }
    // One length byte, then the characters, with no terminator. Longer text is cut so that the
    // length always matches what follows: 300 characters become 255.
    void shortString(const std::string& s) {
        const size_t n = s.size() > 255 ? 255 : s.size();
        u8(static_cast<unsigned>(n));
        b.insert(b.end(), s.begin(), s.begin() + static_cast<long>(n));
    }
    // The same with a two-byte length, cut at 65535.
    void longString(const std::string& s) {
        const size_t n = s.size() > 65535 ? 65535 : s.size();
        i16(static_cast<int>(n));
        b.insert(b.end(), s.begin(), s.begin() + static_cast<long>(n));
    }
    // Writes over four bytes that are already there; at + 3 must lie inside the buffer.
    void patch32(int at, unsigned v) {
        b[at] = static_cast<unsigned char>(v >> 24);
        b[at + 1] = static_cast<unsigned char>(v >> 16);
        b[at + 2] = static_cast<unsigned char>(v >> 8);
        b[at + 3] = static_cast<unsigned char>(v);
    }
};

unsigned rgba(const color4f& c) {
    return static_cast<unsigned>(c.ToRGBA());
}

// A 16-bit count, then 12 bytes per entry. An empty list is just two zero bytes, and a list must
// stay within 65535 entries for its count to be right.
void timingList(Out& o, const std::vector<VeskTimingData>& list) {
    o.i16(static_cast<int>(list.size()));
    for (const VeskTimingData& d : list) {
        o.i32(d.time);
        o.i32(d.type);
        o.f32(d.value);
    }
}

// A record of fixed size, 99 bytes, with no names or tags: the order and width of these calls are
// the format. Mark i of a chart thus begins at the first mark plus 99 * i, and its kind lies 4
// bytes further on.
void mark(Out& o, const VeskMarkData& m) {
    o.i32(m.time);
    o.u8(static_cast<unsigned>(m.kind));
    o.u8(static_cast<unsigned>(m.arrange));
    o.i16(m.animIndex);
    o.i16(m.display2);
    o.i16(m.display3);
    o.i16(m.display4);
    o.i16(m.preEffect);
    o.i16(m.display6);
    o.i16(m.display7);
    o.i16(m.hitDirectionType);
    o.i16(m.display9);
    o.u8(m.flash ? 1 : 0);
    o.f32(m.directionLength);
    o.f32(m.heading);
    o.f32(m.pitch);
    o.u8(m.fadeIn ? 1 : 0);
    o.u8(m.displayFlagB ? 1 : 0);
    o.f32(m.appearLead);
    o.f32(m.fadeInStart);
    o.f32(m.fadeInEnd);
    o.f32(m.longLength);
    o.u32(m.colour);
    o.u32(m.colour2);
    o.i32(m.curveCount);
    o.f32(m.curveFactor);
    o.i32(m.subTickCount);
    o.f32(m.subTickInterval);
    o.f32(m.orbitTurn);
    o.vec(m.orbitAxis);
    o.i32(m.trailing);
}

void keyHead(Out& o, const VeskObj3DTimeData& k) {
    o.i32(k.time);
    o.u8(k.loop ? 1 : 0);
    o.u8(k.blend ? 1 : 0);
}

// The key count rules. A key without a value gets a default one and surplus values are dropped, so
// the count written always matches the records. A position key takes 6 bytes of head and 12 of
// value.
template <typename V, typename F>
void track(Out& o, const std::vector<VeskObj3DTimeData>& keys, const std::vector<V>& values, F writeValue) {
    o.i32(static_cast<int>(keys.size()));
    for (size_t i = 0; i < keys.size(); ++i) {
        keyHead(o, keys[i]);
        writeValue(i < values.size() ? values[i] : V());
    }
}

// 75 bytes of fixed fields, then five tracks that each start with their own count, so an object
// without keys takes 75 + 5 * 4 = 95 bytes. The parent is not part of it; buildChart puts that
// into the extension table.
void object(Out& o, const VeskObject3DData& d) {
    o.i32(d.modelIndex);
    o.i32(d.sceneIndex);
    o.u8(d.wireframe ? 1 : 0);
    o.u8(d.beatColouring ? 1 : 0);
    o.u8(d.keepInFinale ? 1 : 0);
    o.vec(d.position);
    o.vec(d.scale);
    o.f32(d.rotation.heading);
    o.f32(d.rotation.pitch);
    o.f32(d.rotation.bank);
    // The base colour is stored as four floats, whereas the colour keys below hold one packed word
    // each.
    o.f32(d.colour.r);
    o.f32(d.colour.g);
    o.f32(d.colour.b);
    o.f32(d.colour.a);
    o.vec(d.spread);
    track(o, d.visibleKeys, d.visibleValues, [&](unsigned char v) { o.u8(v); });
    track(o, d.positionKeys, d.positionValues, [&](const vector3& v) { o.vec(v); });
    track(o, d.scaleKeys, d.scaleValues, [&](const vector3& v) { o.vec(v); });
    track(o, d.rotationKeys, d.rotationValues, [&](const RotateHPB& r) {
        o.f32(r.heading);
        o.f32(r.pitch);
        o.f32(r.bank);
    });
    track(o, d.colourKeys, d.colourValues, [&](const color4f& c) { o.u32(rgba(c)); });
}

}  // namespace

// Returns the file bytes and, when layout is not null, where the sections, the first mark and the
// extension table begin.
std::vector<unsigned char> buildChart(const ChartDesc& s, ChartLayout* layout) {
    Out o;
    ChartLayout where;
    // Room for the ten section offsets, 40 bytes, so section 0 starts at 40.
    for (int i = 0; i < 10; ++i) o.u32(0);
    // Has to be called right before the first byte of a section, since it takes the current
    // position as the start. Section 3, for example, fills bytes 12 to 15 of the table.
    auto section = [&](int index) {
        where.sections[index] = o.pos();
        o.patch32(index * 4, static_cast<unsigned>(o.pos()));
    };

    section(0);
    o.f32(s.scoreReferenceTime);
    o.f32(s.endTime);
    o.f32(s.fogEndTime);
    o.i16(static_cast<int>(s.tempo.size()));
    for (const VeskTempoData& t : s.tempo) {
        o.i32(t.time);
        o.i32(t.bpm);
    }
    for (const std::vector<VeskTimingData>& l : s.lists) timingList(o, l);
    o.longString(s.text1);
    o.longString(s.text2);
    o.longString(s.music1);
    o.longString(s.music2);
    o.f32(s.routeSpeed);
    o.f32(s.routeLookAhead);
    o.u32(s.routeColourA);
    o.u32(s.routeColourB);
    o.u8(s.fogOn ? 1 : 0);
    o.f32(s.fogDensity);
    o.u32(s.fogColour);

    // Holds only part of each style key. Route colour and fog follow in extension blocks 0 and 3,
    // and are left out of the file when s.extension is false.
    section(1);
    o.i32(static_cast<int>(s.styleKeys.size()));
    for (const VeskStyleKeyData& k : s.styleKeys) {
        o.i32(k.time);
        o.f32(k.lookAhead);
    }

    section(2);
    o.i32(static_cast<int>(s.wayPoints.size()));
    for (const VeskWayPointData& w : s.wayPoints) {
        o.i32(w.time);
        o.vec(w.position);
    }

    section(3);
    o.i32(static_cast<int>(s.markStrings.size()));
    for (const std::string& str : s.markStrings) o.shortString(str);
    // The position noted next lies behind this count, at the first byte of the first mark.
    o.i32(static_cast<int>(s.marks.size()));
    where.marks = o.pos();
    for (const VeskMarkData& m : s.marks) mark(o, m);

    section(4);
    o.i32(static_cast<int>(s.cameraKeys.size()));
    for (const VeskCameraKeyData& k : s.cameraKeys) {
        o.i32(k.time);
        o.u8(static_cast<unsigned>(k.interpolation));
        o.u8(static_cast<unsigned>(k.mode));
        o.f32(k.distance);
        o.f32(k.heading);
        o.f32(k.pitch);
        o.vec(k.targetOffset);
        o.u8(k.perspective ? 1 : 0);
        o.vec(k.fixedTarget);  // target before eye on disk
        o.vec(k.fixedEye);
        o.f32(k.roll);
    }

    section(5);
    o.i32(static_cast<int>(s.bgEffects.size()));
    for (const VeskBGEffectData& e : s.bgEffects) {
        o.i32(e.time);
        o.i32(e.second);
        o.i32(e.emissionKind);
        o.i32(e.effectId);
        o.u32(rgba(e.colour));
        o.vec(e.velocity);
        o.f32(e.interval);
        o.f32(e.life);
        o.i32(e.spacing);
    }

    section(6);
    o.i32(static_cast<int>(s.visualizerKeys.size()));
    for (const VeskVisualizerKeyData& k : s.visualizerKeys) {
        o.i32(k.time);
        o.i32(k.kind);
        o.u32(k.colour);
    }

    section(7);
    o.i32(static_cast<int>(s.textures.size()));
    for (const std::string& t : s.textures) o.shortString(t);
    o.i32(static_cast<int>(s.imageKeys.size()));
    for (const VeskImageKeyData& k : s.imageKeys) {
        o.i32(k.time);
        o.i32(k.kind);
        o.i32(k.uvEntry);
        o.i32(k.textureIndex);
        o.u32(rgba(k.colour));
    }

    // The extColours of each key are not written here but in extension block 1.
    section(8);
    o.i32(static_cast<int>(s.colorKeys.size()));
    for (const VeskColorKeyData& k : s.colorKeys) {
        o.i32(k.time);
        for (unsigned c : k.colours) o.u32(c);
        o.u8(static_cast<unsigned>(k.selectorA));
        o.u8(static_cast<unsigned>(k.selectorB));
    }

    section(9);
    o.i32(static_cast<int>(s.models.size()));
    for (const std::string& m : s.models) o.shortString(m);
    o.i32(static_cast<int>(s.scenes.size()));
    for (const std::string& m : s.scenes) o.shortString(m);
    o.i32(static_cast<int>(s.objects.size()));
    for (const VeskObject3DData& d : s.objects) object(o, d);

    // The table follows the last section directly, and none of the ten header offsets points to
    // it; layout reports its position.
    if (s.extension) {
        const int p = o.pos();
        where.extensionTable = p;
        for (int i = 0; i < 4; ++i) o.u32(0);
        // Records per block: blocks 0 and 3 both run over the style keys, block 1 over the colour
        // keys, block 2 over the objects.
        const int own[4] = {static_cast<int>(s.styleKeys.size()), static_cast<int>(s.colorKeys.size()),
                            static_cast<int>(s.objects.size()), static_cast<int>(s.styleKeys.size())};
        for (int block = 0; block < 4; ++block) {
            // Relative to the table, not to the file. With one style key, block 0 starts at 16 and
            // takes 4 + 5 bytes, so block 1 starts at 25.
            o.patch32(p + block * 4, static_cast<unsigned>(o.pos() - p));
            // A count of 0 or more in extCounts replaces the number written but not the number of
            // records, so a description can state a count that differs from its data. A negative
            // one means the real count.
            o.i32(s.extCounts[block] >= 0 ? s.extCounts[block] : own[block]);
            for (int i = 0; i < own[block]; ++i) {
                if (block == 0) {
                    o.u32(s.styleKeys[i].routeColour);
                    o.u8(s.styleKeys[i].routeColourBlend ? 1 : 0);
                } else if (block == 1) {
                    o.u8(s.colorKeys[i].extension ? 1 : 0);
                    for (unsigned c : s.colorKeys[i].extColours) o.u32(c);
                } else if (block == 2) {
                    // Objects beyond the end of parents get -1, stored as FF FF.
                    o.i16(static_cast<size_t>(i) < s.parents.size() ? s.parents[i] : -1);
                } else {
                    const VeskStyleKeyData& k = s.styleKeys[i];
                    o.u8(k.fog ? 1 : 0);
                    o.u32(k.fogColour);
                    o.f32(k.fogDensity);
                    o.u8(k.fogColourBlend ? 1 : 0);
                    o.u8(k.fogDensityBlend ? 1 : 0);
                }
            }
        }
    }
    if (layout) *layout = where;
    return o.b;
}

// No offset table here: the parts follow each other directly, with zeros in the six leading bytes
// and in the word before the mark count. The timing lists and marks have the same form as in a
// chart.
std::vector<unsigned char> buildChartExt(const ChartExtDesc& s) {
    Out o;
    for (int i = 0; i < 6; ++i) o.u8(0);
    for (const std::vector<VeskTimingData>& l : s.lists) timingList(o, l);
    o.i32(0);
    o.i32(static_cast<int>(s.marks.size()));
    for (const VeskMarkData& m : s.marks) mark(o, m);
    return o.b;
}

// Builds a chart with something in each section. Key times are integers in milliseconds, the
// header times floats in seconds. For 16 marks, lastTime is 1000 + 250 * 16 = 5000, the last mark
// lies at 4750, and endTime is 7.0.
ChartDesc sampleChart(int markCount) {
    ChartDesc s;
    const int spacing = 250;
    // A count of 0 or less is treated as 1 here, giving 1250; the loop over the marks then adds
    // none.
    const int lastTime = 1000 + spacing * (markCount > 0 ? markCount : 1);
    s.endTime = static_cast<float>(lastTime + 2000) / 1000.0f;
    s.scoreReferenceTime = static_cast<float>(lastTime) / 1000.0f;
    s.fogEndTime = s.endTime - 1.0f;
    s.tempo = {{0, 120}, {lastTime / 2, 150}};
    s.lists[0] = {{0, 0, 1.0f}};
    s.lists[1] = {{0, 1, 100.0f}, {lastTime / 3, 0, 0.2f}};
    s.lists[2] = {{0, 1, 100.0f}, {lastTime / 3, 3, 0.0f}};
    s.lists[3] = {{0, 0, 0.5f}};
    s.text1 = "sample";
    s.text2 = "chart";
    s.music1 = "bgm_sub";
    s.music2 = "bgm_main";
    s.routeSpeed = 2.0f;
    s.routeLookAhead = 4.0f;
    s.routeColourA = 0x80C0FFFFu;
    s.routeColourB = 0xFF8040FFu;
    s.fogOn = true;
    s.fogDensity = 0.02f;
    s.fogColour = 0x102030FFu;
    // One key every 4 seconds up to the end time. lookAhead cycles through 3, 4, 5, the low colour
    // byte counts the keys and every second key blends, so the key at 4000 has 4, 0xFFFFFF01 and
    // true.
    for (int t = 0; t <= lastTime + 2000; t += 4000) {
        VeskStyleKeyData k;
        k.time = t;
        k.lookAhead = 3.0f + static_cast<float>((t / 4000) % 3);
        k.routeColour = 0xFFFFFF00u | static_cast<unsigned>(t / 4000 % 256);
        k.routeColourBlend = (t / 4000) % 2 == 1;
        k.fog = true;
        k.fogColour = 0x203040FFu;
        k.fogDensity = 0.01f;
        s.styleKeys.push_back(k);
    }
    // Runs one second past endTime, so the route still has a point there. z grows by 2 per point,
    // which keeps neighbouring points apart while x and y repeat.
    for (int t = 0, i = 0; t <= lastTime + 3000; t += 1000, ++i) {
        VeskWayPointData w;
        w.time = t;
        w.position = vector3(static_cast<float>(i % 4) * 0.5f, static_cast<float>(i % 3) * 0.25f,
                             static_cast<float>(i) * 2.0f);
        s.wayPoints.push_back(w);
    }
    s.markStrings = {"note", "effect"};
    // Raw kinds in turn, ad-lib marks among them.
    const int kinds[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // The fields repeat with different periods, so that their combinations vary from mark to mark.
    // Mark 5 is the first with kind 6: it has arrange 1, longLength 0 and three sub-ticks, while
    // mark 21, the next of that kind, has arrange 0.
    for (int i = 0; i < markCount; ++i) {
        VeskMarkData m;
        m.time = 1000 + spacing * i;
        m.kind = kinds[i % 16];
        m.arrange = (i % 37 == 5) ? 1 : 0;
        m.animIndex = i % 40;
        m.display2 = 14;
        m.display3 = 3;
        m.display4 = i % 5;
        m.preEffect = -1;
        m.hitDirectionType = i % 3;
        m.flash = i % 11 == 0;
        m.directionLength = (i % 7 == 0) ? 0.0f : 1.5f;
        // Turns by 45 degrees per mark and starts again after eight: mark 9 gets 405 % 360 = 45.
        m.heading = static_cast<float>(i * 45 % 360);
        m.pitch = 10.0f;
        m.fadeIn = i % 2 == 0;
        m.appearLead = 4.0f;
        m.fadeInStart = 0.5f;
        m.fadeInEnd = 1.0f;
        m.longLength = (m.kind == 6) ? 0.0f : 0.4f;
        m.colour = 0xFFFFFFFFu;
        m.colour2 = 0x808080FFu;
        m.curveCount = 2;
        m.curveFactor = 0.5f;
        m.subTickCount = m.kind == 6 ? 3 : 0;
        m.subTickInterval = 0.125f;
        m.orbitTurn = 30.0f;
        m.orbitAxis = vector3(0.0f, 1.0f, 0.0f);
        // The last field of the record is the index of the mark, so it differs in each one.
        m.trailing = i;
        s.marks.push_back(m);
    }
    // One key every 3 seconds. All seven mode values appear only when lastTime reaches 18000,
    // which takes 68 marks.
    for (int t = 0, i = 0; t <= lastTime; t += 3000, ++i) {
        VeskCameraKeyData k;
        k.time = t;
        k.interpolation = i % 3;
        k.mode = i % 7;
        k.distance = 6.0f;
        k.heading = static_cast<float>(i * 20);
        k.pitch = 25.0f;
        k.targetOffset = vector3(0.0f, 0.5f, 0.0f);
        k.perspective = i % 2 == 0;
        k.fixedEye = vector3(0.0f, 5.0f, -5.0f);
        k.fixedTarget = vector3(0.0f, 0.0f, 10.0f);
        k.roll = static_cast<float>(i % 4) * 5.0f;
        s.cameraKeys.push_back(k);
    }
    VeskBGEffectData e;
    e.time = 2000;
    e.emissionKind = 1;
    e.effectId = 7;
    e.colour = color4f(1.0f, 0.5f, 0.0f, 1.0f);
    e.velocity = vector3(0.0f, 0.1f, 0.0f);
    e.interval = 1.0f;
    e.life = 4.0f;
    e.spacing = 2;
    s.bgEffects.push_back(e);
    s.visualizerKeys = {{0, 1, 0xFF000080u}, {lastTime / 2, 2, 0x00FF00FFu}};
    s.textures = {"sky", "city"};
    VeskImageKeyData img;
    img.time = 0;
    img.kind = 1;
    img.uvEntry = 3;
    img.textureIndex = 1;
    img.colour = color4f(1.0f, 1.0f, 1.0f, 1.0f);
    s.imageKeys.push_back(img);
    for (int i = 0; i < 2; ++i) {
        VeskColorKeyData c;
        // Multiplied before it is divided, so the two keys lie at 0 and at half of lastTime.
        c.time = i * lastTime / 2;
        c.colours[0] = 0x10203000u;
        c.colours[1] = 0x40506000u;
        c.colours[2] = 0x70809000u;
        c.colours[3] = 0xA0B0C000u;
        c.selectorA = i;
        c.selectorB = 1 - i;
        // Only the second key has its extension flag set, though both carry extColours and both
        // are written to block 1.
        c.extension = i == 1;
        for (unsigned& x : c.extColours) x = 0x11223300u;
        s.colorKeys.push_back(c);
    }
    s.models = {"tower"};
    s.scenes = {"tower_spin"};
    // Two objects that share one model. The first uses scene 0, the second has -1 in place of a
    // scene index. No scale keys are set, so that track is written as a count of 0.
    for (int i = 0; i < 2; ++i) {
        VeskObject3DData d;
        d.modelIndex = 0;
        d.sceneIndex = i == 0 ? 0 : -1;
        d.keepInFinale = i == 1;
        d.position = vector3(static_cast<float>(i) * 3.0f, 0.0f, 20.0f);
        d.scale = vector3(1.0f, 1.0f, 1.0f);
        d.colour = color4f(1.0f, 1.0f, 1.0f, 1.0f);
        d.visibleKeys = {{0, false, false}, {lastTime, false, false}};
        d.visibleValues = {1, 0};
        d.positionKeys = {{0, true, false}, {1000, true, true}, {2000, true, true}};
        // The first and last values are equal, so a repeat of the track starts where it ended.
        d.positionValues = {vector3(0, 0, 0), vector3(0, 1, 0), vector3(0, 0, 0)};
        d.rotationKeys = {{0, false, true}};
        d.rotationValues = {RotateHPB(0.0f, 90.0f, 0.0f)};
        d.colourKeys = {{0, false, false}};
        d.colourValues = {color4f(0.5f, 0.5f, 1.0f, 1.0f)};
        s.objects.push_back(d);
    }
    // Without this flag buildChart would leave out the parents below as well as the route colours,
    // the fog and the extColours set above.
    s.extension = true;
    // The second object has the first, index 0, as its parent.
    s.parents = {-1, 0};
    return s;
}

// Derives a second-hand description from the marks of the given chart. Partners are copies, so
// they keep the time of their main mark and stay in its order; a chart with fewer than two marks
// gives none.
ChartExtDesc sampleChartExt(const ChartDesc& chart) {
    ChartExtDesc e;
    e.lists[1] = {{0, 1, 100.0f}};
    e.lists[2] = {{0, 1, 100.0f}};
    e.lists[3] = {{0, 0, 0.5f}};
    // Partners for every fourth main mark from the second: flicks with flicks (they become
    // dual flicks), taps with the rest.
    for (size_t i = 1; i < chart.marks.size(); i += 4) {
        VeskMarkData m = chart.marks[i];
        if (m.kind != 2) m.kind = 1;
        // Copies may carry settings of their old kind: mark 5 of the sample comes with arrange 1
        // and three sub-ticks, and both are cleared.
        m.arrange = 0;
        m.subTickCount = 0;
        e.marks.push_back(m);
    }
    return e;
}

}  // namespace content
}  // namespace vesk
