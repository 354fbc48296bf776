// VeskAppMain: the drawn frame and the common textures.
#include <GLES/gl.h>

#include <algorithm>
#include <cstdio>

#include "app/VeskAppMain.h"
#include "engine/framework/QelFont.h"
#include "engine/framework/QelGraphics3D.h"

namespace {

// Draws one frame and loads the common textures. Paint chooses between the connection notice, the
// boot screens and the current scene, then lays flash, message window, fade and pause over the
// last two. standard2D sets the GL state and a pixel projection before that choice is drawn, and
// paintOverlays sets the projection again because a scene may have changed it. The boot screens
// follow m_bootStep and m_bootHold, and the texture loaders serve both the boot steps and the
// recovery after a lost GL context.
constexpr uint32_t kWhite = 0xffffffffu;
// Colours carry their alpha in the low byte, so this is an opaque grey.
constexpr uint32_t kBootBarFill = 0xa0a0a0ffu;

}  // namespace

void VeskAppMain::standard2D(QelGraphics3D& g) const {
    g.SetBlendMode(1);
    g.SetAlphaTest(false);
    glEnable(GL_COLOR_MATERIAL);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    if (QelFont* f = g.GetSystemFont()) f->SetSize(f->GetSize());
    g.SetMatrixMode(1);
    g.LoadIdentiry();
    // Bottom is the height and top is 0, so one unit is one pixel and y grows downward from the
    // upper left corner.
    g.Ortho(0.0f, static_cast<float>(g.GetDestinationDrawWidth()),
            static_cast<float>(g.GetDestinationDrawHeight()), 0.0f, 0.0f, 1000.0f);
    g.SetMatrixMode(0);
    g.LoadIdentiry();
    g.ResetBindTexture();
}

void VeskAppMain::paintBoot(QelGraphics3D& g) const {
    const int w = g.GetDestinationDrawWidth();
    const int h = g.GetDestinationDrawHeight();
    // Offline, there is no pack download: the bar shows from the first frame drawn after the hold.
    const int barWidth = w - 20;
    const int x = (w - barWidth) / 2;
    const int y = h / 2 - 3;
    g.m_color = kBootBarFill;
    // Multiplying before dividing keeps the integer result exact enough: at width 480 the bar is
    // 460 wide and step 15 fills 230. The cursor reaches 31 after the last step, which would give
    // 475, so the fill is capped at the bar's width.
    g.FillRect(x, y, std::min(barWidth, barWidth * m_bootStep / kBootLastStep), 6);
    g.m_color = kWhite;
    g.DrawRect(x, y, barWidth, 6);
    g.DrawString("NOW LOADING", w / 2, h / 2 - 7, 0x22);
}

void VeskAppMain::paintDownload(QelGraphics3D& g) {
    static const char* const kDots[4] = {"   ", ".  ", ".. ", "..."};
    // The counter runs from 0 to 80, one per drawn frame: no dot for 21 frames, then one, two and
    // three dots for 20 frames each.
    if (m_downloadDots > 80) m_downloadDots = 0;
    const char* dots = kDots[m_downloadDots <= 20   ? 0
                             : m_downloadDots <= 40 ? 1
                             : m_downloadDots <= 60 ? 2
                                                    : 3];
    ++m_downloadDots;
    char text[64];
    // The pack index is zero-based and the progress a fraction: index 0 at 0.5 reads "1/3 [ 50%]".
    std::snprintf(text, sizeof(text), "Download%s : %d/%d [%3.0f%%]", dots, m_packUpdater.GetIndex() + 1, 3,
                  static_cast<double>(m_packUpdater.GetProgress() * 100.0f));
    g.m_color = kWhite;
    g.DrawString(text, g.GetDestinationDrawWidth() / 2, g.GetDestinationDrawHeight() / 2 - 7, 10);
}

void VeskAppMain::paintOverlays(QelGraphics3D& g) {
    const int w = g.GetDestinationDrawWidth();
    const int h = g.GetDestinationDrawHeight();
    g.SetMatrixMode(1);
    g.LoadIdentiry();
    g.Ortho(0.0f, static_cast<float>(w), static_cast<float>(h), 0.0f, 0.0f, 1000.0f);
    g.SetMatrixMode(0);
    g.LoadIdentiry();
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_FOG);
    // The order below is the stacking order: the window lies over the flash, and the fade covers
    // both.
    if (m_flash) {
        g.m_color = m_flashColor;
        g.FillRect(0, 0, w, h);
    }
    if (m_window->IsMsgWindowOpen()) {
        const bool boot = m_currentScene.load() == kSceneBoot;
        // During an online boot the window is held back until the start reply code is positive;
        // offline and in the other scenes it is drawn at once.
        if (!boot || !IsOnline() || m_session.GetStartReplyCode() > 0) m_window->DrawMsgWindow(g);
    }
    if (m_fading.load()) {
        // The black cover deepens over counts 0 to 14: 0 gives alpha 0, 7 gives 127 and 14 gives
        // 255. From 15 on it stays opaque until m_fading is cleared, so the scene switch is hidden
        // and no gradual fade-in follows.
        const int alpha =
            m_fadeCounter < kFadeSwitchFrame
                ? static_cast<int>(std::min(1.0f, static_cast<float>(m_fadeCounter) / 14.0f) * 255.0f)
                : 255;
        g.m_color = static_cast<uint32_t>(alpha & 0xff);
        g.FillRect(0, 0, w, h);
    }
}

void VeskAppMain::paintPause(QelGraphics3D& g) const {
    if (!m_pause) return;
    const int w = g.GetDestinationDrawWidth();
    const int h = g.GetDestinationDrawHeight();
    g.m_color = 0x4c4c4c99u;
    g.FillRect(0, 0, w, h);
    g.m_color = 0x000000ffu;
    g.FillRect(0, h / 2 - 32, w, 64);
    // This method is const while the draw call is given a non-const list, hence the cast.
    UVList& font = const_cast<VeskAppMain*>(this)->m_uvLists[0];
    g.DrawUVDataString(font, 3, "PAUSE", w / 2, h / 2 - 6, static_cast<int>(kWhite), 0x22);
    // The prompt blinks: shown for counts 0 to 3, hidden for 4 to 7, and so on.
    if ((m_pauseCounter / 4) % 2 == 0) {
        g.DrawUVDataString(font, 2, "TOUCH TO CONTINUE", w / 2, h / 2 + 6, static_cast<int>(kWhite), 10);
    }
}

bool VeskAppMain::Paint(QelGraphics3D& g) {
    // The queued sound goes out before any early return, so it plays on notice frames too.
    m_sound.playQueuedSE();
    g.SetFixViewPort();
    const int scene = m_currentScene.load();
    // Step 8 or later means the save and any start reply have been handled in step 7; a first
    // start that still lacks a reply then stops at the notice.
    const bool firstStartBlocked =
        m_tutorialPending && !m_session.HasStartReply() && scene == kSceneBoot && m_bootStep >= 8;
    // The notice branch returns before the overlays are drawn, so an open window has to suppress
    // this test to be seen.
    const bool versionBlocked = !IsOnline() && !m_window->IsMsgWindowOpen() && versionGateClosed();
    if (firstStartBlocked || versionBlocked) {
        standard2D(g);
        // While a restart is pending the frame is set up but carries no text.
        if (!m_restartRequest) {
            g.m_color = kWhite;
            if (QelFont* f = g.GetSystemFont()) f->SetSize(14);
            const int w = g.GetDestinationDrawWidth();
            const int h = g.GetDestinationDrawHeight();
            const char* text = GetSystemMessage(kMessageConnectionFailed);
            g.DrawStringR(text != nullptr ? text : "", w / 2, h / 5, 0x12, w - 64);
        }
        return true;
    }
    standard2D(g);
    if (scene == kSceneBoot) {
        // The bar needs the hold to be over and no pack download outstanding: offline, no start
        // reply, or the updater done.
        if ((!IsOnline() || !m_session.HasStartReply() ||
             m_packUpdater.GetState() == VeskPackUpdater::kStateDone) &&
            m_bootHold <= 0) {
            paintBoot(g);
        } else {
            paintDownload(g);
            // Drawing the download screen ends the hold. Offline, the first boot frame therefore
            // shows this screen and the next one the bar.
            m_bootHold = 0;
        }
    } else if (scene != kSceneNone) {
        QelSceneBase* s = GetScene(scene);
        // A scene that returns false ends the frame here, without overlays or pause, and the
        // result is passed to the caller. An empty slot is skipped and the overlays are still
        // drawn.
        if (s != nullptr && !s->Paint(g)) return false;
        if (m_busyOverlay) {
            // Flag 113 makes the cover opaque black; otherwise the scene shows through at about
            // half strength. The busy effect is painted after the cover so that it is not dimmed.
            g.m_color = GetTutorialFlag(113) ? 0x000000ffu : 0x00000080u;
            g.FillRect(0, 0, g.GetDestinationDrawWidth(), g.GetDestinationDrawHeight());
            g.m_color = kWhite;
            m_busyEffect.Paint(g);
        }
        m_effectManager.Paint(g, 0, nullptr);
    }
    paintOverlays(g);
    paintPause(g);
    return true;
}

void VeskAppMain::LostGLContext() {
    // GL textures are lost with their context, and so is their filter setting, so both are
    // restored for texture 0. These are the two common textures the boot loads; the current scene
    // is told last, when they are back.
    if (LoadCommonTexture(0) && m_textures[0].IsEnable())
        m_textures[0].SetMinMagFilter(GL_NEAREST, GL_NEAREST);
    LoadCommonTexture(1);
    if (QelSceneBase* s = GetScene(m_currentScene.load())) s->LostGLContext();
}

bool VeskAppMain::LoadCommonTexture(int i) {
    if (i < 0 || i >= kCommonTextureCount) return false;
    char name[32];
    if (m_bigTexture) {
        // For i = 3 this tries "img_big3.bin" and falls back to "img3.bin" when that does not
        // load.
        std::snprintf(name, sizeof(name), "img_big%d.bin", i);
        if (m_textures[i].LoadTextureForFileManager(name, &VeskCommonFileManager())) {
            // The scale follows the file that was loaded, not the flag: a fallback to the normal
            // image gets 2.
            m_textures[i].SetUVScale(4.0f);
            return true;
        }
    }
    std::snprintf(name, sizeof(name), "img%d.bin", i);
    if (m_textures[i].LoadTextureForFileManager(name, &VeskCommonFileManager())) {
        m_textures[i].SetUVScale(2.0f);
        return true;
    }
    return false;
}

bool VeskAppMain::LoadCommonTexture(int i, const char* name) {
    if (i < 0 || i >= kCommonTextureCount) return false;
    // Unlike the numbered form, this one and the buffer form leave the UV scale alone, so a caller
    // that needs another scale must set it.
    return m_textures[i].LoadTextureForFileManager(name, &VeskCommonFileManager());
}

bool VeskAppMain::LoadCommonTexture(int i, bytearray& data) {
    if (i < 0 || i >= kCommonTextureCount) return false;
    return m_textures[i].LoadTextureForBuffer(data, 0);
}

void VeskAppMain::ReleaseTexture(int i) {
    // An index outside 0 to 127 is ignored without notice.
    if (i >= 0 && i < kCommonTextureCount) m_textures[i].Release();
}
