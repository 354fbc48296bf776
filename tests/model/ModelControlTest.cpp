// The model control without drawing: time, posing and skinning, the vertex
// arrays it builds, its bounding box; and the model cache.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/framework/QelFileManager.h"
#include "engine/framework/QelModelControl.h"
#include "engine/framework/QelModelData.h"
#include "engine/framework/QelModelDataManager.h"
#include "engine/framework/QelModelScene.h"
#include "tests/files/FilesTestSupport.h"
#include "tests/model/ModelTestSupport.h"
#include "tools/content/PackWriter.h"
#include "tools/content/formats/model_writers.h"

namespace {

using namespace vesk::content;

// ASSERT_TRUE can only be used in a function returning void, and on failure it leaves this helper,
// not the calling test. The byte buffer dies on return, so the loaded model must not depend on it.
void loadModel(QelModelData& model, const std::vector<ModelMeshDesc>& meshes) {
    const std::vector<uint8_t> b = buildModel(meshes);
    ASSERT_TRUE(model.LoadModelData(b.data(), static_cast<int>(b.size())));
}

// As with loadModel(), the bytes are gone once this returns.
void loadMotion(QelModelScene& motion, const MotionDesc& desc) {
    const std::vector<uint8_t> b = buildMotion(desc);
    ASSERT_TRUE(motion.LoadSceneData(b.data(), static_cast<int>(b.size())));
}

// The small tolerance absorbs the single-precision rounding of rotated points.
void expectPoint(const vector3& p, float x, float y, float z, const char* what) {
    EXPECT_NEAR(p.x, x, 1e-5f) << what;
    EXPECT_NEAR(p.y, y, 1e-5f) << what;
    EXPECT_NEAR(p.z, z, 1e-5f) << what;
}

// Results are in seconds, counted from the first frame. 25 frames at 25 per second last 1000 ms,
// so 1500 and 2500 both leave 0.5. 30 frames at 30 last 999 ms in single precision, so 999 wraps
// to 0 and 1000 to 0.001. An empty range does not wrap: frame 5 at 30 per second is at 166 ms, and
// 1000 - 166 = 834.
TEST(ModelControl, SetTimeLoopsOverTheMotionsFramesInMilliseconds) {
    struct Row {
        int rate, first, last;
        float ms;
        float want;
    } rows[] = {
        {25, 0, 25, 1500, 0.5f},
        {25, 0, 25, 2500, 0.5f},
        {30, 0, 30, 999, 0.0f},
        {30, 0, 30, 1000, 0.001f},
        {30, 5, 5, 1000, 0.834f},
        {25, 0, 25, -1500, -0.5f},
        {25, 0, 25, NAN, 0.0f},
        {25, 0, 25, 1e30f, 0.647f},
        {0, 0, 25, 1500, 1.5f},
        {-5, 0, 25, 1500, 1.5f},
        {1, -2147483647, 2147483647, 5, 2147483.653f},
    };
    // One model serves all rows; the motion and the control are made anew so that no time carries
    // over.
    QelModelData model;
    loadModel(model, {armMesh()});
    for (const Row& r : rows) {
        MotionDesc desc = armWaveMotion();
        desc.frameRate = r.rate;
        desc.firstFrame = r.first;
        desc.lastFrame = r.last;
        QelModelScene motion;
        loadMotion(motion, desc);
        QelModelControl control;
        control.SetModelData(model);
        control.SetSceneData(motion);
        control.SetTime(r.ms);
        // The tolerance grows with the value: near 2147483 neighbouring floats are 0.25 apart, so
        // a fixed 1e-6 could not be met. The row with 1e30 behaves as the largest int, 2147483647,
        // whose remainder by 1000 is 647.
        EXPECT_NEAR(control.GetTime(), r.want, 1e-6f * std::fmax(1.0f, std::fabs(r.want)))
            << r.rate << " " << r.first << "-" << r.last << " at " << r.ms;
    }
    QelModelControl still;
    still.SetModelData(model);
    still.SetTime(1500);
    EXPECT_EQ(still.GetTime(), 0.0f) << "no motion, no time";
}

// Two root bones over three points: bone 0 moves by (2, 0, 0), bone 1 by
// (0, 3, 0).
TEST(ModelControl, SkinningAddsWeightedBoneMovesToTheRestPoints) {
    ModelMeshDesc mesh;
    mesh.points = {{0, 0, 0}, {5, 5, 5}, {1, 1, 1}};
    mesh.bones.resize(2);
    // Weights are pairs of point index and share. Those of point 2 add up to 2 and are not scaled
    // down, so both moves count in full: (1, 1, 1) + (2, 0, 0) + (0, 3, 0) = (3, 4, 1).
    mesh.bones[0].weights = {{0, 0.5f}, {2, 1.0f}};
    mesh.bones[1].weights = {{2, 1.0f}, {1, 0.0f}};
    QelModelData model;
    loadModel(model, {mesh});
    MotionDesc desc;
    // The third item names bone 7, which the mesh does not have, and must leave the pose alone.
    desc.items = {{"a", 0, restEnvelopes()}, {"b", 1, restEnvelopes()}, {"none", 7, restEnvelopes()}};
    // Envelope 0 moves along x and envelope 1 along y; with one key the value holds at time 0.
    desc.items[0].envelopes[0].keys[0].value = 2.0f;
    desc.items[1].envelopes[1].keys[0].value = 3.0f;
    QelModelScene motion;
    loadMotion(motion, desc);
    QelModelControl control;
    control.SetModelData(model);
    control.SetSceneData(motion);
    // SetTime() is what poses the bones and fills the skinned points, so it comes after the model
    // and the motion are set, even for time 0.
    control.SetTime(0);
    const std::vector<vector3>& s = control.GetMeshWork(0).skinned;
    expectPoint(s[0], 1, 0, 0, "half a move of 2");
    expectPoint(s[1], 5, 5, 5, "no weight keeps the rest position");
    expectPoint(s[2], 3, 4, 1, "two bones add");
}

TEST(ModelControl, AChildBoneTurnsAboutItsParentsEndFromTheMotionOrTheExtraRotation) {
    QelModelData model;
    loadModel(model, {armMesh()});
    QelModelScene motion;
    loadMotion(motion, armWaveMotion());
    QelModelControl control;
    control.SetModelData(model);
    control.SetSceneData(motion);
    // The tip rests at (2, -0.1) and turns about the elbow at (1, 0), which takes it to (1.1, 1).
    // Point 2 rests at (1, -0.1) and would turn to (1.1, 0); shared equally between the two bones
    // it ends halfway, at (1.05, -0.05).
    control.SetTime(1000);  // the lower bone at 90 degrees
    {
        const std::vector<vector3>& s = control.GetMeshWork(0).skinned;
        expectPoint(s[4], 1.1f, 1.0f, 0, "the tip swings up");
        expectPoint(s[2], 1.05f, -0.05f, 0, "the elbow moves half");
        expectPoint(s[0], 0, -0.1f, 0, "the upper bone holds");
    }
    // At time 0 the motion leaves the lower bone straight, so the 90 degrees come from the extra
    // rotation alone. It shows in the points after the next SetTime().
    control.SetBoneRotation(0, 1, RotateHPB(0, 0, 90));
    control.SetBoneRotation(0, 9, RotateHPB(0, 0, 90));  // no such bone: ignored
    control.SetTime(0);
    expectPoint(control.GetMeshWork(0).skinned[4], 1.1f, 1.0f, 0, "the extra rotation turns it the same");
    control.SetTime(1999);  // frame 60 at 30 per second ends at 1999 ms in single precision
    expectPoint(control.GetMeshWork(0).skinned[4], 1.1f, 1.0f, 0, "the loop is back at 0");
}

TEST(ModelControl, ChildListsThatLoopOrRepeatAreWalkedOnce) {
    ModelMeshDesc arm = armMesh();
    // Bone 0 lists its child twice and itself once, and bone 1 lists its parent and itself. A walk
    // that followed every entry would never end, so each bone may be posed only once.
    arm.bones[0].children = {1, 1, 0};
    arm.bones[1].children = {0, 1};
    QelModelData model;
    loadModel(model, {arm});
    QelModelScene motion;
    loadMotion(motion, armWaveMotion());
    QelModelControl control;
    control.SetModelData(model);
    control.SetSceneData(motion);
    control.SetTime(1000);
    expectPoint(control.GetMeshWork(0).skinned[4], 1.1f, 1.0f, 0, "posed as without the repeats");
}

TEST(ModelControl, BuildsTrianglesFromTrianglesAndQuadsAndLinesInOrder) {
    ModelMeshDesc m;
    m.textures = {"t"};
    // Point i lies at x = i, so the x of a built vertex tells which point it came from.
    for (int i = 0; i < 6; ++i) m.points.push_back({static_cast<float>(i), 0, 0});
    ModelLayerDesc polys;
    polys.texture = 0;
    // A quad, a five-cornered polygon and a triangle: six vertices, none and three, so nine in
    // all. The first texture coordinate of each corner equals its point number, except the 9 that
    // marks point 5.
    polys.polygons = {{{0, 0.0f, 0.5f}, {1, 1.0f, 0.5f}, {2, 2.0f, 0.5f}, {3, 3.0f, 0.5f}},
                      {{0}, {1}, {2}, {3}, {4}},
                      {{5, 9.0f, 9.0f}, {4}, {3}}};
    ModelLayerDesc lines;
    lines.kind = 1;
    // In a line layer the corners are copied as they come, whatever their number: 2 + 3 = 5
    // vertices.
    lines.polygons = {{{5}, {0}}, {{1}, {2}, {3}}};
    ModelLayerDesc capped = polys;
    // The limit cuts inside the second triangle, after 3, 0, 1 and 1. The position array is sized
    // by it as well: 4 vertices of 3 floats.
    capped.vertexCount = 4;
    ModelLayerDesc other = polys;
    other.kind = 2;
    m.layers = {polys, lines, capped, other};
    QelModelData model;
    loadModel(model, {m});
    QelModelControl control;
    control.SetModelData(model);
    control.BuildVertexData(false);
    const QelModelControl::MeshWork& w = control.GetMeshWork(0);
    // Reads only the entries counted in built, at three floats per vertex.
    auto xs = [](const QelModelControl::LayerWork& l) {
        std::vector<int> out;
        for (int i = 0; i < l.built; ++i)
            out.push_back(static_cast<int>(l.positions[static_cast<size_t>(i) * 3]));
        return out;
    };
    EXPECT_EQ(xs(w.layers[0]), (std::vector<int>{3, 0, 1, 1, 2, 3, 5, 4, 3}))
        << "quad as (3,0,1),(1,2,3); 5-gon skipped";
    EXPECT_EQ(w.layers[0].texcoords[0], 3.0f);
    // Two floats per vertex put entry 12 at vertex 6, the first corner of the triangle after the
    // quad.
    EXPECT_EQ(w.layers[0].texcoords[12], 9.0f);
    EXPECT_EQ(xs(w.layers[1]), (std::vector<int>{5, 0, 1, 2, 3}));
    EXPECT_EQ(xs(w.layers[2]), (std::vector<int>{3, 0, 1, 1})) << "no more than the layer's vertex count";
    EXPECT_EQ(w.layers[2].positions.size(), 12u);
    EXPECT_EQ(w.layers[3].built, 0) << "other kinds are not built";

    // Untextured meshes get no texture coordinates even for a layer naming one.
    ModelMeshDesc bare = m;
    // The layers still name texture 0, but the mesh now has none. The geometry is built all the
    // same, nine vertices as before.
    bare.textures.clear();
    QelModelData bareModel;
    loadModel(bareModel, {bare});
    QelModelControl bareControl;
    bareControl.SetModelData(bareModel);
    bareControl.BuildVertexData(false);
    EXPECT_TRUE(bareControl.GetMeshWork(0).layers[0].texcoords.empty());
    EXPECT_EQ(bareControl.GetMeshWork(0).layers[0].built, 9);
}

TEST(ModelControl, LineArraysBoundingBoxAndExtent) {
    QelModelData model;
    loadModel(model, {cubeMesh(), armMesh()});
    QelModelControl control;
    control.SetModelData(model);
    // The extent covers both meshes; the arm, reaching to x = 2, decides it.
    EXPECT_FLOAT_EQ(control.GetExtent(), 2.0f);
    // Entries 0 to 2 are the minimum and 3 to 5 the maximum. Until a box is computed it spans
    // practically the whole float range, so it encloses everything.
    EXPECT_EQ(control.GetBoundingBox()[0], -3.40282e38f);
    EXPECT_EQ(control.GetBoundingBox()[3], 3.40282e38f);
    control.SetFrameBoundingBox();
    const float* box = control.GetBoundingBox();
    // The minimum comes from the cube and the largest x from the arm, so this also shows that the
    // meshes are merged.
    const float want[6] = {-0.5f, -0.5f, -0.5f, 2.0f, 0.5f, 0.5f};
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(box[i], want[i]) << i;
    control.BuildVertexLineData(false);
    const QelModelControl::MeshWork& arm = control.GetMeshWork(1);
    // Four lines of two ends each, three floats per end: entry 3 is the x of vertex 1 and entry 22
    // the y of vertex 7.
    ASSERT_EQ(arm.lineVertexCount, 8);
    EXPECT_EQ(arm.lines[3], 1.0f) << "line 0 ends at point 2";
    EXPECT_EQ(arm.lines[22], 0.1f) << "line 3 ends at point 5";

    // One mesh without points: there is nothing to measure, so computing the box must not replace
    // it with an inverted one.
    QelModelData empty;
    loadModel(empty, {ModelMeshDesc()});
    QelModelControl none;
    none.SetModelData(empty);
    none.SetFrameBoundingBox();
    EXPECT_EQ(none.GetBoundingBox()[0], -3.40282e38f) << "no points keep the initial box";
    EXPECT_EQ(none.GetExtent(), 0.0f);
}

// Gives each test a pack with two good models, two good motions and one shortened copy of each
// kind, plus a model lying loose beside the pack.
class ModelCache : public ::testing::Test {
  protected:
    void SetUp() override {
        PackWriter writer;
        const std::vector<uint8_t> arm = buildModel({armMesh()});
        const std::vector<uint8_t> cube = buildModel({cubeMesh()});
        const std::vector<uint8_t> wave = buildMotion(armWaveMotion());
        const std::vector<uint8_t> spin = buildMotion(ringSpinMotion());
        ASSERT_TRUE(writer.add("arm.vkmo", arm.data(), arm.size()));
        ASSERT_TRUE(writer.add("cube.vkmo", cube.data(), cube.size()));
        ASSERT_TRUE(writer.add("broken.vkmo", arm.data(), arm.size() - 3));
        ASSERT_TRUE(writer.add("wave.vksc", wave.data(), wave.size()));
        ASSERT_TRUE(writer.add("spin.vksc", spin.data(), spin.size()));
        ASSERT_TRUE(writer.add("broken.vksc", wave.data(), 30));
        std::string error;
        ASSERT_TRUE(writer.writeFile(m_dir.file("model.pak"), error)) << error;
        files_test::writeFile(m_dir.file("loose.vkmo"), std::string(cube.begin(), cube.end()));
        // The file lookup is pointed at the temporary directory first, because the pack is then
        // opened by its bare name.
        files_test::pointSlots(m_dir, m_dir.path(), m_dir.path(), m_dir.path());
        ASSERT_TRUE(m_pack.SetFileData("model.pak"));
    }

    // Declared before the pack so that the directory is removed only after the pack is destroyed.
    vesk::test::TempDir m_dir;
    QelFileManager m_pack;
};

TEST_F(ModelCache, SharesASlotByNameAndEmptiesItWhenTheCountDropsThroughOne) {
    QelModelDataManager cache;
    cache.Create(2, 2);
    QelModelData* a = cache.LoadModelData("arm.vkmo", &m_pack);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetMesh(0).GetBoneCount(), 2);
    EXPECT_EQ(cache.LoadModelData("arm.vkmo", &m_pack), a);
    EXPECT_EQ(cache.GetModelCount("arm.vkmo"), 2);
    // Looking a model up counts as a use just like loading it, so each successful call needs its
    // own release: two loads and this one make 3.
    EXPECT_EQ(cache.GetModelData("arm.vkmo"), a);
    EXPECT_EQ(cache.GetModelCount("arm.vkmo"), 3);
    EXPECT_EQ(cache.GetModelData("cube.vkmo"), nullptr);
    cache.ReleaseModelData("arm.vkmo");
    cache.ReleaseModelData(*a);
    EXPECT_EQ(cache.GetModelCount("arm.vkmo"), 1);
    // The third release matches the third use. The cache owns the objects, so the pointer can
    // still be read, but the slot now has no name and can no longer be found.
    cache.ReleaseModelData(*a);
    EXPECT_EQ(a->GetFileName(), nullptr) << "the slot is emptied";
    EXPECT_EQ(cache.GetModelData("arm.vkmo"), nullptr);
    cache.ReleaseModelData("arm.vkmo");  // nothing left to release
    cache.ReleaseModelData(*a);          // a nameless object

    QelModelScene* w = cache.LoadSceneData("wave.vksc", &m_pack);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->GetItemCount(), 2);
    EXPECT_EQ(cache.LoadSceneData("wave.vksc", &m_pack), w);
    EXPECT_EQ(cache.GetSceneData("wave.vksc"), w);
    EXPECT_EQ(cache.GetSceneCount("wave.vksc"), 3);
    // Two loads and one lookup took three uses; motions are counted in the same way as models.
    for (int i = 0; i < 3; ++i) cache.ReleaseSceneData(*w);
    EXPECT_EQ(cache.GetSceneData("wave.vksc"), nullptr);
}

TEST_F(ModelCache, AFullCacheAndFilesThatCannotBeReadGiveNullAndTakeNoSlot) {
    QelModelDataManager cache;
    // With a single slot of each kind, a failed load that kept its slot would make the later good
    // loads fail.
    cache.Create(1, 1);
    EXPECT_EQ(cache.LoadModelData("broken.vkmo", &m_pack), nullptr);
    EXPECT_EQ(cache.LoadModelData("missing.vkmo", &m_pack), nullptr);
    EXPECT_EQ(cache.LoadModelData("missing.vkmo", nullptr), nullptr) << "by path as well";
    EXPECT_EQ(cache.LoadSceneData("broken.vksc", &m_pack), nullptr);
    // Without a pack the name is looked up as a file, and the slot remembers it under that name.
    QelModelData* cube = cache.LoadModelData("loose.vkmo", nullptr);
    ASSERT_NE(cube, nullptr) << "the slot is still free";
    EXPECT_STREQ(cube->GetFileName(), "loose.vkmo");
    EXPECT_EQ(cache.LoadModelData("arm.vkmo", &m_pack), nullptr) << "full";
    ASSERT_NE(cache.LoadSceneData("spin.vksc", &m_pack), nullptr);
    EXPECT_EQ(cache.LoadSceneData("wave.vksc", &m_pack), nullptr) << "full";
    // It was loaded once, so one release frees the slot for another name.
    cache.ReleaseModelData("loose.vkmo");
    EXPECT_NE(cache.LoadModelData("arm.vkmo", &m_pack), nullptr) << "an emptied slot is used again";

    // Create() is never called here, so there is no slot to fill and even a good file gives null.
    // A null name finds nothing.
    QelModelDataManager none;
    EXPECT_EQ(none.LoadModelData("arm.vkmo", &m_pack), nullptr) << "no slots";
    EXPECT_EQ(none.GetModelData(nullptr), nullptr);
}

}  // namespace
