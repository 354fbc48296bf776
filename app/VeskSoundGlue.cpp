/*
 * Connects the menus to the sound manager: a table of effects by slot, one queued effect, and the
 * switch between menu music and stage preview. VeskSoundGlue decides what should sound and calls
 * m_out, while VeskSoundManagerOutput passes such calls on to QelSoundManager. Slot 0 with the
 * menu source carries the music and slot 1 with the preview source the preview; a source is
 * stopped before its slot is unloaded.
 */
#include "app/VeskSoundGlue.h"
#include "online/VeskServerQuery.h"

#include <cstring>

#include "engine/framework/QelSoundManager.h"

namespace {

struct EffectRow {
    const char* file;
    float volume;
};

// Slots 0 (menu music) and 1 (preview) are never played through the queue.
constexpr EffectRow kEffects[VeskSoundGlue::kSlotCount] = {
    {nullptr, 0.0f},
    {nullptr, 0.0f},
    {"SE_TITLE.m4a", 1.0f},
    {"SE_PAGE.m4a", 1.0f},
    {"SE_KETTEI.m4a", 0.75f},
    {"SE_CANCEL.m4a", 1.0f},
    {"SE_VESK.m4a", 1.0f},
    {"SE_CLEAR.m4a", 0.9f},
    {"SE_FAIL.m4a", 1.0f},
    {"SE_RANK.m4a", 0.75f},
    {"SE_OPTION.m4a", 1.0f},
    {"SE_INFO.m4a", 0.75f},
    {"SE_GUP.m4a", 1.0f},
    {"SE_ARRANGE.m4a", 1.0f},
    {"SE_LVUP.m4a", 1.0f},
    {"SE_TAP_UP.m4a", 1.0f},
    {"SE_TAP_DOWN.m4a", 1.0f},
    {"SE_NEXT.m4a", 0.75f},
    {"SE_EVENT_CLEAR1.m4a", 1.0f},
    {"SE_EVENT_CLEAR2.m4a", 1.0f},
    {"SE_EVENT_CLEAR3.m4a", 1.0f},
    {"SE_EVENT_CLEAR4.m4a", 1.0f},
    {"SE_EVENT_CLEAR5.m4a", 1.0f},
    {"SE_WARNING.m4a", 1.0f},
};

}  // namespace

// The source is first only prepared, so that its volume is set before it is heard. False means
// that the manager gave no source.
bool VeskSoundManagerOutput::playEffect(int slot, float volume) {
    QelSoundSource* s = m_manager.Play(QelSoundManager::kEffectChannel, slot, false, true);
    if (s == nullptr) return false;
    s->SetVolume(volume);
    s->Play(0.0f);
    return true;
}

void VeskSoundManagerOutput::play(int source, int slot, bool loop, bool prepareOnly) {
    m_manager.Play(source, slot, loop, prepareOnly);
}

void VeskSoundManagerOutput::stop(int source) {
    m_manager.Stop(source, false);
}

void VeskSoundManagerOutput::unload(int slot) {
    m_manager.UnloadSoundData(slot);
}

bool VeskSoundManagerOutput::load(const char* name, int slot) {
    return m_manager.LoadSoundData(name, slot, 0);
}

// A buffer without data counts as not loaded and gives an empty name, which keeps PlayMenuBGM from
// taking a stale name for loaded music.
std::string VeskSoundManagerOutput::loadedName(int slot) const {
    const QelSoundBuffer* b = m_manager.GetBuffer(slot);
    return b != nullptr && b->GetData() != nullptr ? b->GetName() : std::string();
}

bool VeskSoundManagerOutput::isPlaying(int source) const {
    QelSoundSource* s = m_manager.GetSource(source);
    return s != nullptr && s->IsPlay();
}

void VeskSoundManagerOutput::setVolume(int source, float volume) {
    QelSoundSource* s = m_manager.GetSource(source);
    if (s != nullptr) s->SetVolume(volume);
}

void VeskSoundManagerOutput::setPlaySecTime(int source, float sec) {
    QelSoundSource* s = m_manager.GetSource(source);
    if (s != nullptr) s->SetPlaySecTime(sec);
}

void VeskSoundManagerOutput::playReady(int source) {
    m_manager.PlayReady(source);
}

const char* VeskSoundGlue::effectFile(int slot) {
    return slot >= 0 && slot < kSlotCount ? kEffects[slot].file : nullptr;
}

float VeskSoundGlue::effectVolume(int slot) {
    return slot >= 0 && slot < kSlotCount ? kEffects[slot].volume : 0.0f;
}

// The queue holds one slot and is emptied before playing, so a request sounds at most once and is
// not repeated if it cannot start.
void VeskSoundGlue::playQueuedSE() {
    const int slot = m_queuedSE;
    m_queuedSE = -1;
    if (slot < 1) return;
    m_out->playEffect(slot, effectVolume(slot));
}

// Slots without a file, 0 and 1 among them, return before the unload, so music and preview data
// are not disturbed.
bool VeskSoundGlue::loadEffectSlot(int slot) {
    const char* name = effectFile(slot);
    if (name == nullptr) return false;
    m_out->unload(slot);
    return m_out->load(name, slot);
}

// Music that is already loaded keeps its position and volume: volume and start are ignored, and
// playback resumes only if it had stopped.
void VeskSoundGlue::PlayMenuBGM(const char* name, float volume, float start) {
    if (name == nullptr) return;
    m_out->stop(kPreviewSource);
    m_out->unload(1);
    if (m_out->loadedName(0) == name) {
        if (!m_out->isPlaying(kMenuSource)) m_out->playReady(kMenuSource);
        return;
    }
    m_out->stop(kMenuSource);
    m_out->unload(0);
    m_out->load(name, 0);
    m_out->setVolume(kMenuSource, volume);
    // A start offset needs three steps: prepare the source, seek, then release it, so the
    // beginning is not heard first.
    if (start > 0.0f) {
        m_out->play(kMenuSource, 0, true, true);
        m_out->setPlaySecTime(kMenuSource, start);
        m_out->playReady(kMenuSource);
        return;
    }
    m_out->play(kMenuSource, 0, true, false);
}

// An id below 1 returns to the menu music. Otherwise both sources are silenced, both slots emptied
// and the id noted as a request; no preview is loaded here.
void VeskSoundGlue::PlayStageBGM(int id) {
    if (id < 1) {
        m_previewActive = false;
        PlayMenuBGM(kMenuMusic, 0.75f, 0.0f);
        m_previewStageId = id;
        return;
    }
    m_previewActive = true;
    m_previewRequestId = id;
    m_out->stop(kMenuSource);
    m_out->stop(kPreviewSource);
    m_out->unload(0);
    m_out->unload(1);
    m_previewStageId = id;
}

// Unlike PlayStageBGM, leaves m_previewActive and m_previewRequestId alone.
void VeskSoundGlue::StartAudition(int id) {
    m_out->stop(kPreviewSource);
    m_out->unload(1);
    m_previewStageId = id;
    if (id < 1) {
        PlayMenuBGM(kMenuMusic, 0.75f, 0.0f);
        return;
    }
    m_out->stop(kMenuSource);
    m_out->unload(0);
}

// Calls share one static buffer, so a kept pointer shows the latest code. Three bytes are copied:
// two letters and the terminator.
const char* VeskLanguageCode(int language) {
    static char code[3];
    const char* text = vesk_serverLanguageCode(language);
    std::memcpy(code, text, 3);
    return code;
}
