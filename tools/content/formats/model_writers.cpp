/*
 * Turns descriptions of models and motions into big-endian bytes, and builds the descriptions of
 * the sample content. Both builders walk their description from the outside in and append to a
 * single BigEndian buffer, with each list's count written just before its elements. The sample
 * functions only fill in descriptions and write no bytes, so a mesh or motion can be altered
 * before it is built. A motion refers to bones by index and name, so each sample motion has to
 * match the bones of its mesh. The storedSize functions in model_formats.cpp repeat this layout as
 * sums and must change along with it.
 */
#include "tools/content/formats/model_writers.h"

#include <cmath>
#include <cstring>

namespace vesk {
namespace content {
namespace {

class BigEndian {
  public:
    // Shifts an unsigned copy so that negative values give plain two's complement bytes: -1
    // becomes four 0xFF.
    void i32(int v) {
        const uint32_t u = static_cast<uint32_t>(v);
        for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(u >> s));
    }
    // Copies the bit pattern instead of converting the number, so 1.0f is written as 3F 80 00 00.
    void f32(float v) {
        int32_t bits = 0;
        std::memcpy(&bits, &v, 4);
        i32(bits);
    }
    // The length has one byte, so a longer text is cut to 255 bytes; length and content then still
    // agree.
    void str8(const std::string& s) {
        const size_t n = s.size() < 255 ? s.size() : 255;
        out.push_back(static_cast<uint8_t>(n));
        out.insert(out.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
    }
    template <size_t N>
    void floats(const std::array<float, N>& a) {
        for (float f : a) f32(f);
    }
    std::vector<uint8_t> out;
};

// Vertices a layer yields once drawn. In kind 0 a triangle gives 3 and a quadrangle 6, as two
// triangles, while other sizes give none; the cube's six faces make 36. In other kinds each listed
// vertex counts once.
int yieldOf(const ModelLayerDesc& layer) {
    int n = 0;
    for (const auto& p : layer.polygons) {
        if (layer.kind == 0) {
            n += p.size() == 3 ? 3 : p.size() == 4 ? 6 : 0;
        } else {
            n += static_cast<int>(p.size());
        }
    }
    return n;
}

constexpr float kPi = 3.14159265f;

}  // namespace

// Indices of points, textures and bones are written as given without a check, so the description
// has to be consistent in itself.
std::vector<uint8_t> buildModel(const std::vector<ModelMeshDesc>& meshes) {
    BigEndian w;
    w.i32(static_cast<int>(meshes.size()));
    for (const ModelMeshDesc& m : meshes) {
        w.i32(static_cast<int>(m.textures.size()));
        for (const std::string& t : m.textures) w.str8(t);
        w.i32(static_cast<int>(m.points.size()));
        for (const auto& p : m.points) w.floats(p);
        w.floats(m.header);
        w.i32(static_cast<int>(m.layers.size()));
        for (const ModelLayerDesc& l : m.layers) {
            w.i32(l.kind);
            w.i32(l.texture);
            // Only -1 asks for the computed count; any other value, 0 included, goes out even if
            // it disagrees with the polygons.
            w.i32(l.vertexCount != -1 ? l.vertexCount : yieldOf(l));
            w.i32(static_cast<int>(l.polygons.size()));
            for (const auto& polygon : l.polygons) {
                w.i32(static_cast<int>(polygon.size()));
                for (const ModelVertexDesc& v : polygon) {
                    w.i32(v.point);
                    w.f32(v.u);
                    w.f32(v.v);
                }
            }
        }
        w.i32(static_cast<int>(m.lines.size()));
        for (const auto& line : m.lines) {
            w.i32(line[0]);
            w.i32(line[1]);
        }
        w.i32(static_cast<int>(m.bones.size()));
        for (const ModelBoneDesc& b : m.bones) {
            w.str8(b.name);
            w.i32(b.parent);
            w.i32(static_cast<int>(b.children.size()));
            for (int c : b.children) w.i32(c);
            w.i32(static_cast<int>(b.weights.size()));
            for (const auto& weight : b.weights) {
                w.i32(weight.first);
                w.f32(weight.second);
            }
            // These four triples have no count or tag, so their order alone tells them apart.
            w.floats(b.pivot);
            w.floats(b.position);
            w.floats(b.scale);
            w.floats(b.rotation);
        }
    }
    return w.out;
}

// Key times are written as floats beside the integer frame range; nothing here converts between
// them or checks that they agree.
std::vector<uint8_t> buildMotion(const MotionDesc& motion) {
    BigEndian w;
    w.i32(motion.frameRate);
    w.i32(motion.firstFrame);
    w.i32(motion.lastFrame);
    w.i32(motion.fourthValue);
    w.i32(static_cast<int>(motion.items.size()));
    for (const MotionItemDesc& item : motion.items) {
        w.str8(item.name);
        w.i32(item.bone);
        w.i32(static_cast<int>(item.envelopes.size()));
        for (const MotionEnvelopeDesc& e : item.envelopes) {
            w.i32(e.pre);
            w.i32(e.post);
            w.i32(static_cast<int>(e.keys.size()));
            for (const MotionKeyDesc& k : e.keys) {
                w.i32(k.shape);
                w.f32(k.time);
                w.f32(k.value);
                w.floats(k.p);
            }
        }
    }
    return w.out;
}

std::vector<MotionEnvelopeDesc> restEnvelopes() {
    std::vector<MotionEnvelopeDesc> e(9);
    // Channels 0 to 2 are position, 3 to 5 heading, pitch and bank, and 6 to 8 scale, which is why
    // the last three rest at 1. The samples below rely on these indices.
    for (int i = 0; i < 9; ++i) e[static_cast<size_t>(i)].keys.push_back({3, 0.0f, i >= 6 ? 1.0f : 0.0f, {}});
    return e;
}

ModelMeshDesc cubeMesh() {
    ModelMeshDesc m;
    m.textures = {"cube"};
    for (int i = 0; i < 8; ++i) {
        // The bits of i choose the sides of x, y and z: corner 5 (binary 101) is (0.5, -0.5, 0.5).
        m.points.push_back({i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f});
    }
    // Half the cube's diagonal is about 0.866, rounded up here.
    m.header = {0, 0, 0, 0.87f, 0, 0, 0, 0.87f};
    // Corners follow the rim of each face, so neighbours differ in one bit; listing 0, 1, 2, 3
    // would cross the face instead.
    static const int kFaces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                     {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    ModelLayerDesc faces;
    faces.texture = 0;
    for (const auto& f : kFaces) {
        faces.polygons.push_back({{f[0], 0, 0}, {f[1], 1, 0}, {f[2], 1, 1}, {f[3], 0, 1}});
    }
    m.layers.push_back(faces);
    for (int a = 0; a < 8; ++a) {
        for (int bit = 1; bit < 8; bit <<= 1) {
            // An edge joins corners that differ in one bit. Taking it only from the end where the
            // bit is clear gives each edge once: 8 * 3 / 2 = 12.
            if (!(a & bit)) m.lines.push_back({a, a | bit});
        }
    }
    return m;
}

ModelMeshDesc armMesh() {
    ModelMeshDesc m;
    // Pair i is point 2i below and 2i + 1 above the axis; the polygons, lines and weights below
    // use this numbering.
    for (int i = 0; i < 3; ++i) {
        m.points.push_back({static_cast<float>(i), -0.1f, 0.0f});
        m.points.push_back({static_cast<float>(i), 0.1f, 0.0f});
    }
    m.header = {0, 0, 0, 2.0f, 0, 0, 0, 2.0f};
    ModelLayerDesc strip;
    strip.polygons.push_back({{0}, {2}, {3}, {1}});
    strip.polygons.push_back({{2}, {4}, {5}, {3}});
    m.layers.push_back(strip);
    m.lines = {{0, 2}, {2, 4}, {1, 3}, {3, 5}};
    ModelBoneDesc upper;
    upper.name = "upper";
    // The link is stored from both ends: this child list and lower.parent have to agree.
    upper.children = {1};
    // The middle points 2 and 3 get 0.5 here and 0.5 from the lower bone, so each point's weights
    // add up to 1.
    upper.weights = {{0, 1.0f}, {1, 1.0f}, {2, 0.5f}, {3, 0.5f}};
    ModelBoneDesc lower;
    lower.name = "lower";
    lower.parent = 0;
    lower.position = {1.0f, 0.0f, 0.0f};
    lower.weights = {{2, 0.5f}, {3, 0.5f}, {4, 1.0f}, {5, 1.0f}};
    m.bones = {upper, lower};
    return m;
}

ModelMeshDesc ringMesh(int segments) {
    ModelMeshDesc m;
    ModelLayerDesc ring;
    ModelBoneDesc bone;
    bone.name = "ring";
    for (int i = 0; i < segments; ++i) {
        const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
        m.points.push_back({0.5f * std::cos(a), 0.5f * std::sin(a), 0.0f});
        m.points.push_back({std::cos(a), std::sin(a), 0.0f});
        // Wraps round to close the ring: with 16 segments the last one joins points 30 and 31 to 0
        // and 1.
        const int j = (i + 1) % segments;
        ring.polygons.push_back({{2 * i}, {2 * j}, {2 * j + 1}, {2 * i + 1}});
        bone.weights.push_back({2 * i, 1.0f});
        bone.weights.push_back({2 * i + 1, 1.0f});
    }
    m.header = {0, 0, 0, 1.0f, 0, 0, 0, 1.0f};
    m.layers.push_back(ring);
    m.bones.push_back(bone);
    return m;
}

MotionDesc armWaveMotion() {
    MotionDesc s;
    s.frameRate = 30;
    s.lastFrame = 60;
    MotionItemDesc upper{"upper", 0, restEnvelopes()};
    MotionItemDesc lower{"lower", 1, restEnvelopes()};
    // restEnvelopes has 0 here, while armMesh places this bone at x = 1.
    lower.envelopes[0].keys[0].value = 1.0f;  // the rest position along the arm
    // Channel 5 is bank. Key times are in seconds, so the last key at 2.0 matches frame 60 at 30
    // frames a second.
    lower.envelopes[5].keys = {{3, 0.0f, 0.0f, {}}, {3, 1.0f, kPi / 2, {}}, {3, 2.0f, 0.0f, {}}};
    s.items = {upper, lower};
    return s;
}

MotionDesc ringSpinMotion() {
    MotionDesc s;
    s.frameRate = 30;
    s.lastFrame = 30;
    MotionItemDesc item{"ring", 0, restEnvelopes()};
    // The last key is a full turn from the first, so the ring ends in the pose it began with.
    item.envelopes[5].keys = {{3, 0.0f, 0.0f, {}}, {3, 1.0f, 2.0f * kPi, {}}};
    item.envelopes[5].post = 2;
    s.items = {item};
    return s;
}

ModelMeshDesc crystalMesh() {
    ModelMeshDesc m;
    // Opposite points sit side by side: 0 and 1 on x, 2 and 3 on y, 4 and 5 on z. The faces and
    // edges below depend on it.
    m.points = {{0.5f, 0, 0}, {-0.5f, 0, 0}, {0, 0.5f, 0}, {0, -0.5f, 0}, {0, 0, 0.5f}, {0, 0, -0.5f}};
    m.header = {0, 0, 0, 0.5f, 0, 0, 0, 0.5f};
    ModelLayerDesc faces;
    ModelBoneDesc bone;
    bone.name = "crystal";
    for (int i = 0; i < 8; ++i) {
        // Each bit of i picks one end of an axis, giving one triangle per octant: i = 5 takes
        // points 1, 2 and 5.
        const int x = i & 1 ? 1 : 0;
        const int y = i & 2 ? 3 : 2;
        const int z = i & 4 ? 5 : 4;
        faces.polygons.push_back({{x}, {y}, {z}});
    }
    for (int i = 0; i < 6; ++i) bone.weights.push_back({i, 1.0f});
    // Points with the same half index are opposite ends of an axis and get no edge: 15 pairs less
    // 3 leave 12.
    for (int a = 0; a < 6; ++a)
        for (int b = a + 1; b < 6; ++b)
            if (a / 2 != b / 2) m.lines.push_back({a, b});
    m.layers.push_back(faces);
    m.bones.push_back(bone);
    return m;
}

MotionDesc crystalPulseMotion() {
    MotionDesc s;
    s.frameRate = 30;
    s.lastFrame = 60;
    MotionItemDesc item{"crystal", 0, restEnvelopes()};
    // Channel 3 is heading. It starts at 0.6 and ends a full turn later, so first and last pose
    // agree.
    item.envelopes[3].keys = {
        {3, 0.0f, 0.6f, {}}, {3, 1.0f, 0.6f + kPi, {}}, {3, 2.0f, 0.6f + 2.0f * kPi, {}}};
    // Channel 7 is the y scale, easing from 1.8 to 1.2 and back over the same 2 seconds as the
    // turn.
    item.envelopes[7].keys = {{3, 0.0f, 1.8f, {}}, {3, 1.0f, 1.2f, {}}, {3, 2.0f, 1.8f, {}}};
    s.items = {item};
    return s;
}

}  // namespace content
}  // namespace vesk
