/*
 * Builds an application object with synthetic content on its own GL context and drives a scene
 * through it frame by frame. The constructor sets up context, graphics, font and touch globals,
 * then the application, and loadContent() fills it from data built in memory. The gesture methods
 * queue touch events and call frame(), which feeds them to the touch lines, runs effects and
 * scene, and paints. The draw log and pixel() then describe that last paint. Without a GL context
 * the rest of the set-up is skipped, so a test has to check gl() before it uses the application.
 */
#include "tests/support/MenuRig.h"

#include <GLES/gl.h>

#include <string>

#include "engine/framework/QelEffectManager.h"
#include "engine/framework/QelTexture.h"
#include "engine/framework/UVList.h"
#include "engine/host/veskViewController.h"
#include "qelc/QelcDevice.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/FakeGlyph.h"
#include "tools/content/formats/effect_writers.h"
#include "tools/content/formats/image_writers.h"
#include "tools/content/formats/master_data.h"
#include "tools/content/formats/message_table.h"

namespace vesk {
namespace test {

namespace {

// Answers the application's host calls with fixed values, so that a test depends on no browser,
// stored preference or installed version.
class OfflineHost : public VeskAppHost {
  public:
    void openBrowser(const char*) override {}
    std::string preference(const char*) override { return ""; }
    std::string appVersion() override { return "1.0.0"; }
};

constexpr int kCell = 16;
constexpr int kAtlasSide = 256;

// A filled w x h rectangle layer for the whole effect.
content::EffectDesc rectangleEffect(int frames, float w, float h) {
    content::EffectDesc e;
    e.frames = frames;
    content::EffectLayerDesc layer;
    layer.type = 3;
    // The single key at frame 0 gives the layer its size; with no later key there is nothing to
    // change it during the effect.
    layer.tracks[0].keys.push_back({0, 0, {1, w, h}});
    e.layers.push_back(layer);
    return e;
}

}  // namespace

MenuRig::MenuRig(int aspect) {
    static const int kSizes[3][2] = {{320, 480}, {320, 568}, {375, 734}};
    // An aspect outside 0 to 2 falls back to the first size, 320 x 480.
    const int a = aspect >= 0 && aspect < 3 ? aspect : 0;
    m_width = kSizes[a][0];
    m_height = kSizes[a][1];
    auto* gl = new vesk_test::TestGlContext();
    if (!gl->create(m_width, m_height)) {
        delete gl;
        // m_gl is still null here, and the destructor and pixel() take that as the sign that
        // nothing else was set up.
        return;
    }
    m_gl = gl;
    // A new context: the GL state cache starts over.
    qelc::QelcDevice::initialize();

    qelc::QelcDevice::setScreenSize(m_width, m_height);
    m_view = std::make_unique<QelView>();
    m_view->initWithCoder();
    m_g.SetDestinationView(m_view.get());
    // The global graphics pointer is kept so that the destructor can put it back for whatever used
    // it before this rig.
    m_previousGraphics = m_Graphics3D;
    m_Graphics3D = &m_g;
    vesk_test::FakeGlyph::install();
    m_font.SetOwner(&m_g);
    m_font.Create(19, 0);
    m_g.SetSystemFont(&m_font);
    m_g.SetFont(&m_font);
    m_g.SetDrawLog(&m_log);
    gpTouchLine = &m_lines;

    m_host = std::make_unique<OfflineHost>();
    // The application gets a plain pointer to the host. m_host is declared before m_app, so it is
    // also destroyed after it.
    m_app = std::make_unique<VeskAppMain>(m_host.get());
    m_app->Initialize();
    m_app->SetTouchPanel(&m_panel);
    loadContent();
}

MenuRig::~MenuRig() {
    if (m_gl == nullptr) return;
    // The scene is finalised first, while the application, font and graphics it may use still
    // exist. The context goes last, so GL calls made during the teardown above it still have one.
    stop();
    m_app->Finalize();
    m_app.reset();
    gpTouchLine = nullptr;
    m_g.SetDrawLog(nullptr);
    m_font.Release();
    vesk_test::FakeGlyph::uninstall();
    m_Graphics3D = m_previousGraphics;
    qelc::QelcDevice::setScreenSize(0, 0);
    m_gl->destroy();
    delete m_gl;
}

void MenuRig::loadContent() {
    // Master data: the content builder's small set (a few stages, avatars, items, skins, levels).
    m_master = std::make_unique<app_test::MemorySource>(app_test::sampleSource());
    // The source has to be set before the Load calls below, which name their data by file name. It
    // is handed over as a plain pointer, so m_master keeps it alive.
    m_app->GetMasterData().SetDataSource(m_master.get());
    m_app->LoadStageData("stage_param.dat");
    m_app->LoadPlayerData("player.dat");
    m_app->LoadItemData("item.dat");
    m_app->LoadSkinData("skin.dat");
    m_app->LoadLevelData("level.dat");

    // Messages: the id as text, with the conversions the callers pass where they pass one.
    std::vector<std::string> texts(700);
    // Message 5 reads "M5", so a test can tell from drawn text which id was asked for. The entries
    // set below replace some of these.
    for (size_t i = 0; i < texts.size(); ++i) texts[i] = "M" + std::to_string(i);
    texts[167] = "TOUCH THE SCREEN";
    texts[322] = "%d coins";
    texts[215] = "Level %s";
    texts[417] = "New data is available.";
    texts[636] = "Use the microphone?";
    texts[637] = "The microphone joins the play.\nYou can change it later.";
    std::vector<unsigned char> table;
    content::buildMessageTable(texts, table);
    m_app->GetMessageManager().Load(0, table.data(), static_cast<int>(table.size()));

    // Texture 0: a 256 x 256 atlas of 16-unit cells, cell i in cellColour(i).
    content::PngImage atlas;
    atlas.width = kAtlasSide;
    atlas.height = kAtlasSide;
    atlas.rows.resize(static_cast<size_t>(kAtlasSide) * kAtlasSide * 4);
    for (int y = 0; y < kAtlasSide; ++y) {
        for (int x = 0; x < kAtlasSide; ++x) {
            // Cells are counted row by row, 16 to a row. Pixel (20, 35) lies in column 1 of row 2,
            // so it is cell 2 * 16 + 1 = 33 and gets the colour 0x210080FF.
            const uint32_t c = cellColour((y / kCell) * (kAtlasSide / kCell) + x / kCell);
            uint8_t* p = &atlas.rows[(static_cast<size_t>(y) * kAtlasSide + x) * 4];
            // The colour is split from its high byte down into red, green, blue and alpha, the
            // same order in which pixel() puts a read-back colour together.
            p[0] = static_cast<uint8_t>(c >> 24);
            p[1] = static_cast<uint8_t>(c >> 16);
            p[2] = static_cast<uint8_t>(c >> 8);
            p[3] = static_cast<uint8_t>(c);
        }
    }
    std::vector<uint8_t> png;
    content::writePng(atlas, png);
    bytearray bytes;
    bytes.data = png.data();
    bytes.size = static_cast<int>(png.size());
    m_app->GetTexture(0).LoadTextureFromPNG(bytes);

    // UV lists 0, 2, 17 and 22 on the atlas: list 0 every cell, the artwork lists their first cells.
    std::vector<content::UvListDesc> lists(23);
    // Has to number the cells as the atlas loop does: entry 33 is the rectangle at (16, 32), which
    // holds cellColour(33).
    for (int i = 0; i < kAtlasCells; ++i)
        lists[0].rects.push_back({(i % 16) * kCell, (i / 16) * kCell, kCell, kCell});
    // These three lists share cells 0 to 3, at x = 0, 16, 32 and 48 of the top row. The other
    // lists stay empty but keep their places, so that the list numbers match.
    for (int l : {2, 17, 22})
        for (int i = 0; i < 4; ++i) lists[l].rects.push_back({i * kCell, 0, kCell, kCell});
    const std::vector<uint8_t> bank = content::buildUvBank(lists);
    bytearray uv;
    uv.data = const_cast<unsigned char*>(bank.data());
    uv.size = static_cast<int>(bank.size());
    UVList::LoadListData(m_app->GetUVDataList(), 0, VeskAppMain::kUVListCount, uv,
                         m_app->GetTextureDataList(), 0, VeskAppMain::kCommonTextureCount);

    // Effects: 100 of a fixed length (effect 49 kBlinkFrames long), each a centred rectangle.
    std::vector<content::EffectDesc> effects;
    for (int i = 0; i < 100; ++i) effects.push_back(rectangleEffect(i == 49 ? kBlinkFrames : 60, 20, 10));
    // Both banks are members because the manager is given a pointer to their bytes, and the full
    // one must still be there when frames run later.
    m_effects = content::buildEffectBank(effects);
    m_emptyEffects = content::buildEffectBank({});
    QelEffectManager& manager = m_app->GetEffectManager();
    manager.Create(2, 32);
    manager.SetBuffer(0, m_effects.data(), static_cast<int>(m_effects.size()));
    manager.SetTextureList(0, m_app->GetTextureDataList(), 0, VeskAppMain::kCommonTextureCount);
    manager.SetUVList(0, m_app->GetUVDataList(), 0, VeskAppMain::kUVListCount);
}

void MenuRig::useEmptyEffectBank() {
    // Only the buffer of bank 0 is exchanged; the texture and UV lists set in loadContent() are
    // not set again.
    m_app->GetEffectManager().SetBuffer(0, m_emptyEffects.data(), static_cast<int>(m_emptyEffects.size()));
}

// A scene started earlier is not finalised here, so call stop() before starting another. The rig
// does not own the scene, which must live until stop() or the rig's end.
void MenuRig::start(QelSceneBase* scene) {
    m_scene = scene;
    if (m_scene != nullptr) m_scene->Initialize();
}

void MenuRig::stop() {
    if (m_scene != nullptr) m_scene->Finalize();
    // Clearing the pointer makes a second stop() do nothing, so the destructor can call it after a
    // test already has.
    m_scene = nullptr;
}

// The order matters: the lines begin a new frame before they take the queued events, and the panel
// updates after that, so the scene's Run sees this frame's touches. Effects run before the scene,
// so one that the scene starts now gets its first Run in the next frame but is already painted in
// this one.
void MenuRig::frame() {
    m_lines.onFrameInitialize();
    for (const Event& e : m_queued) m_lines.onTouchEvent(e.x, e.y, e.type, 0);
    m_queued.clear();
    m_panel.Update();
    m_app->GetEffectManager().Run();
    if (m_scene != nullptr) m_scene->Run();
    paint();
}

void MenuRig::paint() {
    glViewport(0, 0, m_width, m_height);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The state is set again for each paint, because the last scene or effect may have left
    // another blend mode, matrix or texture behind.
    m_g.SetBlendMode(1);
    m_g.SetAlphaTest(false);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    m_g.SetMatrixMode(1);
    m_g.LoadIdentiry();
    // Puts the origin at the top left with y growing downwards, one unit to a pixel, so touch and
    // drawing coordinates agree.
    m_g.Ortho(0.0f, static_cast<float>(m_width), static_cast<float>(m_height), 0.0f, 0.0f, 1000.0f);
    m_g.SetMatrixMode(0);
    m_g.LoadIdentiry();
    m_g.ResetBindTexture();
    m_g.SetFont(&m_font);
    // Cleared right before the scene paints, so the log holds the draws of this paint alone.
    m_log.clear();
    if (m_scene != nullptr) m_scene->Paint(m_g);
    m_app->GetEffectManager().Paint(m_g, 0, nullptr);
    // Sends out what is still batched; pixel() would otherwise read a picture that lacks the last
    // draws.
    m_g.Flush();
}

void MenuRig::settle(int frames) {
    for (int i = 0; i < frames; ++i) frame();
}

void MenuRig::down(int x, int y) {
    m_queued.push_back({static_cast<float>(x), static_cast<float>(y), QelcTouchLine::kTouchDown});
    frame();
}

void MenuRig::move(int x, int y) {
    m_queued.push_back({static_cast<float>(x), static_cast<float>(y), QelcTouchLine::kTouchMove});
    frame();
}

void MenuRig::up(int x, int y) {
    m_queued.push_back({static_cast<float>(x), static_cast<float>(y), QelcTouchLine::kTouchUp});
    frame();
}

void MenuRig::tap(int x, int y) {
    down(x, y);
    up(x, y);
}

// Takes frames + 1 frames in all, the first being the one with the touch down.
void MenuRig::hold(int x, int y, int frames) {
    down(x, y);
    settle(frames);
}

void MenuRig::drag(int x0, int y0, int x1, int y1, int frames) {
    down(x0, y0);
    const int n = frames > 0 ? frames : 1;
    // Multiplying before dividing makes the last step land exactly on the end. From x = 0 to 100
    // in 4 frames the moves go to 25, 50, 75 and 100, and the release takes a further frame. A
    // count of 0 or less gives one move.
    for (int i = 1; i <= n; ++i) move(x0 + (x1 - x0) * i / n, y0 + (y1 - y0) * i / n);
    up(x1, y1);
}

void MenuRig::fling(int x0, int y0, int x1, int y1) {
    down(x0, y0);
    move((x0 + x1) / 2, (y0 + y1) / 2);
    // The release comes in the same frame as the last move.
    m_queued.push_back({static_cast<float>(x1), static_cast<float>(y1), QelcTouchLine::kTouchMove});
    // up() adds the release behind the queued move and runs the frame, so both arrive together.
    // From x = 0 to 100 the three frames are down at 0, move to 50, then move to 100 with the
    // release.
    up(x1, y1);
}

uint32_t MenuRig::pixel(int x, int y) const {
    // GL counts rows from the bottom: with a height of 480, logical y = 0 is row 479.
    return m_gl != nullptr ? m_gl->pixel(x, m_height - 1 - y) : 0;
}

}  // namespace test
}  // namespace vesk
