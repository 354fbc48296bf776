#pragma once
// Scene 1: the title artwork as an effect, a second effect over it, the title
// music and a prompt that blinks with the period of effect 49; a touch that
// begins in the scene goes on to the menu scene.
//
// Threads: rendering thread only.
#include "engine/framework/QelSceneBase.h"

class EffectData;

class TitleScene : public QelSceneBase {
  public:
    static constexpr int kPromptMessage = 167;
    static constexpr int kBlinkEffect = 49;
    static constexpr int kOverlayEffect = 59;
    static constexpr int kOverlayTexture = 10;

    // What the scene shows for an aspect class (0 3:2, 1 16:9, 2 tall).
    struct Layout {
        int texture;
        int effect;
        float scale;
        float overlayDx;
        float overlayDy;
        float overlayScale;
    };
    static Layout GetLayout(int aspectClass);
    // The prompt's alpha at frame for a blink period (opaque for a period below 2).
    static int CalcBlinkAlpha(int frame, int period);

    TitleScene() = default;
    ~TitleScene() override { Finalize(); }
    TitleScene(const TitleScene&) = delete;
    TitleScene& operator=(const TitleScene&) = delete;

    void Initialize() override;
    void Finalize() override;
    void Run() override;
    bool Paint(QelGraphics3D& g) override;

    int GetFrame() const { return m_frame; }
    EffectData* GetTitleEffect() const { return m_titleEffect; }
    EffectData* GetOverlayEffect() const { return m_overlayEffect; }

  private:
    int m_frame = 0;
    int m_texture = -1;  // the layout's title texture while initialised
    EffectData* m_titleEffect = nullptr;
    EffectData* m_overlayEffect = nullptr;
};
