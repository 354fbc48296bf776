#pragma once
// Writers of models (".vkmo") and motions (".vksc"), big-endian, and a few
// small made-up pieces of content: a cube, a two-bone arm and a spinning ring,
// with motions for the arm and the ring.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vesk {
namespace content {

struct ModelVertexDesc {
    int point = 0;
    float u = 0.0f;
    float v = 0.0f;
};

struct ModelLayerDesc {
    int kind = 0;  // 0 polygons, 1 lines
    int texture = -1;
    int vertexCount = -1;  // -1: what the polygons yield when built; other values as given
    std::vector<std::vector<ModelVertexDesc>> polygons;
};

struct ModelBoneDesc {
    std::string name;
    int parent = -1;
    std::vector<int> children;
    std::vector<std::pair<int, float>> weights;
    std::array<float, 3> pivot{};
    std::array<float, 3> position{};
    std::array<float, 3> scale{1.0f, 1.0f, 1.0f};
    std::array<float, 3> rotation{};  // heading, pitch, bank (radians) as stored
};

struct ModelMeshDesc {
    std::vector<std::string> textures;  // without ".png"
    std::vector<std::array<float, 3>> points;
    std::array<float, 8> header{};
    std::vector<ModelLayerDesc> layers;
    std::vector<std::array<int, 2>> lines;
    std::vector<ModelBoneDesc> bones;
};

std::vector<uint8_t> buildModel(const std::vector<ModelMeshDesc>& meshes);

struct MotionKeyDesc {
    int shape = 3;  // 0 TCB, 1 Hermite, 2 Bezier, 3 linear, 4 stepped, 5 2D Bezier
    float time = 0.0f;
    float value = 0.0f;
    std::array<float, 6> p{};
};

struct MotionEnvelopeDesc {
    int pre = 1;
    int post = 1;
    std::vector<MotionKeyDesc> keys;
};

struct MotionItemDesc {
    std::string name;
    int bone = 0;
    std::vector<MotionEnvelopeDesc> envelopes;
};

struct MotionDesc {
    int frameRate = 30;
    int firstFrame = 0;
    int lastFrame = 30;
    int fourthValue = 0;
    std::vector<MotionItemDesc> items;
};

std::vector<uint8_t> buildMotion(const MotionDesc& motion);

// Nine envelopes of one key each holding a bone still at its rest values
// (position, rotation 0, scale 1); callers replace the channels they animate.
std::vector<MotionEnvelopeDesc> restEnvelopes();

// A unit cube around the origin: 8 points, 6 quadrangles on texture "cube",
// 12 edges, no bones.
ModelMeshDesc cubeMesh();
// An arm along +x: a 1 x 0.2 strip of 3 point pairs, bone 0 (root) at the
// origin, bone 1 at x = 1; the left pair is weighted to bone 0, the middle pair
// half to each, the right pair to bone 1.
ModelMeshDesc armMesh();
// A flat ring of n segments between radii 0.5 and 1 in the x-y plane, one
// root bone weighting every point.
ModelMeshDesc ringMesh(int segments);
// Bone 1 of the arm bending about z from 0 to 90 degrees over 1 s and back.
MotionDesc armWaveMotion();
// The ring's bone turning one full turn about z (bank) per second.
MotionDesc ringSpinMotion();
// A crystal: an octahedron of radius 0.5 (six points, eight triangles, twelve
// edges), one root bone weighting every point.
ModelMeshDesc crystalMesh();
// The crystal's bone stretched along y and turned about y, over three keys.
MotionDesc crystalPulseMotion();

}  // namespace content
}  // namespace vesk
