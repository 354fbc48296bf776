#pragma once
// A headless application object on a GL context of its own for menu and scene
// tests: synthetic content (master data of a few stages, a message table, UV lists on an atlas whose every
// rectangle has a colour of its own, effect banks), a screen of one of the
// three aspect classes whose pixels are logical units, and a scene driven one
// logic frame at a time through the real touch lines, painted every frame.
//
//   vesk::test::MenuRig rig(vesk::test::MenuRig::kTall);
//   VESK_REQUIRE_GL(rig.gl());
//   rig.start(&scene);          // the scene's Initialize
//   rig.tap(100, 200);          // down on one frame, up on the next
//   rig.settle(30);
//   rig.log().of(QelDrawEvent::kFillRect) ...   // what the last frame drew
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/VeskAppMain.h"
#include "engine/framework/QelFont.h"
#include "engine/framework/QelGraphics3D.h"
#include "engine/framework/QelSceneBase.h"
#include "engine/framework/QelTouchPanel.h"
#include "engine/framework/QelView.h"
#include "engine/framework/VeskTouchLine.h"
#include "tests/support/DrawLogRecorder.h"
#include "tests/support/TestGlContext.h"

class VeskDataSource;

namespace vesk {
namespace test {

class MenuRig {
  public:
    enum Aspect { k3_2 = 0, k16_9 = 1, kTall = 2 };
    // Frames of effect 49 in the effect bank (the title's blink period).
    static constexpr int kBlinkFrames = 40;
    static constexpr int kAtlasCells = 256;

    explicit MenuRig(int aspect = k3_2);
    ~MenuRig();
    MenuRig(const MenuRig&) = delete;
    MenuRig& operator=(const MenuRig&) = delete;

    // The GL context (null when none: VESK_REQUIRE_GL skips the test).
    vesk_test::TestGlContext* gl() const { return m_gl; }
    VeskAppMain& app() { return *m_app; }
    QelGraphics3D& g() { return m_g; }
    QelTouchPanel& panel() { return m_panel; }
    vesk_test::DrawLogRecorder& log() { return m_log; }
    int width() const { return m_width; }
    int height() const { return m_height; }

    // The colour of atlas cell i (entry i of UV list 0): each cell its own red.
    static uint32_t cellColour(int i) { return (static_cast<uint32_t>(i & 0xFF) << 24) | 0x0080FFu; }
    // Replaces the effect bank 0 with a bank of no effects.
    void useEmptyEffectBank();

    // Initializes the scene (null: none) and drives it from now on.
    void start(QelSceneBase* scene);
    // Calls the scene's Finalize and stops driving it.
    void stop();

    // One logic frame with the touch events queued so far, then a paint (the draw log holds that paint).
    void frame();
    void settle(int frames);
    // A paint without a logic frame.
    void paint();
    void down(int x, int y);
    void move(int x, int y);
    void up(int x, int y);
    // Down on one frame, up on the next.
    void tap(int x, int y);
    // Down, then held still for `frames` more frames (not released).
    void hold(int x, int y, int frames);
    // Down at the start, moved evenly to the end over `frames` frames, up there.
    void drag(int x0, int y0, int x1, int y1, int frames);
    // A short fast drag released while still moving.
    void fling(int x0, int y0, int x1, int y1);

    // The colour of the pixel at logical (x, y) of the last paint, 0xRRGGBBAA.
    uint32_t pixel(int x, int y) const;

  private:
    void loadContent();

    vesk_test::TestGlContext* m_gl = nullptr;
    int m_width = 320;
    int m_height = 480;
    std::unique_ptr<QelView> m_view;
    QelGraphics3D m_g;
    QelGraphics3D* m_previousGraphics = nullptr;
    QelFont m_font;
    vesk_test::DrawLogRecorder m_log;
    VeskTouchLine m_lines;
    QelTouchPanel m_panel;
    std::unique_ptr<VeskAppHost> m_host;
    std::unique_ptr<VeskAppMain> m_app;
    QelSceneBase* m_scene = nullptr;
    std::unique_ptr<VeskDataSource> m_master;
    std::vector<uint8_t> m_effects;
    std::vector<uint8_t> m_emptyEffects;
    struct Event {
        float x;
        float y;
        int type;
    };
    std::vector<Event> m_queued;
};

}  // namespace test
}  // namespace vesk
