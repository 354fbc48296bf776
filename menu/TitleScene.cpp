/*
 * Runs the title scene from set-up to the hand-over to the menu. Initialize loads the textures,
 * music and two effects that suit the screen's aspect class. Run and Paint then share m_frame: Run
 * advances it, and Paint takes the effects' frame and the prompt's alpha from it. Finalize gives
 * everything back and relies on m_texture, -1 while nothing is loaded, to skip a second release.
 */
#include "menu/TitleScene.h"

#include <cstdlib>

#include "app/VeskAppMain.h"
#include "engine/framework/QelEffectManager.h"
#include "engine/framework/QelGraphics3D.h"
#include "engine/framework/QelTouchPanel.h"
#include "engine/framework/QelView.h"
#include "engine/host/veskViewController.h"
#include "menu/MenuDraw.h"

namespace {

constexpr const char* kTitleMusic = "Begin_TITLE.m4a";

// Stops sound slot 0 before unloading its data. Initialize uses this too, to clear the slot for
// the title music.
void stopMusic(VeskAppMain& app) {
    app.GetSoundManager().Stop(0, false);
    app.GetSoundManager().UnloadSoundData(0);
}

}  // namespace

TitleScene::Layout TitleScene::GetLayout(int aspectClass) {
    switch (aspectClass) {
        case 1:
            return {15, 76, 1.0f, 0.0f, -8.0f, 1.0f};
        case 2:
            return {21, 93, 1.334f, 1.0f, -12.0f, 1.172f};
        // Class 0 and any value not listed get the 3:2 layout.
        default:
            return {9, 49, 1.0f, 0.0f, 0.0f, 1.0f};
    }
}

int TitleScene::CalcBlinkAlpha(int frame, int period) {
    // A missing effect (-1) or one of 0 or 1 frames has no half period to divide by.
    if (period < 2) return 255;
    const int half = period / 2;
    const int t = frame % period;
    // A triangle wave: with period 60, half is 30, so frame 0 gives 0, frame 15 gives 255 - 127 =
    // 128 and frame 30 gives 255, after which it falls again. With an odd period the distance from
    // half still never exceeds half, so alpha stays within 0 to 255.
    return 255 - std::abs(t - half) * 255 / half;
}

void TitleScene::Initialize() {
    VeskAppMain* app = VeskAppMain::GetMain();
    m_frame = 0;
    if (app == nullptr) return;
    const Layout layout = GetLayout(GetAspectClass());
    m_texture = layout.texture;
    app->LoadCommonTexture(m_texture);
    app->LoadCommonTexture(kOverlayTexture);

    stopMusic(*app);
    QelSoundManager& sound = app->GetSoundManager();
    sound.LoadSoundData(kTitleMusic, 0, false);
    if (QelSoundSource* source = sound.GetSource(0)) source->SetVolume(0.5f);
    app->PlaySound(0, 0);

    QelEffectManager& effects = app->GetEffectManager();
    const float w = static_cast<float>(GetScreenWidth() / 2);
    const float h = static_cast<float>(GetScreenHeight() / 2);
    m_titleEffect = effects.Play(0, layout.effect, EffectData::kHidden, 0, 0, 0);
    if (m_titleEffect != nullptr) {
        m_titleEffect->SetFrame(m_frame);
        m_titleEffect->m_position = vector3(w, h, 0.0f);
        m_titleEffect->m_scale = vector3(layout.scale, layout.scale, 1.0f);
    }
    m_overlayEffect = effects.Play(0, kOverlayEffect, EffectData::kHidden, 0, 0, 0);
    if (m_overlayEffect != nullptr) {
        m_overlayEffect->SetFrame(m_frame);
        // For class 2 this gives w + 0.5 and h - 11.5.
        m_overlayEffect->m_position = vector3(w - 0.5f + layout.overlayDx, h + 0.5f + layout.overlayDy, 0.0f);
        m_overlayEffect->m_scale = vector3(layout.overlayScale, layout.overlayScale, 1.0f);
    }
}

void TitleScene::Finalize() {
    VeskAppMain* app = VeskAppMain::GetMain();
    // The destructor calls Finalize again, so after an earlier call this branch ends it with
    // nothing to release.
    if (app == nullptr || m_texture < 0) {
        m_titleEffect = m_overlayEffect = nullptr;
        return;
    }
    QelEffectManager& effects = app->GetEffectManager();
    if (m_titleEffect != nullptr) effects.FreeEffect(m_titleEffect);
    if (m_overlayEffect != nullptr) effects.FreeEffect(m_overlayEffect);
    m_titleEffect = m_overlayEffect = nullptr;
    app->ReleaseTexture(m_texture);
    app->ReleaseTexture(kOverlayTexture);
    m_texture = -1;
    stopMusic(*app);
}

void TitleScene::Run() {
    VeskAppMain* app = VeskAppMain::GetMain();
    QelTouchPanel* panel = app != nullptr ? app->GetTouchInfo() : nullptr;
    if (panel != nullptr) {
        panel->StartTouchRectCheck();
        panel->SetTouchRect(0, 0, GetScreenWidth(), GetScreenHeight(), 1);
        if (panel->IsTrigger() && panel->GetHitTouchRectID(0) == 1) {
            app->PlaySE(2);
            app->ChangeScene(VeskAppMain::kSceneMenu);
        }
    }
    // Counts even without a touch panel, so the animation does not depend on input.
    ++m_frame;
}

bool TitleScene::Paint(QelGraphics3D& g) {
    for (EffectData* e : {m_titleEffect, m_overlayEffect}) {
        if (e == nullptr) continue;
        e->SetFrame(m_frame);
        e->Draw(g, nullptr);
    }
    VeskAppMain* app = VeskAppMain::GetMain();
    // Without the app the period is -1, which CalcBlinkAlpha turns into an opaque prompt.
    const int period = app != nullptr ? app->GetEffectManager().CalcPlayFrame(0, kBlinkEffect) : -1;
    const int alpha = CalcBlinkAlpha(m_frame, period);
    const int colour =
        alpha > 254 ? static_cast<int>(0xFFFFFFFFu) : MenuWithAlpha(static_cast<int>(0xFFFFFFFFu), alpha);
    UVList* fonts = MenuGetUVList(0);
    if (fonts != nullptr && app != nullptr) {
        const char* text = app->GetSystemMessage(kPromptMessage);
        g.DrawUVDataString(*fonts, 1, text != nullptr ? text : "", GetScreenWidth() / 2,
                           GetScreenHeight() / 2 + 160, colour, 10);
    }
    return true;
}
