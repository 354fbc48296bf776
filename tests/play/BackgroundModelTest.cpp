// The play scene's 3D background objects on the real GL context: an object
// in view is drawn and lights its pixels, one out of view is culled.
#include <GLES/gl.h>

#include "engine/framework/QelGraphics3D.h"
#include "engine/framework/QelModelControl.h"
#include "game/VeskChartAssetLoader.h"
#include "tests/play/PlayTest.h"
#include "tests/support/TestGlContext.h"

using namespace play_test;

namespace {

class BackgroundModels : public PlayTest {
  protected:
    void SetUp() override {
        PlayTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The cube of the demo model pack, red; a second object names a model the chart lacks;
        // a third draws the demo crystal's edges in green, hidden unless a test shows it.
        vesk::content::ChartDesc c = tapChart(2);
        c.cameraKeys[0].perspective = true;
        c.models = {"cube", "crystal"};
        VeskObject3DData o;
        o.modelIndex = 0;
        o.sceneIndex = -1;
        o.colour = color4f(1.0f, 0.0f, 0.0f, 1.0f);
        VeskObject3DData missing = o;
        missing.modelIndex = 5;
        missing.sceneIndex = 7;
        VeskObject3DData wire = o;
        wire.modelIndex = 1;
        wire.wireframe = true;
        wire.colour = color4f(0.0f, 1.0f, 0.0f, 1.0f);
        wire.visibleKeys = {{0, false, false}};
        wire.visibleValues = {0};
        c.objects = {o, missing, wire};
        load(c);
        m_gl = vesk_test::TestGlContext::shared();
    }
    // One frame's background and object layers; the objects drawn.
    int draw() {
        glDisable(GL_DITHER);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glViewport(0, 0, m_gl->width(), m_gl->height());
        scene().DrawGameStage(m_g);
        scene().DrawGameStageBGModel(m_g);
        return scene().drawnObjectCount();
    }
    uint32_t centre() const { return m_gl->pixel(m_gl->width() / 2, m_gl->height() / 2); }
    // The greenest pixel within 2 of the centre.
    uint32_t greenNearCentre() const {
        uint32_t best = 0;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const uint32_t p = m_gl->pixel(m_gl->width() / 2 + dx, m_gl->height() / 2 + dy);
                if (((p >> 16) & 0xFF) > ((best >> 16) & 0xFF)) best = p;
            }
        return best;
    }
    vector3 cameraTarget() {
        return scene().chart().GetCameraData(static_cast<float>(scene().displayTimeForDraw()), true).target;
    }

    QelGraphics3D m_g;
    vesk_test::TestGlContext* m_gl = nullptr;
};

}  // namespace

TEST_F(BackgroundModels, AnObjectInViewIsDrawnAndOneOutOfViewIsCulled) {
    const vector3 target = cameraTarget();
    struct Row {
        const char* what;
        vector3 offset;
        int drawn;
    };
    const Row rows[] = {
        {"at the camera's target", vector3(), 1},
        {"behind the camera", vector3(0.0f, 0.0f, 20.0f), 0},
        {"far to the side", vector3(100.0f, 0.0f, 0.0f), 0},
    };
    for (const Row& r : rows) {
        for (VeskObject3DData& o : scene().chart().m_objects) {
            o.position = target;
            o.position.Add(r.offset);
        }
        EXPECT_EQ(draw(), r.drawn) << r.what;
        const uint32_t p = centre();
        if (r.drawn > 0) {
            EXPECT_GT(p >> 24, 0x40u) << r.what << std::hex << " " << p;
            EXPECT_LT((p >> 16) & 0xFF, 0x20u) << r.what << std::hex << " " << p;
        } else {
            EXPECT_LT(p >> 24, 0x10u) << r.what << std::hex << " " << p;
        }
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << r.what;
        EXPECT_EQ(m_g.GetStackDepth(), 0) << r.what;
    }
    // Hidden by its visibility key: not drawn, and the count starts again at 0.
    for (VeskObject3DData& o : scene().chart().m_objects) o.position = target;
    ASSERT_EQ(draw(), 1);
    VeskObject3DData& o = scene().chart().m_objects[0];
    o.visibleKeys = {{0, false, false}};
    o.visibleValues = {0};
    EXPECT_EQ(draw(), 0);
    EXPECT_LT(centre() >> 24, 0x10u);
}

TEST_F(BackgroundModels, AWireframeObjectDrawsTheEdgesOfItsModel) {
    std::vector<VeskObject3DData>& objects = scene().chart().m_objects;
    for (VeskObject3DData& o : objects) o.position = cameraTarget();
    objects[0].visibleKeys = {{0, false, false}};
    objects[0].visibleValues = {0};
    EXPECT_EQ(draw(), 0);
    EXPECT_LT((greenNearCentre() >> 16) & 0xFF, 0x10u);
    // The crystal's edges meet at its point nearest the camera, in the middle of the view.
    objects[2].visibleValues = {1};
    EXPECT_EQ(draw(), 1);
    const uint32_t p = greenNearCentre();
    EXPECT_GT((p >> 16) & 0xFF, 0x80u) << std::hex << p;
    EXPECT_LT(p >> 24, 0x20u) << std::hex << p;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(BackgroundModels, AnObjectWithAMotionTakesItsPoseAtTheSongsTime) {
    vesk::content::ChartDesc c = tapChart(4);
    c.cameraKeys[0].perspective = true;
    c.models = {"crystal"};
    c.scenes = {"crystal_pulse"};
    VeskObject3DData o;
    o.modelIndex = 0;
    o.sceneIndex = 0;
    o.colour = color4f(1.0f, 1.0f, 1.0f, 1.0f);
    c.objects = {o};
    scene().Finalize();
    load(c);
    ASSERT_NE(scene().chartAssets(), nullptr);
    QelModelControl* control = scene().chartAssets()->objectControl(0);
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(control->HasSceneData());
    std::vector<std::vector<float>> poses;
    std::vector<float> times;
    for (int ms : {300, 700, 1100}) {
        frameTo(ms);
        scene().chart().m_objects[0].position = cameraTarget();
        ASSERT_EQ(draw(), 1) << ms;
        times.push_back(control->GetTime());
        poses.push_back(control->GetMeshWork(0).layers.at(0).positions);
    }
    EXPECT_LT(times[0], times[1]);
    EXPECT_NE(poses[0], poses[1]);
    EXPECT_NE(poses[1], poses[2]);
}
