// Models (.vkmo) and motions (.vksc): their dumps through the library's own
// readers, and `model OUT KIND` / `motion OUT KIND` for the sample content.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/framework/QelModelData.h"
#include "engine/framework/QelModelScene.h"
#include "tools/content/ContentFormat.h"
#include "tools/content/ContentJson.h"
#include "tools/content/formats/model_writers.h"

namespace vesk {
namespace content {
namespace {

// Names are held with a closing zero, while the file has a length byte and no zero. "cube" is held
// as 5 chars and takes 1 + 4 = 5 bytes; an empty name takes the length byte alone.
long long nameBytes(const std::vector<char>& name) {
    return 1 + static_cast<long long>(name.empty() ? 0 : name.size() - 1);
}

// The bytes a file of this content takes, to tell a whole file from one
// with bytes the reader never reached.
long long storedSize(const QelModelData& model) {
    long long n = 4;
    for (int i = 0; i < model.GetMeshCount(); ++i) {
        const QelModelMesh& m = model.GetMesh(i);
        // In order: texture count, point count, three floats a point, eight header floats, layer
        // count, line count, two ints a line, bone count.
        n += 4 + 4 + 12LL * m.GetPointCount() + 32 + 4 + 4 + 8LL * m.GetLineCount() + 4;
        for (const auto& t : m.m_textureNames) n += nameBytes(t);
        for (const auto& l : m.m_layers) {
            // Kind, texture, vertex count and polygon count; each polygon then has its own count
            // and 12 bytes a vertex (point, u, v).
            n += 16;
            for (const QelModelPolygon& p : l->m_polygons)
                n += 4 + 12LL * static_cast<long long>(p.vertices.size());
        }
        for (const QelBoneInfo& b : m.m_bones) {
            // The 12 is the parent, the child count and the weight count; the 48 is four float
            // triples: pivot, position, scale and rotation. A weight is a point index and a float.
            n += nameBytes(b.m_name) + 12 + 48 + 4LL * static_cast<long long>(b.m_children.size()) +
                 8LL * static_cast<long long>(b.m_weights.size());
        }
    }
    return n;
}

// The same sum for buildMotion's layout. The first 20 bytes are the rate, first frame, last frame,
// fourth value and item count.
long long storedSize(const QelModelScene& motion) {
    long long n = 20;
    for (const QelModelSceneItem& item : motion.m_items) {
        // The 8 is the bone index and the envelope count. An envelope has 12 bytes of pre, post
        // and key count, and a key has 36: shape, time, value and six more floats.
        n += nameBytes(item.m_name) + 8;
        for (const QelModelEnvelopeInfo& e : item.m_envelopes)
            n += 12 + 36LL * static_cast<long long>(e.m_keys.size());
    }
    return n;
}

void vec(JsonWriter& out, const char* key, const vector3& v) {
    out.key(key);
    out.beginArray();
    out.value(static_cast<double>(v.x));
    out.value(static_cast<double>(v.y));
    out.value(static_cast<double>(v.z));
    out.endArray();
}

// Takes the reader as a member pointer so that models and motions share one size check. When the
// size is refused the reader never runs and has no refusal to report, which is why both dumps fall
// back to "too large".
template <class T>
bool load(const DumpInput& in, T& data, bool (T::*read)(const unsigned char*, int)) {
    if (in.bytes.size() > 0x7FFFFFFF) return false;
    return (data.*read)(in.bytes.data(), static_cast<int>(in.bytes.size()));
}

// Gives -1 when fewer than four bytes are left. A stored negative stays negative too, so the
// callers' lower bounds reject both cases. The wide result lets them multiply a count without
// overflow.
long long be32At(const std::vector<unsigned char>& b, size_t at) {
    if (at + 4 > b.size()) return -1;
    return static_cast<int32_t>((uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) |
                                (uint32_t{b[at + 2]} << 8) | b[at + 3]);
}

// The head of a first mesh: a few meshes, a few texture names, points that
// fit. Checked before the reader runs so that other files log nothing.
bool modelHead(const std::vector<unsigned char>& b) {
    const long long meshes = be32At(b, 0);
    const long long textures = be32At(b, 4);
    if (meshes < 1 || meshes > 256 || textures < 0 || textures > 256) return false;
    size_t at = 8;
    // Steps over each name by its length byte. With the single name "cube", at goes from 8 to 13,
    // where the point count lies. A name running past the end leaves at beyond the data, and
    // be32At then returns -1.
    for (long long i = 0; i < textures && at < b.size(); ++i) at += 1 + size_t{b[at]};
    const long long points = be32At(b, at);
    // A point takes 12 bytes, so a count that could not fit in the file is refused here.
    return points >= 0 && 12 * points <= static_cast<long long>(b.size());
}

// The motion counterpart of modelHead: a cheap look at the fixed head and the first item before
// the real reader is tried.
bool motionHead(const std::vector<unsigned char>& b) {
    const long long rate = be32At(b, 0);
    const long long items = be32At(b, 16);
    // The smallest item is 9 bytes: an empty name's length byte, the bone index and the envelope
    // count.
    if (rate < 1 || rate > 1000 || items < 1 || 9 * items > static_cast<long long>(b.size())) return false;
    const size_t name = b.size() > 20 ? b[20] : 0;
    // Byte 20 is the first name's length, so its bone index is at 21 + name and the envelope count
    // 4 further on. For "upper" that is offset 30.
    const long long envelopes = be32At(b, 21 + name + 4);
    return envelopes >= 0 && envelopes <= 64;
}

// Scores 4 when name and content agree, 2 for sound content under another name, and 1 for the
// right extension on content that fails, so that dumpModel can still report the refusal.
int detectModel(const DumpInput& in) {
    const bool named = hasExtension(in.name, ".vkmo");
    if (!modelHead(in.bytes)) return named ? 1 : 0;
    QelModelData model;
    // A successful read is not enough: the computed size must equal the file size, so trailing
    // bytes keep a file from counting as whole.
    const bool whole = load(in, model, &QelModelData::LoadModelData) &&
                       storedSize(model) == static_cast<long long>(in.bytes.size());
    if (whole && model.GetMeshCount() > 0) return named ? 4 : 2;
    return named ? 1 : 0;
}

// Reads the file afresh and skips modelHead, so a broken file gets the reader's own reason.
// Nothing is written to out until the read has succeeded.
bool dumpModel(const DumpInput& in, JsonWriter& out, std::string& reason) {
    QelModelData model;
    if (!load(in, model, &QelModelData::LoadModelData)) {
        reason = std::string("model refused: ") + (model.GetRefusal() ? model.GetRefusal() : "too large");
        return false;
    }
    out.beginObject();
    // Computed from the loaded content, not counted while reading. A value below the file size
    // means that bytes follow the model.
    out.field("bytesRead", static_cast<int64_t>(storedSize(model)));
    out.key("meshes");
    out.beginArray();
    for (int i = 0; i < model.GetMeshCount(); ++i) {
        const QelModelMesh& m = model.GetMesh(i);
        out.beginObject();
        out.key("textures");
        out.beginArray();
        for (const auto& t : m.m_textureNames) out.value(t.data());
        out.endArray();
        out.field("points", m.GetPointCount());
        out.key("extents");
        out.beginArray();
        // Two of the eight header floats are shown; the sample meshes put their reach from the
        // origin in these two slots, 0.87 for the cube.
        out.value(static_cast<double>(m.m_header[3]));
        out.value(static_cast<double>(m.m_header[7]));
        out.endArray();
        out.key("layers");
        out.beginArray();
        for (const auto& l : m.m_layers) {
            out.beginObject();
            out.field("kind", l->m_kind);
            out.field("texture", l->m_textureIndex);
            out.field("vertexCount", l->m_vertexCount);
            out.key("polygons");
            out.beginArray();
            // Each polygon is reduced to its number of vertices; a cube face shows as 4.
            for (const QelModelPolygon& p : l->m_polygons) out.value(static_cast<int>(p.vertices.size()));
            out.endArray();
            out.endObject();
        }
        out.endArray();
        out.field("lines", m.GetLineCount());
        out.key("bones");
        out.beginArray();
        for (const QelBoneInfo& b : m.m_bones) {
            out.beginObject();
            out.field("name", b.m_name.data());
            out.field("parent", b.m_parent);
            out.key("children");
            out.beginArray();
            for (int c : b.m_children) out.value(c);
            out.endArray();
            out.field("weights", static_cast<int>(b.m_weights.size()));
            vec(out, "position", b.m_transform.translate);
            vec(out, "scale", b.m_transform.scale);
            // As the file stores it: the reader keeps the pitch negated.
            vec(out, "rotation",
                vector3(b.m_transform.rotate.heading, -b.m_transform.rotate.pitch,
                        b.m_transform.rotate.bank));
            out.endObject();
        }
        out.endArray();
        out.key("roots");
        out.beginArray();
        // Roots have no share in storedSize: they are not stored in the file but come from the
        // reader.
        for (int r : m.m_roots) out.value(r);
        out.endArray();
        out.endObject();
    }
    out.endArray();
    out.endObject();
    return true;
}

// Uses the same scores as detectModel, with the size test against the motion layout.
int detectMotion(const DumpInput& in) {
    const bool named = hasExtension(in.name, ".vksc");
    if (!motionHead(in.bytes)) return named ? 1 : 0;
    QelModelScene motion;
    const bool whole = load(in, motion, &QelModelScene::LoadSceneData) &&
                       storedSize(motion) == static_cast<long long>(in.bytes.size());
    if (whole && motion.GetItemCount() > 0 && motion.m_frameRate > 0 && motion.m_frameRate <= 1000) {
        return named ? 4 : 2;
    }
    return named ? 1 : 0;
}

// Follows the pattern of dumpModel: load first, report the refusal if there is one, and only then
// begin the object.
bool dumpMotion(const DumpInput& in, JsonWriter& out, std::string& reason) {
    QelModelScene motion;
    if (!load(in, motion, &QelModelScene::LoadSceneData)) {
        reason = std::string("motion refused: ") + (motion.GetRefusal() ? motion.GetRefusal() : "too large");
        return false;
    }
    out.beginObject();
    out.field("bytesRead", static_cast<int64_t>(storedSize(motion)));
    out.field("frameRate", motion.m_frameRate);
    out.field("firstFrame", motion.m_firstFrame);
    out.field("lastFrame", motion.m_lastFrame);
    out.field("fourthValue", motion.m_fourthValue);
    out.key("items");
    out.beginArray();
    for (const QelModelSceneItem& item : motion.m_items) {
        out.beginObject();
        out.field("name", item.m_name.data());
        out.field("bone", item.m_boneIndex);
        out.key("envelopes");
        out.beginArray();
        for (const QelModelEnvelopeInfo& e : item.m_envelopes) {
            out.beginObject();
            out.field("pre", e.m_pre);
            out.field("post", e.m_post);
            out.key("keys");
            out.beginArray();
            // A key becomes the triple [shape, time, value]; its six further floats are left out
            // of the dump.
            for (const QelModelEnvelopeKey& k : e.m_keys) {
                out.beginArray();
                out.value(k.shape);
                out.value(static_cast<double>(k.time));
                out.value(static_cast<double>(k.value));
                out.endArray();
            }
            out.endArray();
            out.endObject();
        }
        out.endArray();
        out.endObject();
    }
    out.endArray();
    out.endObject();
    return true;
}

int runModel(int argc, char** argv) {
    // A wrong argument count leaves kind empty, so it ends in the same usage message as an unknown
    // kind.
    const std::string kind = argc == 3 ? argv[2] : "";
    std::vector<ModelMeshDesc> meshes;
    if (kind == "cube") meshes = {cubeMesh()};
    if (kind == "arm") meshes = {armMesh()};
    // Sixteen segments make 32 points and 16 quadrangles.
    if (kind == "ring") meshes = {ringMesh(16)};
    if (meshes.empty()) {
        std::fprintf(stderr, "usage: vesk-content model OUT cube|arm|ring\n");
        return 2;
    }
    const std::vector<uint8_t> bytes = buildModel(meshes);
    return writeOutputFile(argv[1], bytes.data(), bytes.size());
}

int runMotion(int argc, char** argv) {
    const std::string kind = argc == 3 ? argv[2] : "";
    if (kind != "wave" && kind != "spin") {
        std::fprintf(stderr, "usage: vesk-content motion OUT wave|spin\n");
        return 2;
    }
    // The check above leaves just two kinds, so anything other than "wave" is "spin" here.
    const std::vector<uint8_t> bytes = buildMotion(kind == "wave" ? armWaveMotion() : ringSpinMotion());
    return writeOutputFile(argv[1], bytes.data(), bytes.size());
}

ContentFormat makeModelFormat() {
    ContentFormat f;
    f.name = "model";
    f.summary = "model (.vkmo): meshes, layers, lines and bones";
    f.detect = detectModel;
    f.dump = dumpModel;
    f.commands.push_back({"model", "model OUT cube|arm|ring      a sample model", runModel});
    return f;
}

ContentFormat makeMotionFormat() {
    ContentFormat f;
    f.name = "motion";
    f.summary = "motion (.vksc): frame range and the envelopes of each bone";
    f.detect = detectMotion;
    f.dump = dumpMotion;
    f.commands.push_back(
        {"motion", "motion OUT wave|spin         a sample motion (arm wave, ring spin)", runMotion});
    return f;
}

// As in the other format sources, the initializers do the registering; within this file the model
// comes before the motion.
const bool kModel = registerFormat(makeModelFormat());
const bool kMotion = registerFormat(makeMotionFormat());

}  // namespace
}  // namespace content
}  // namespace vesk
