// Charts and second-hand files: the dump through VeskGameData.
#include "tools/content/formats/ChartFormat.h"

#include <fstream>
#include <iterator>

#include "game/VeskGameData.h"
#include "tools/content/ContentFormat.h"
#include "tools/content/ContentJson.h"

namespace vesk {
namespace content {

namespace {

// Writes the vector as an array of three numbers, x, y, z, under the given key; the caller must
// have an object open.
void vec(JsonWriter& out, const char* name, const vector3& v) {
    out.key(name);
    out.beginArray();
    out.value(static_cast<double>(v.x));
    out.value(static_cast<double>(v.y));
    out.value(static_cast<double>(v.z));
    out.endArray();
}

void num(JsonWriter& out, const char* name, float v) {
    out.field(name, static_cast<double>(v));
}

// A colour becomes one packed number. The unsigned cast keeps it positive when the top bit is set:
// 0xFF8040FF is passed on as 4286595327.
void colour(JsonWriter& out, const char* name, const color4f& c) {
    out.field(name, static_cast<unsigned>(c.ToRGBA()));
}

// Writes one object with four named arrays. A name belongs to the list of the same index, so
// kNames must keep the order of set.lists; an empty list still gives its key with an empty array.
void timingLists(JsonWriter& out, const VeskMarkSet& set) {
    static const char* const kNames[4] = {"listA", "early", "late", "extra"};
    out.key("timingLists");
    out.beginObject();
    for (int l = 0; l < 4; ++l) {
        out.key(kNames[l]);
        out.beginArray();
        for (const VeskTimingData& d : set.lists[l].data) {
            out.beginObject();
            out.field("time", d.time);
            out.field("type", d.type);
            num(out, "value", d.value);
            out.endObject();
        }
        out.endArray();
    }
    out.endObject();
}

// The part of a mark that its file record stores, written for main and second-hand marks alike.
// The caller opens and closes the object, so that marks can add further keys to it.
void markFields(JsonWriter& out, const VeskMarkData& m) {
    out.field("time", m.time);
    out.field("kind", m.kind);
    out.field("arrange", m.arrange);
    out.field("animIndex", m.animIndex);
    out.field("colour", m.colour);
    num(out, "directionLength", m.directionLength);
    num(out, "longLength", m.longLength);
    out.field("subTickCount", m.subTickCount);
    num(out, "subTickInterval", m.subTickInterval);
}

// Values that the mark record of a chart file does not hold; they exist only once the reader has
// worked them out. dumpChartExt never runs that step and therefore asks marks to leave them out.
void windowFields(JsonWriter& out, const VeskMarkData& m) {
    num(out, "beat", m.beat);
    num(out, "candidateStart", m.candidateStart);
    num(out, "earlyBound", m.earlyBound);
    num(out, "lateBound", m.lateBound);
    num(out, "longEndTime", m.longEndTime);
    num(out, "extraEnd", m.extraEnd);
    num(out, "extendedExtraEnd", m.extendedExtraEnd);
    num(out, "judgeEnd", m.judgeEnd);
    num(out, "appearTime", m.appearTime);
    num(out, "disappearTime", m.disappearTime);
    out.field("timeFrame", m.timeFrame);
    out.field("middleFrame", m.middleFrame);
    out.field("appearFrame", m.appearFrame);
    out.field("disappearFrame", m.disappearFrame);
    vec(out, "routePosition", m.routePosition);
    vec(out, "endPosition", m.endPosition);
    out.field("splitCount", m.splitCount());
}

// Writes a set as an array of objects, with extras chosen by the arguments: mic adds the kind,
// animation and colour of the same mark as loaded for the microphone, other adds the partner, and
// windows adds the derived values. A null mic or other leaves those keys out.
void marks(JsonWriter& out, const char* name, const VeskMarkSet& set, const VeskMarkSet* mic,
           const VeskMarkSet* other, bool windows) {
    out.key(name);
    out.beginArray();
    for (int i = 0; i < set.count(); ++i) {
        const VeskMarkData& m = set.marks[i];
        out.beginObject();
        markFields(out, m);
        // The two sets are matched by index alone. The bound covers a mic set with fewer marks,
        // whose missing entries simply give no mic keys.
        if (mic && i < mic->count()) {
            out.field("micKind", mic->marks[i].kind);
            out.field("micAnimIndex", mic->marks[i].animIndex);
            out.field("micColour", mic->marks[i].colour);
        }
        if (windows) windowFields(out, m);
        // m.paired points into the marks of the other set, so subtracting its first element gives
        // an index: a pointer to the third mark prints 2. The subtraction is valid only if other
        // is the very set the pointer leads into. No key means that pairing was not asked for,
        // null that this mark has no partner.
        if (other) {
            out.key("paired");
            if (m.paired)
                out.value(static_cast<int>(m.paired - other->marks.data()));
            else
                out.null();
        }
        out.endObject();
    }
    out.endArray();
}

// A key track: the keys with their values, written by value(out, index).
template <typename F>
void keyTrack(JsonWriter& out, const char* name, const std::vector<VeskObj3DTimeData>& keys, F value) {
    out.key(name);
    out.beginArray();
    for (size_t i = 0; i < keys.size(); ++i) {
        out.beginObject();
        out.field("time", keys[i].time);
        out.field("loop", keys[i].loop);
        out.field("blend", keys[i].blend);
        // Called while the object of the key is open, so the callback has to write a key together
        // with its value.
        value(i);
        out.endObject();
    }
    out.endArray();
}

// Adds its keys to the object the caller has open and opens none of its own. Textures, models and
// scenes are written as plain name lists in loaded order, because image keys and objects refer to
// them by index.
void background(JsonWriter& out, const VeskGameData& c) {
    out.key("bgEffects");
    out.beginArray();
    for (const VeskBGEffectData& e : c.m_bgEffects) {
        out.beginObject();
        out.field("time", e.time);
        out.field("emissionKind", e.emissionKind);
        out.field("effectId", e.effectId);
        colour(out, "colour", e.colour);
        vec(out, "velocity", e.velocity);
        num(out, "interval", e.interval);
        num(out, "life", e.life);
        out.field("spacing", e.spacing);
        out.endObject();
    }
    out.endArray();
    out.key("visualizerKeys");
    out.beginArray();
    for (const VeskVisualizerKeyData& k : c.m_visualizerKeys) {
        out.beginObject();
        out.field("time", k.time);
        out.field("kind", k.kind);
        out.field("colour", k.colour);
        out.endObject();
    }
    out.endArray();
    out.key("textures");
    out.beginArray();
    for (const VeskBGTextureData& t : c.m_textures) out.value(t.name);
    out.endArray();
    out.key("imageKeys");
    out.beginArray();
    for (const VeskImageKeyData& k : c.m_imageKeys) {
        out.beginObject();
        out.field("time", k.time);
        out.field("kind", k.kind);
        out.field("uvEntry", k.uvEntry);
        out.field("textureIndex", k.textureIndex);
        colour(out, "colour", k.colour);
        out.endObject();
    }
    out.endArray();
    out.key("colorKeys");
    out.beginArray();
    for (const VeskColorKeyData& k : c.m_colorKeys) {
        out.beginObject();
        out.field("time", k.time);
        out.key("colours");
        out.beginArray();
        // Copied as the packed numbers they are held as, while the effect and image colours above
        // are color4f and go through colour.
        for (unsigned x : k.colours) out.value(x);
        out.endArray();
        out.field("selectorA", k.selectorA);
        out.field("selectorB", k.selectorB);
        out.field("extension", k.extension);
        out.key("extColours");
        out.beginArray();
        for (unsigned x : k.extColours) out.value(x);
        out.endArray();
        out.endObject();
    }
    out.endArray();
    out.key("models");
    out.beginArray();
    for (const VeskModelFileData& m : c.m_models) out.value(m.name);
    out.endArray();
    out.key("scenes");
    out.beginArray();
    for (const VeskSceneFileData& m : c.m_scenes) out.value(m.name);
    out.endArray();
    out.key("objects");
    out.beginArray();
    for (const VeskObject3DData& o : c.m_objects) {
        out.beginObject();
        out.field("modelIndex", o.modelIndex);
        out.field("sceneIndex", o.sceneIndex);
        out.field("wireframe", o.wireframe);
        out.field("beatColouring", o.beatColouring);
        out.field("keepInFinale", o.keepInFinale);
        vec(out, "position", o.position);
        vec(out, "scale", o.scale);
        vec(out, "spread", o.spread);
        // The parent is held as a pointer into m_objects and is printed as an index into this same
        // array, null for an object without one.
        out.key("parent");
        if (o.parent)
            out.value(static_cast<int>(o.parent - c.m_objects.data()));
        else
            out.null();
        // Here and in the tracks below, the values sit in a vector parallel to the keys and are
        // read by key index without a bounds check, so each must be at least as long as its keys.
        keyTrack(out, "visibleKeys", o.visibleKeys,
                 [&](size_t i) { out.field("visible", o.visibleValues[i] != 0); });
        keyTrack(out, "positionKeys", o.positionKeys,
                 [&](size_t i) { vec(out, "value", o.positionValues[i]); });
        keyTrack(out, "scaleKeys", o.scaleKeys, [&](size_t i) { vec(out, "value", o.scaleValues[i]); });
        // The three angles go out as one array in the order heading, pitch, bank.
        keyTrack(out, "rotationKeys", o.rotationKeys, [&](size_t i) {
            const RotateHPB& r = o.rotationValues[i];
            vec(out, "value", vector3(r.heading, r.pitch, r.bank));
        });
        keyTrack(out, "colourKeys", o.colourKeys, [&](size_t i) { colour(out, "value", o.colourValues[i]); });
        out.endObject();
    }
    out.endArray();
}

// Looks for the second-hand file next to the chart. For "song.dat" the last 4 characters are cut
// and "_ext.dat" is added, giving "song_ext.dat". False stands for no such file, which the caller
// treats as a chart without a second hand and not as an error.
bool readSibling(const DumpInput& in, std::vector<unsigned char>& bytes) {
    if (!hasExtension(in.name, ".dat")) return false;
    const std::string path = in.directory + "/" + in.name.substr(0, in.name.size() - 4) + "_ext.dat";
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return true;
}

// The loaders take the size as an int, so this has to run before the size is cast.
bool tooLarge(const DumpInput& in, std::string& reason) {
    if (in.bytes.size() <= 0x7FFFFFFF) return false;
    reason = "chart refused: larger than 2 GB";
    return true;
}

}  // namespace

// Loads the chart, its background data and the microphone view from the same bytes, then the
// sibling file if there is one, lets the reader derive its values, and only then writes. Every
// refusal comes before the first write, so on false the JSON writer is as it was and reason is
// set.
bool dumpChart(const DumpInput& in, JsonWriter& out, std::string& reason) {
    if (tooLarge(in, reason)) return false;
    const int size = static_cast<int>(in.bytes.size());
    VeskGameData chart;
    VeskGameData mic;
    // The microphone marks need an object of their own, since the last argument of LoadGameData
    // differs. When mic is the one that fails, chart may hold no reason, hence the fallback text.
    if (!chart.LoadGameData(in.bytes.data(), size, false) || !chart.LoadBGData(in.bytes.data(), size) ||
        !mic.LoadGameData(in.bytes.data(), size, true)) {
        reason =
            std::string("chart refused: ") + (chart.refusalReason() ? chart.refusalReason() : "unreadable");
        return false;
    }
    std::vector<unsigned char> ext;
    // Kept because it decides three later things: how the timing data is built, whether main marks
    // get a "paired" key, and whether "secondHand" is an object or null.
    const bool hasExt = readSibling(in, ext);
    if (hasExt && !chart.LoadExtData(ext.data(), static_cast<int>(ext.size()))) {
        reason = std::string("chart refused: ") + chart.refusalReason();
        return false;
    }
    // Runs once both files are loaded, since the second-hand marks take part in the result.
    chart.BuildTimingData(false, hasExt);
    if (!chart.Build(nullptr)) {
        reason = std::string("chart refused: ") + chart.refusalReason();
        return false;
    }
    // Nothing can fail from here on, so each container opened below is also closed.
    out.beginObject();
    out.key("header");
    out.beginObject();
    num(out, "scoreReferenceTime", chart.m_scoreReferenceTime);
    num(out, "endTime", chart.m_endTime);
    num(out, "fogEndTime", chart.m_fogEndTime);
    out.field("text1", chart.m_text1);
    out.field("text2", chart.m_text2);
    out.field("music1", chart.m_music1);
    out.field("music2", chart.m_music2);
    num(out, "routeSpeed", chart.m_routeSpeed);
    out.field("routeLookAhead", chart.m_routeLookAhead);
    out.field("routeColourA", chart.m_routeColourA);
    out.field("routeColourB", chart.m_routeColourB);
    out.field("fogOn", chart.m_fogOn);
    num(out, "fogDensity", chart.m_fogDensity);
    out.field("fogColour", chart.m_fogColour);
    out.endObject();
    out.key("tempo");
    out.beginArray();
    for (const VeskTempoData& t : chart.m_tempo) {
        out.beginObject();
        out.field("time", t.time);
        out.field("bpm", t.bpm);
        out.endObject();
    }
    out.endArray();
    timingLists(out, chart.m_main);
    out.key("styleKeys");
    out.beginArray();
    // In the file, only time and lookAhead lie in the style section; route colour and fog come
    // from the extension table, as buildChart lays them out.
    for (const VeskStyleKeyData& k : chart.m_styleKeys) {
        out.beginObject();
        out.field("time", k.time);
        num(out, "lookAhead", k.lookAhead);
        out.field("routeColour", k.routeColour);
        out.field("routeColourBlend", k.routeColourBlend);
        out.field("fog", k.fog);
        out.field("fogColour", k.fogColour);
        num(out, "fogDensity", k.fogDensity);
        out.field("fogColourBlend", k.fogColourBlend);
        out.field("fogDensityBlend", k.fogDensityBlend);
        out.endObject();
    }
    out.endArray();
    // The total length and the segment lengths below are not stored with the way points, which
    // hold just time and position; the reader derives them.
    num(out, "totalRouteLength", chart.m_totalRouteLength);
    out.key("wayPoints");
    out.beginArray();
    for (const VeskWayPointData& w : chart.m_wayPoints) {
        out.beginObject();
        out.field("time", w.time);
        vec(out, "position", w.position);
        num(out, "segmentLength", w.segmentLength);
        out.endObject();
    }
    out.endArray();
    // The main marks are paired against m_second and the second-hand marks further down against
    // m_main, so each index leads into the other array.
    marks(out, "marks", chart.m_main, &mic.m_main, hasExt ? &chart.m_second : nullptr, true);
    // The key is present in any case, with null for a chart that has no sibling file.
    out.key("secondHand");
    if (hasExt) {
        out.beginObject();
        timingLists(out, chart.m_second);
        marks(out, "marks", chart.m_second, nullptr, &chart.m_main, true);
        out.endObject();
    } else {
        out.null();
    }
    out.key("cameraKeys");
    out.beginArray();
    for (const VeskCameraKeyData& k : chart.m_cameraKeys) {
        out.beginObject();
        out.field("time", k.time);
        out.field("interpolation", k.interpolation);
        out.field("mode", k.mode);
        num(out, "distance", k.distance);
        num(out, "heading", k.heading);
        num(out, "pitch", k.pitch);
        vec(out, "targetOffset", k.targetOffset);
        out.field("perspective", k.perspective);
        // Eye before target here, the reverse of the order on disk; the keys carry the meaning.
        vec(out, "fixedEye", k.fixedEye);
        vec(out, "fixedTarget", k.fixedTarget);
        num(out, "roll", k.roll);
        out.endObject();
    }
    out.endArray();
    background(out, chart);
    out.endObject();
    return true;
}

// Reads a second-hand file by itself, without the build steps of dumpChart. Its marks therefore
// carry neither derived values nor a "paired" key.
bool dumpChartExt(const DumpInput& in, JsonWriter& out, std::string& reason) {
    if (tooLarge(in, reason)) return false;
    // The second-hand set read on its own: no main marks to pair with.
    VeskGameData chart;
    if (!chart.LoadExtData(in.bytes.data(), static_cast<int>(in.bytes.size()))) {
        reason = std::string("second-hand chart refused: ") +
                 (chart.refusalReason() ? chart.refusalReason() : "unreadable");
        return false;
    }
    out.beginObject();
    timingLists(out, chart.m_second);
    marks(out, "marks", chart.m_second, nullptr, nullptr, false);
    out.endObject();
    return true;
}

namespace {

// The descriptor ties the name "chart" to dumpChart; summary is the text that describes it.
ContentFormat makeChart() {
    ContentFormat f;
    f.name = "chart";
    f.summary = "chart (<chart>.dat, with <chart>_ext.dat beside it): header, marks and windows, tracks";
    f.dump = dumpChart;
    return f;
}

ContentFormat makeChartExt() {
    ContentFormat f;
    f.name = "chart-ext";
    f.summary = "second-hand chart (<chart>_ext.dat): timing lists and marks";
    f.dump = dumpChartExt;
    return f;
}

// Registration happens as a side effect of initialising this constant, before anything calls it by
// hand. The && runs left to right, so "chart-ext" is registered only after "chart" was accepted.
const bool kRegistered = registerFormat(makeChart()) && registerFormat(makeChartExt());

}  // namespace
}  // namespace content
}  // namespace vesk
