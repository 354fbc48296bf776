// Models drawn on the GL context: untextured and textured layers, a skinned
// arm at chosen motion times, and vertex buffers shared by controls across a
// lost context.
#include <gtest/gtest.h>

#include <GLES/gl.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/framework/QelFileManager.h"
#include "engine/framework/QelModelControl.h"
#include "engine/framework/QelModelData.h"
#include "engine/framework/QelModelScene.h"
#include "engine/framework/QelTexture.h"
#include "qelc/QelcDevice.h"
#include "tests/files/FilesTestSupport.h"
#include "tests/support/TestGlContext.h"
#include "tools/content/PackWriter.h"
#include "tools/content/formats/image_writers.h"
#include "tools/content/formats/model_writers.h"

namespace {

using namespace vesk::content;
using qelc::QelcDevice;

// Colours are packed with red in the top byte and alpha in the lowest, so 0xFF0000FF is opaque
// red.
constexpr uint32_t kBlack = 0x000000FF;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kRed = 0xFF0000FF;
constexpr uint32_t kGreen = 0x00FF00FF;

// What Draw needs of the graphics facade.
struct Graphics {
    // Counts the layers drawn with a texture. A layer without a usable texture must not add to it.
    int textures = 0;
    void SetTexture(QelTexture& t) {
        ++textures;
        // Switched on through QelcDevice rather than with glEnable, so that its cached state
        // agrees with GL when a later untextured layer turns texturing off.
        QelcDevice::GL::enableServerState(GL_TEXTURE_2D);
        t.Bind();
    }
};

// Builds a flat rectangle at z = 0 with corners running anticlockwise from the lower left, as a
// single four-cornered polygon. Texture -1 makes the layer untextured; otherwise u and v run from
// 0 to 1 across it.
ModelMeshDesc quad(float x0, float y0, float x1, float y1, int texture = -1) {
    ModelMeshDesc m;
    m.points = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
    ModelLayerDesc l;
    l.texture = texture;
    l.polygons = {{{0, 0, 0}, {1, 1, 0}, {2, 1, 1}, {3, 0, 1}}};
    m.layers.push_back(l);
    return m;
}

// Returns void because ASSERT_TRUE needs it. A failed load ends this helper and marks the test as
// failed, but the calling test carries on.
void load(QelModelData& model, const std::vector<ModelMeshDesc>& meshes) {
    const std::vector<uint8_t> b = buildModel(meshes);
    ASSERT_TRUE(model.LoadModelData(b.data(), static_cast<int>(b.size())));
}

class ModelDraw : public ::testing::Test {
  protected:
    // The context is shared between tests, so state left by an earlier one has to be reset here.
    // The check for a context comes before the first call that needs GL.
    void SetUp() override {
        m_gl = vesk_test::TestGlContext::shared();
        VESK_REQUIRE_GL(m_gl);
        QelcDevice::initialize();
        resetView();
    }

    // A fresh cache (as after onResume) and the view: x and y from -1 to 1.
    void resetView(float left = -1, float right = 1, float bottom = -1, float top = 1) {
        // Dithering, blending, depth testing and culling would each let a pixel differ from the
        // flat colour that was drawn, or drop it altogether.
        glDisable(GL_DITHER);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glViewport(0, 0, m_gl->width(), m_gl->height());
        matrix44 ortho;
        ortho.Ortho(left, right, bottom, top, -1, 1);
        qelc::MATRIX m;
        for (int i = 0; i < 16; ++i) m.m[i] = ortho[i];
        // The projection is loaded first and the matrix mode is then put back to modelview. With
        // an identity modelview, mesh coordinates are view coordinates.
        QelcDevice::GL::setMatrixMode(GL_PROJECTION);
        QelcDevice::GL::loadMatrix(m);
        QelcDevice::GL::setMatrixMode(GL_MODELVIEW);
        QelcDevice::GL::loadIdentity();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    void expectPixel(int x, int y, uint32_t want, const std::string& what) {
        uint32_t got = 0;
        // Allows a difference of 8 and prints the colour found in hex, in the same byte order as
        // the constants above.
        EXPECT_TRUE(m_gl->pixelNear(x, y, want, 8, &got)) << what << ": got " << std::hex << got;
    }

    vesk_test::TestGlContext* m_gl = nullptr;
};

TEST_F(ModelDraw, TexturedLayersShowTheirTextureAndMissingTexturesDrawInTheColour) {
    PngImage png;
    png.width = 2;
    png.height = 2;
    png.rows.clear();
    for (int i = 0; i < 4; ++i) png.rows.insert(png.rows.end(), {0, 255, 0, 255});
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(writePng(png, bytes));
    vesk::test::TempDir dir;
    PackWriter writer;
    // The mesh names its texture "skin" with no extension, while the pack entry is "skin.png".
    ASSERT_TRUE(writer.add("skin.png", bytes.data(), bytes.size()));
    std::string error;
    ASSERT_TRUE(writer.writeFile(dir.file("model.pak"), error)) << error;
    files_test::pointSlots(dir, dir.path(), dir.path(), dir.path());
    QelFileManager pack;
    ASSERT_TRUE(pack.SetFileData("model.pak"));

    ModelMeshDesc mesh = quad(-1, -1, 0, 1, 0);
    mesh.textures = {"skin", "missing"};
    // The second layer is taken from another quad whose corners number its own points 0 to 3. Its
    // points are appended after the first four, so each corner index has to move up by 4 or both
    // layers would cover the left half.
    mesh.layers.push_back(quad(0, -1, 1, 1, 1).layers[0]);
    mesh.points.insert(mesh.points.end(), {{0, -1, 0}, {1, -1, 0}, {1, 1, 0}, {0, 1, 0}});
    for (ModelVertexDesc& v : mesh.layers[1].polygons[0]) v.point += 4;
    QelModelData model;
    load(model, {mesh});
    // Succeeds even though "missing" is not in the pack. An absent texture leaves an empty object
    // behind rather than failing the load.
    ASSERT_TRUE(model.LoadTextureData(&pack));
    EXPECT_TRUE(model.GetMesh(0).m_textures[0]->IsEnable());
    EXPECT_FALSE(model.GetMesh(0).m_textures[1]->IsEnable()) << "a missing file leaves the texture empty";

    QelModelControl control;
    control.SetModelData(model);
    control.BuildVertexData(false);
    Graphics g;
    control.Draw(g);
    // Two layers are drawn but one reaches SetTexture, as the layer with the empty texture is
    // drawn untextured.
    EXPECT_EQ(g.textures, 1);
    expectPixel(16, 32, kGreen, "the textured half");
    expectPixel(48, 32, kWhite, "the half whose texture is missing");
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << "the untextured layer turned texturing off";

    // The colour multiplies the texture: green (0, 1, 0) times red (1, 0, 0) is black, while the
    // untextured half takes the red itself. The vertex data is not rebuilt for a new colour.
    control.SetColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    control.Draw(g);
    expectPixel(16, 32, kBlack, "green texture times red");
    expectPixel(48, 32, kRed, "red");
}

// The arm (made thicker) seen from x -0.5 to 2.5 and y -1.5 to 1.5.
TEST_F(ModelDraw, ASkinnedArmIsDrawnInThePoseOfTheMotionTime) {
    ModelMeshDesc arm = armMesh();
    // Widens the arm in y, so the sampled pixels lie well inside it instead of near an edge.
    for (auto& p : arm.points) p[1] *= 3.0f;
    QelModelData model;
    load(model, {arm});
    QelModelScene motion;
    const std::vector<uint8_t> wave = buildMotion(armWaveMotion());
    ASSERT_TRUE(motion.LoadSceneData(wave.data(), static_cast<int>(wave.size())));
    QelModelControl control;
    control.SetModelData(model);
    control.SetSceneData(motion);
    Graphics g;
    // Pixel of a point in the view.
    auto px = [](float x) { return static_cast<int>((x + 0.5f) / 3.0f * 64.0f); };
    auto py = [](float y) { return static_cast<int>((y + 1.5f) / 3.0f * 64.0f); };
    struct Row {
        float ms;
        bool straight;
    } rows[] = {{0, true}, {1000, false}, {1999, true}, {3000, false}};
    // The wave raises the forearm by a quarter turn at 1 second and has it straight again just
    // before 2 seconds. The row at 3000 ms shows the raised pose again, which covers a time beyond
    // the first pass.
    for (const Row& r : rows) {
        resetView(-0.5f, 2.5f, -1.5f, 1.5f);
        // The time is set before the vertices are built and the build before the draw, so what is
        // drawn belongs to this row's time.
        control.SetTime(r.ms);
        control.BuildVertexData(false);
        control.Draw(g);
        const std::string at = "at " + std::to_string(r.ms) + " ms";
        expectPixel(px(0.5f), py(0.0f), kWhite, "the upper arm " + at);
        // The two forearm probes swap colours between the poses. Checking both places tells a
        // forearm that moved from one that is missing or drawn twice.
        expectPixel(px(1.7f), py(0.0f), r.straight ? kWhite : kBlack, "the straight forearm " + at);
        expectPixel(px(1.0f), py(0.75f), r.straight ? kBlack : kWhite, "the raised forearm " + at);
    }
}

TEST_F(ModelDraw, ControlsShareTheModelsBuffersAndRemakeThemAfterALostContext) {
    QelModelData model;
    load(model, {quad(-1, -1, 0, 1)});
    QelModelLayer& layer = *model.GetMesh(0).m_layers[0];
    QelModelControl a;
    QelModelControl b;
    a.SetModelData(model);
    b.SetModelData(model);
    // True asks for vertex buffers. The buffer hangs on the model's layer, not on the control, so
    // the second control finds it already made and keeps the same name.
    a.BuildVertexData(true);
    const GLuint first = layer.m_buffer.m_vbo.getName();
    ASSERT_NE(first, 0u);
    b.BuildVertexData(true);
    EXPECT_EQ(layer.m_buffer.m_vbo.getName(), first) << "uploaded once for every control";
    EXPECT_TRUE(b.IsVertexBufferMode());
    Graphics g;
    a.Draw(g);
    expectPixel(16, 32, kWhite, "A before the loss");
    expectPixel(48, 32, kBlack, "nothing on the right");

    // Stands in for a lost context. The real one is still alive, so the old buffer still exists,
    // and the view has to be set up again before drawing.
    QelcDevice::onResume();
    resetView();
    // No new BuildVertexData call is made: the draw itself has to notice the loss and upload
    // again.
    b.Draw(g);
    const GLuint second = layer.m_buffer.m_vbo.getName();
    EXPECT_NE(second, first);
    EXPECT_TRUE(glIsBuffer(first)) << "a name of the lost context is never deleted";
    expectPixel(16, 32, kWhite, "B after the loss");
    glClear(GL_COLOR_BUFFER_BIT);
    a.Draw(g);
    // The second control takes up the buffer its neighbour has just remade instead of making a
    // third.
    EXPECT_EQ(layer.m_buffer.m_vbo.getName(), second);
    expectPixel(16, 32, kWhite, "A after the loss");
    GLuint old = first;
    // The library leaves the old name alone, because after a real loss the number could belong to
    // something else. Here it is still a live buffer in the shared context, so the test deletes
    // it.
    glDeleteBuffers(1, &old);
}

// The buffer keeps its own copy: the control that built it first may go.
TEST_F(ModelDraw, ABufferOutlivesTheControlThatFilledIt) {
    QelModelData model;
    load(model, {quad(-1, -1, 0, 1)});
    auto a = std::make_unique<QelModelControl>();
    a->SetModelData(model);
    a->BuildVertexData(true);
    QelModelControl b;
    b.SetModelData(model);
    b.BuildVertexData(true);
    a->Release();
    a.reset();
    // Forces a new upload after the first control is gone. Without it the data already in GL would
    // be enough for the draw, and the model's own copy would go untested.
    QelcDevice::onResume();
    resetView();
    Graphics g;
    b.Draw(g);
    expectPixel(16, 32, kWhite, "B draws from the model's own copy");
    expectPixel(48, 32, kBlack, "nothing else");
}

TEST_F(ModelDraw, TwoModelsInBufferModeShowTheirOwnGeometry) {
    QelModelData left;
    QelModelData right;
    load(left, {quad(-1, -1, 0, 1)});
    load(right, {quad(0, -1, 1, 1)});
    QelModelControl l;
    QelModelControl r;
    l.SetModelData(left);
    r.SetModelData(right);
    l.SetColor(1, 0, 0, 1);
    r.SetColor(0, 1, 0, 1);
    l.BuildVertexData(true);
    r.BuildVertexData(true);
    Graphics g;
    // The second round begins with the other model drawn last, so a binding or array pointer
    // wrongly kept from one model to the next would show up as swapped or missing geometry.
    for (int round = 0; round < 2; ++round) {
        glClear(GL_COLOR_BUFFER_BIT);
        l.Draw(g);
        r.Draw(g);
        expectPixel(16, 32, kRed, "the left model, round " + std::to_string(round));
        expectPixel(48, 32, kGreen, "the right model, round " + std::to_string(round));
    }
    GLint bound = -1;
    // Asks GL itself, not the cache. With a buffer still bound, a later draw from plain arrays
    // would have its pointers taken as offsets into that buffer.
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0) << "no buffer stays bound after a draw";
}

TEST_F(ModelDraw, TheWireFrameDrawsTheMeshLinesFromArraysOrBuffers) {
    ModelMeshDesc m;
    // Pixel 16 has its centre at 16.5 / 64 * 2 - 1 = -0.484375, so the line falls squarely on the
    // column that is sampled. The points at x = 0.5 belong to no line and must draw nothing.
    m.points = {
        {-0.484375f, -1, 0}, {-0.484375f, 1, 0}, {0.5f, -1, 0}, {0.5f, 1, 0}};  // through pixel centres
    m.lines = {{0, 1}};
    QelModelData model;
    load(model, {m});
    // The model is kept across both rounds while the control is new in each, so arrays and buffers
    // are tried on the same line data.
    for (bool buffers : {false, true}) {
        resetView();
        QelModelControl c;
        c.SetModelData(model);
        c.BuildVertexLineData(buffers);
        Graphics g;
        c.DrawWirerFrame(g);
        const std::string what = buffers ? "buffer" : "array";
        expectPixel(16, 32, kWhite, "the line from the " + what);
        expectPixel(48, 32, kBlack, "no second line, " + what);
        c.Release();
    }
}

}  // namespace
