// The chart's assets bound for play: background textures from the skin pack,
// models and motions through the model cache, one model control per object.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/framework/QelFileManager.h"
#include "engine/framework/QelModelData.h"
#include "engine/framework/QelModelDataManager.h"
#include "game/VeskChartAssetLoader.h"
#include "qelc/QelcDevice.h"
#include "tests/files/FilesTestSupport.h"
#include "tests/game/ChartFixture.h"
#include "tests/support/TestGlContext.h"
#include "tools/content/PackWriter.h"
#include "tools/content/formats/image_writers.h"
#include "tools/content/formats/model_writers.h"

namespace {

using vesk::content::ChartDesc;
using vesk::content::MotionDesc;
using vesk::content::PackWriter;

// An image of one opaque colour, four bytes a pixel, encoded to memory. The check is an EXPECT
// because ASSERT needs a function that returns void.
std::vector<uint8_t> png(int w, int h) {
    vesk::content::PngImage p;
    p.width = w;
    p.height = h;
    for (int i = 0; i < w * h; ++i) p.rows.insert(p.rows.end(), {0, 255, 0, 255});
    std::vector<uint8_t> out;
    EXPECT_TRUE(vesk::content::writePng(p, out));
    return out;
}

// The arm's motion with the root bone's x and z position keyed at 0, 1 and
// 2 s (all 0): a spread moves its keys and nothing else.
MotionDesc spreadableMotion() {
    MotionDesc m = vesk::content::armWaveMotion();
    const std::vector<vesk::content::MotionKeyDesc> still = {
        {3, 0.0f, 0.0f, {}}, {3, 1.0f, 0.0f, {}}, {3, 2.0f, 0.0f, {}}};
    // The keys span 0 to 2 s, which gives a spread three points to act on; their values of 0 make
    // the later offsets equal to the spread's share.
    m.items[0].envelopes[0].keys = still;
    m.items[0].envelopes[2].keys = still;
    return m;
}

void writePack(const std::string& path,
               const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files) {
    // Packs the given name and byte pairs into one file at path. A failed ASSERT leaves this
    // helper only, not the function that called it.
    PackWriter writer;
    for (const auto& f : files) ASSERT_TRUE(writer.add(f.first, f.second.data(), f.second.size()));
    std::string error;
    ASSERT_TRUE(writer.writeFile(path, error)) << error;
}

VeskObject3DData object(int model, int scene, vector3 spread = vector3()) {
    VeskObject3DData o;
    o.modelIndex = model;
    o.sceneIndex = scene;
    o.spread = spread;
    return o;
}

// Builds two packs in a temporary directory, a chart description that refers to them and a model
// cache. Each test makes its loader as a local, so the loader is gone before TearDown releases the
// cache it refers to.
class ChartAssets : public ::testing::Test {
  protected:
    void SetUp() override {
        vesk_test::TestGlContext* gl = vesk_test::TestGlContext::shared();
        VESK_REQUIRE_GL(gl);
        // Loading a chart creates textures, so the context and the device must be up before a test
        // builds one.
        qelc::QelcDevice::initialize();
        // 3 x 5 is no power of two, which lets the tests tell the image size from the texture
        // size.
        writePack(m_dir.file("skin.pak"), {{"bg/sky.png", png(3, 5)}});
        writePack(m_dir.file("model.pak"),
                  {{"arm.vkmo", vesk::content::buildModel({vesk::content::armMesh()})},
                   {"cube.vkmo", vesk::content::buildModel({vesk::content::cubeMesh()})},
                   {"cube.png", png(2, 2)},
                   {"wave.vksc", vesk::content::buildMotion(spreadableMotion())}});
        // The slots have to point at the directory before the packs are opened by bare name.
        files_test::pointSlots(m_dir, m_dir.path(), m_dir.path(), m_dir.path());
        ASSERT_TRUE(m_skin.SetFileData("skin.pak"));
        ASSERT_TRUE(m_model.SetFileData("model.pak"));
        m_cache.Create(4, 4);

        // Texture 2 lies past the loader's two slots; model 2 is not in the
        // pack; objects 0 and 1 share the arm and the wave with different
        // spreads; object 2's model index is out of range, object 3's model
        // is missing.
        m_desc = game_test::minimalChart();
        m_desc.textures = {"sky", "city", "sky"};
        m_desc.models = {"arm", "cube", "gone"};
        m_desc.scenes = {"wave"};
        // Object 4 names scene 9 where there is just scene 0; unlike a bad model index, this does
        // not cost it its control.
        m_desc.objects = {object(0, 0), object(0, 0, vector3(2.0f, 0.0f, 4.0f)), object(7, 0), object(2, -1),
                          object(1, 9)};
    }
    void TearDown() override { m_cache.Release(); }

    vesk::test::TempDir m_dir;
    QelFileManager m_skin;
    QelFileManager m_model;
    QelModelDataManager m_cache;
    ChartDesc m_desc;
};

TEST_F(ChartAssets, BuildBindsWhatTheChartNamesAndReleaseFreesIt) {
    VeskChartAssetLoader assets(&m_skin, &m_model, m_cache, {2, 3, 1}, false);
    VeskGameData chart;
    // The second pass repeats the same checks on the same loader and chart, so anything Release
    // left behind would show up as a wrong count or pointer.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "first build" : "after release");
        ASSERT_TRUE(game_test::loadChart(chart, m_desc));
        ASSERT_EQ(chart.Build(&assets), 1);

        ASSERT_NE(assets.texture(0), nullptr);
        EXPECT_EQ(assets.texture(0)->GetImageWidth(), 3);
        EXPECT_EQ(assets.texture(0)->GetImageHeight(), 5);
        // Each side is rounded up to the next power of two: 3 to 4 and 5 to 8.
        EXPECT_EQ(assets.texture(0)->GetTextureWidth(), 4);
        EXPECT_EQ(assets.texture(0)->GetTextureHeight(), 8);
        EXPECT_EQ(assets.texture(1), nullptr) << "missing file";
        EXPECT_EQ(assets.texture(2), nullptr) << "past the capacity";

        EXPECT_TRUE(chart.m_models[0].loaded);
        EXPECT_TRUE(chart.m_models[1].loaded);
        EXPECT_FALSE(chart.m_models[2].loaded);
        EXPECT_TRUE(chart.m_scenes[0].loaded);
        // Objects 0 and 1 both use the arm, but the chart lists it once, and the count stays at 1.
        EXPECT_EQ(m_cache.GetModelCount("arm.vkmo"), 1);
        EXPECT_EQ(m_cache.GetSceneCount("wave.vksc"), 1);
        ASSERT_NE(assets.model(1), nullptr);
        EXPECT_TRUE(assets.model(1)->GetMesh(0).m_textures[0]->IsEnable())
            << "the model's texture from its pack";

        ASSERT_EQ(assets.objectCount(), 5);
        for (int i : {0, 1, 4}) {
            ASSERT_NE(assets.objectControl(i), nullptr) << i;
            EXPECT_EQ(assets.objectControl(i)->GetTime(), 0.0f) << i;
        }
        EXPECT_EQ(assets.objectControl(2), nullptr) << "model index out of range";
        EXPECT_EQ(assets.objectControl(3), nullptr) << "model missing";
        // There are five objects, so index 5 is the first one out of range and gives null.
        EXPECT_EQ(assets.objectControl(5), nullptr);

        // Releasing the chart frees what the loader holds, so the loader must still exist here. It
        // is declared first and thus destroyed after the chart.
        chart.Release();
        EXPECT_EQ(assets.texture(0), nullptr);
        EXPECT_EQ(assets.objectCount(), 0);
        EXPECT_EQ(assets.model(0), nullptr);
        EXPECT_EQ(m_cache.GetModelCount("arm.vkmo"), 0);
        EXPECT_EQ(m_cache.GetModelCount("cube.vkmo"), 0);
        EXPECT_EQ(m_cache.GetSceneCount("wave.vksc"), 0);
    }
}

TEST_F(ChartAssets, ObjectsSharingAMotionAreOffsetByTheirOwnSpread) {
    VeskChartAssetLoader assets(&m_skin, &m_model, m_cache, {2, 3, 1}, false);
    VeskGameData chart;
    ASSERT_TRUE(game_test::loadChart(chart, m_desc));
    ASSERT_EQ(chart.Build(&assets), 1);
    QelModelControl* plain = assets.objectControl(0);
    QelModelControl* spread = assets.objectControl(1);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(spread, nullptr);

    struct Row {
        float ms;
        vector3 offset;  // of the spread object's root bone
    };
    // Keys at 0, 1 and 2 s (the loop is 2 s): key k moves by k / 2 x (2, 0, 4).
    const Row rows[] = {
        {0.0f, {0, 0, 0}}, {500.0f, {0.5f, 0, 1}}, {1000.0f, {1, 0, 2}}, {1500.0f, {1.5f, 0, 3}}};
    for (const Row& r : rows) {
        // Both controls get the same time, so what differs is the spread alone. At 1500 ms the
        // root is halfway between key 1 at (1, 0, 2) and key 2 at (2, 0, 4), which gives (1.5, 0,
        // 3).
        plain->SetTime(r.ms);
        spread->SetTime(r.ms);
        const vector3 a = plain->GetBoneWork(0, 0).pose.translate;
        const vector3 b = spread->GetBoneWork(0, 0).pose.translate;
        EXPECT_NEAR(b.x - a.x, r.offset.x, 1e-4f) << r.ms;
        EXPECT_NEAR(b.y - a.y, r.offset.y, 1e-4f) << r.ms;
        EXPECT_NEAR(b.z - a.z, r.offset.z, 1e-4f) << r.ms;
        // The child keeps its one-key position and its bend.
        const ScaleRotateTranslate& ca = plain->GetBoneWork(0, 1).pose;
        // A spread applied to more than the root bone would show here as a shifted child.
        const ScaleRotateTranslate& cb = spread->GetBoneWork(0, 1).pose;
        EXPECT_FLOAT_EQ(ca.translate.x, cb.translate.x) << r.ms;
        EXPECT_FLOAT_EQ(ca.rotate.bank, cb.rotate.bank) << r.ms;
        // A point held by the root only moves with it.
        const vector3 pa = plain->GetMeshWork(0).skinned[0];
        const vector3 pb = spread->GetMeshWork(0).skinned[0];
        EXPECT_NEAR(pb.x - pa.x, r.offset.x, 1e-4f) << r.ms;
        EXPECT_NEAR(pb.z - pa.z, r.offset.z, 1e-4f) << r.ms;
    }
    // Both objects play this one cached motion, so a spread written into its keys would move
    // object 0 as well.
    const QelModelScene* shared = assets.scene(0);
    ASSERT_NE(shared, nullptr);
    for (const QelModelEnvelopeKey& k : shared->m_items[0].m_envelopes[0].m_keys)
        EXPECT_EQ(k.value, 0.0f) << "the cache's motion keeps its keys";
    chart.Release();
}

TEST_F(ChartAssets, WithoutPacksTheFilesComeFromTheFileLoader) {
    // Background names are looked up in a bg directory with .png added, on disk as in a pack.
    ASSERT_TRUE(std::filesystem::create_directory(m_dir.file("bg")));
    const std::vector<uint8_t> sky = png(3, 5);
    files_test::writeFile(m_dir.file("bg/sky.png"), std::string(sky.begin(), sky.end()));
    const std::vector<uint8_t> arm = vesk::content::buildModel({vesk::content::armMesh()});
    files_test::writeFile(m_dir.file("arm.vkmo"), std::string(arm.begin(), arm.end()));
    // Null pack pointers send the loader to plain files in the directory the slots point at.
    VeskChartAssetLoader assets(nullptr, nullptr, m_cache, {2, 3, 1}, false);
    VeskGameData chart;
    ASSERT_TRUE(game_test::loadChart(chart, m_desc));
    // Files that are not found, here wave.vksc and the models other than the arm, do not fail the
    // build.
    ASSERT_EQ(chart.Build(&assets), 1);
    ASSERT_NE(assets.texture(0), nullptr);
    EXPECT_EQ(assets.texture(0)->GetImageWidth(), 3);
    // The object still gets its control although there is no motion to play.
    EXPECT_NE(assets.objectControl(0), nullptr);
    EXPECT_EQ(assets.scene(0), nullptr) << "wave.vksc is only in the pack";
    chart.Release();
}

}  // namespace
