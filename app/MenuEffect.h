#pragma once
// One effect of the effect manager held for a menu screen or the busy
// overlay: which effect to play and where, the running instance when the
// play flags keep it (exactly 0x2000 or 0x1000), and a frozen switch that
// stops Run from advancing it.
//
// The manager is handed over at construction (the application's, once it
// exists); without one nothing plays.
//
// Threads: rendering thread only.
#include "engine/framework/QelMath.h"

class EffectData;
class QelEffectManager;
class QelGraphics3D;

class MenuEffect {
  public:
    explicit MenuEffect(QelEffectManager* manager = nullptr) : m_manager(manager) {}
    virtual ~MenuEffect();
    MenuEffect(const MenuEffect&) = delete;
    MenuEffect& operator=(const MenuEffect&) = delete;

    void SetManager(QelEffectManager* manager);
    // Frees a running instance, unfreezes, and starts the effect when the
    // bank is not negative; position (may be null) replaces the stored one.
    void PlayEffect(bool loop, const vector2* position);
    // Plays once and stays on the first frame.
    void PlayOneFrame();
    void Run();
    void Paint(QelGraphics3D& g);
    void StopEffect();
    void SetFrame(int frame);
    int GetFrame() const;
    int GetFrameMax() const;

    int m_bank = -1;
    int m_index = -1;
    int m_flags = 0;
    vector2 m_position;

    EffectData* GetEffect() const { return m_effect; }
    bool IsFrozen() const { return m_frozen; }

  private:
    void free();

    QelEffectManager* m_manager = nullptr;
    EffectData* m_effect = nullptr;
    bool m_frozen = false;
};
