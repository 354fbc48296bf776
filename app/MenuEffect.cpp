/*
 * Holds at most one instance from the effect manager, kept between calls only for the two flag
 * values tested in PlayEffect; with other flags the effect is started and then forgotten here.
 */
#include "app/MenuEffect.h"

#include "engine/framework/QelEffectManager.h"

MenuEffect::~MenuEffect() {
    free();
}

void MenuEffect::SetManager(QelEffectManager* manager) {
    // The instance has to go back to the manager that made it, so this comes before the pointer is
    // replaced.
    free();
    m_manager = manager;
}

void MenuEffect::free() {
    if (m_effect != nullptr && m_manager != nullptr) m_manager->FreeEffect(m_effect);
    m_effect = nullptr;
}

void MenuEffect::PlayEffect(bool loop, const vector2* position) {
    free();
    m_frozen = false;
    if (m_bank < 0 || m_manager == nullptr) return;
    if (position != nullptr) m_position = *position;
    EffectData* e = m_manager->Play(m_bank, m_index, (loop ? EffectData::kLoop : 0) | m_flags, 0, 0, 0);
    if (e == nullptr) return;
    e->m_position = vector3(m_position.x, m_position.y, 0.0f);
    // An exact match: both flags together, or either with another bit, leave m_effect null, and
    // Run and Paint then do nothing.
    if (m_flags == EffectData::kHidden || m_flags == EffectData::kKeep) m_effect = e;
}

void MenuEffect::PlayOneFrame() {
    PlayEffect(false, nullptr);
    m_frozen = true;
}

void MenuEffect::Run() {
    if (m_effect != nullptr && !m_frozen) m_effect->Run();
}

void MenuEffect::Paint(QelGraphics3D& g) {
    if (m_effect == nullptr) return;
    m_effect->m_position = vector3(m_position.x, m_position.y, 0.0f);
    m_effect->Draw(g, nullptr);
}

void MenuEffect::StopEffect() {
    free();
    m_frozen = false;
}

void MenuEffect::SetFrame(int frame) {
    if (m_effect != nullptr) m_effect->SetFrame(frame);
}

int MenuEffect::GetFrame() const {
    return m_effect != nullptr ? m_effect->GetFrame() : 0;
}

int MenuEffect::GetFrameMax() const {
    return m_effect != nullptr ? m_effect->GetFrameMax() : 0;
}
