/*
 * Plays sounds held whole in memory on a fixed row of sources, each driving one player of
 * gpSoundCore. Loading fills a numbered buffer through the manager's file loader; playing picks a
 * source, binds the buffer to it, sets the loop and starts the player. Buffers own the sound data
 * and sources merely point to them, so a buffer is taken off its sources before its data is freed.
 * A source remembers volume, loop and buffer itself, which lets it replace a player after a core
 * error and carry on. Until Initialize has run, the counts are zero and lookups give null.
 */
#include "engine/framework/QelSoundManager.h"

#include <new>

#include "qelc/QelcHeap.h"
#include "qelc/QelcLibUtil.h"
#include "qelc/QelcSoundCore.h"

namespace {

// Paused counts as active, so StopPlayer also ends a paused sound.
bool isActive(qelc::QelcSoundPlayer* player) {
    if (player == nullptr) return false;
    const int state = player->getState();
    return state == qelc::QelcSoundPlayer::kStatePlaying || state == qelc::QelcSoundPlayer::kStatePaused;
}

// The error is asked of the core as a whole, not of one player. Without a core no error is
// reported, which ends the retry loops.
bool coreReportsError() {
    return gpSoundCore != nullptr && gpSoundCore->getError();
}

// Whole seconds of process time, as the diagnostic clock gives them.
double diagnosticNow() {
    return static_cast<double>(qelc_getElapsedMillisecond() / 1000);
}

}  // namespace

bool LoadAudioFileDataInfoExt(const char* /*name*/, int& /*size*/,
                              AudioStreamBasicDescription& /*description*/, int& /*offset*/, int /*flags*/) {
    return true;
}

// ---- QelSoundBuffer

QelSoundBuffer::~QelSoundBuffer() {
    // Unlike Release, this does not unbind sources; the manager releases its buffers before it
    // deletes them.
    qelc_free(m_data);
    m_data = nullptr;
}

void QelSoundBuffer::Initialize(QelSoundManager* manager) {
    // Runs before m_manager changes, so that sources of the previous manager let go of the data.
    Release();
    m_manager = manager;
}

bool QelSoundBuffer::LoadData(const char* name, int /*flag*/) {
    // The old sound goes first, so a failed load leaves the buffer without data rather than with
    // the previous sound.
    Release();
    if (name == nullptr) return false;
    m_name = name;
    std::string fileName = m_name;
    // Only the name handed to the loader changes: "theme.m4a" is opened as "theme.ogg", while
    // m_name keeps "theme.m4a" for the comparison in LoadSoundData.
    const size_t at = fileName.find(".m4a");
    if (at != std::string::npos) fileName.replace(at, 4, ".ogg");
    QelSoundFileLoader loader = m_manager != nullptr ? m_manager->GetFileLoader() : nullptr;
    if (loader == nullptr) return false;
    int len = 0;
    void* data = loader(fileName.c_str(), &len);
    // A block with no length counts as a failure and is freed here. m_name stays set, but
    // LoadSoundData also looks at the data and so will try again.
    if (data == nullptr || len <= 0) {
        qelc_free(data);
        return false;
    }
    m_data = data;
    m_size = len;
    return true;
}

void QelSoundBuffer::Release() {
    if (m_manager != nullptr) {
        // No player may keep reading the data once it is freed.
        for (int i = 0; i < m_manager->GetSourceCount(); ++i) {
            QelSoundSource* source = m_manager->GetSource(i);
            if (source->GetBuffer() != this) continue;
            // Stops the player and takes the resource from it; the source keeps its player for the
            // next sound.
            source->SetBuffer(nullptr);
        }
    }
    qelc_free(m_data);
    m_data = nullptr;
    m_size = 0;
    m_name.clear();
}

// ---- QelSoundSource

bool QelSoundSource::Create() {
    // An existing player is kept, so calling this again does not take a second one from the core.
    if (m_player != nullptr) return true;
    if (gpSoundCore == nullptr) return false;
    m_player = gpSoundCore->createPlayer();
    return m_player != nullptr;
}

void QelSoundSource::Release() {
    // Once the core is gone there is nothing to give the player back to, and only the pointer is
    // dropped.
    if (m_player != nullptr && gpSoundCore != nullptr) gpSoundCore->destroyPlayer(m_player);
    m_player = nullptr;
}

void QelSoundSource::StopPlayer() {
    if (isActive(m_player)) m_player->stop();
}

void QelSoundSource::BindBuffer() {
    if (m_player == nullptr) return;
    if (m_buffer != nullptr && m_buffer->GetData() != nullptr) {
        m_player->setResource(m_buffer->GetData(), m_buffer->GetSize(), m_streaming != 0);
        // The loop setting is repeated with each binding because a replacement player does not
        // have it yet.
        m_player->setLoop(m_loop != 0);
    } else {
        m_player->unsetResource();
    }
}

void QelSoundSource::SetBuffer(QelSoundBuffer* buffer) {
    // Stored even without a player, so that ReCreate can bind it once one exists.
    m_buffer = buffer;
    if (m_player == nullptr) return;
    StopPlayer();
    BindBuffer();
}

void QelSoundSource::SetVolume(float volume) {
    // Kept even without a player; Play and ReCreate apply it later.
    m_volume = volume;
    if (m_player != nullptr) m_player->setVolume(volume);
}

void QelSoundSource::SetLoop(bool loop) {
    // Ignored while no buffer is bound, so SetBuffer has to come first.
    if (m_player == nullptr || m_buffer == nullptr) return;
    m_loop = loop ? 1 : 0;
    m_player->setLoop(loop);
}

// Restores the resource and loop but not the volume, which Play and ReCreate set afterwards. If no
// new player can be had, m_player stays null and callers must check it.
void QelSoundSource::ReplacePlayer() {
    Release();
    if (!Create()) return;
    BindBuffer();
}

void QelSoundSource::Play(float sec) {
    if (m_player == nullptr || m_buffer == nullptr) return;
    const float total = m_player->getTotalSec();
    // sec is only compared with the length, never sought to: a 3-second sound with sec = 5 is not
    // started. A length of zero or less does not block playing.
    if (total > 0.0f && total <= sec) return;
    for (int attempt = 0; attempt < kMaxTries; ++attempt) {
        // The first try keeps the current player unless the core already reports an error; each
        // later try follows a failed start and takes a new one.
        if (attempt == 0) {
            ReCreate(false);
        } else {
            ReplacePlayer();
        }
        if (m_player == nullptr) return;
        m_player->setVolume(m_volume);
        m_player->play();
        m_startTime = diagnosticNow();
        if (!coreReportsError()) return;
    }
}

void QelSoundSource::Stop(bool recreate) {
    if (m_player == nullptr || m_buffer == nullptr) return;
    StopPlayer();
    if (recreate) ReCreate(false);
    m_startTime = 0.0;
}

void QelSoundSource::ReCreate(bool force) {
    if (m_player == nullptr) {
        if (Create()) BindBuffer();
    } else if (!force) {
        // The state is not used; the error check that follows decides whether the player is
        // replaced.
        m_player->getState();
        if (coreReportsError()) ReplacePlayer();
    } else {
        int replaced = 0;
        // Force replaces the player at least once, then again while the core reports an error, up
        // to kMaxTries in total.
        do {
            ReplacePlayer();
            ++replaced;
        } while (replaced < kMaxTries && coreReportsError());
    }
    if (m_player != nullptr) m_player->setVolume(m_volume);
}

bool QelSoundSource::SetPlaySecTime(float t) {
    if (m_player == nullptr || m_buffer == nullptr) return true;
    // With a length of 10, t = 8.5 seeks and t = 9 does not. The negated test also turns away a
    // NaN.
    if (!(t < m_player->getTotalSec() - 1.0f)) return true;
    m_player->setPositionFromSec(t);
    return false;
}

double QelSoundSource::GetPlaySecTime() {
    if (m_player == nullptr || m_buffer == nullptr) return 0.0;
    return m_player->getPositionFromSec();
}

float QelSoundSource::GetPlayEndTime() {
    if (m_player == nullptr || m_buffer == nullptr) return 0.0f;
    return m_player->getTotalSec();
}

bool QelSoundSource::IsPlay() {
    if (m_player == nullptr || m_buffer == nullptr) return false;
    // A paused sound gives false here, although StopPlayer treats it as active.
    return m_player->getState() == qelc::QelcSoundPlayer::kStatePlaying;
}

bool QelSoundSource::IsUseEnable() {
    if (m_player == nullptr || m_buffer == nullptr) return false;
    m_player->getState();
    return !coreReportsError();
}

// ---- QelSoundManager

QelSoundManager::~QelSoundManager() {
    if (m_sources != nullptr || m_buffers != nullptr) Release();
}

bool QelSoundManager::Initialize(int channels, int buffers) {
    if (m_sources != nullptr || m_buffers != nullptr) Release();
    if (channels < 0) channels = 0;
    if (buffers < 0) buffers = 0;
    // With -1 the first effect lands on voice 0, and PlayReady can tell that no effect was chosen
    // yet.
    m_poolCounter = -1;
    m_channels = channels;
    // The pool voices follow the channels: with 3 channels there are 8 sources, 0 to 2 for the
    // channels and 3 to 7 for the pool.
    m_sourceCount = channels + kPoolVoices;
    m_sources = new (std::nothrow) QelSoundSource[m_sourceCount];
    // A failed allocation leaves a count of zero, so the loops and index checks hold; the method
    // still returns true.
    if (m_sources == nullptr) m_sourceCount = 0;
    for (int i = 0; i < m_sourceCount; ++i) {
        m_sources[i].Create();
        m_sources[i].SetStreaming(i == 0);
        m_sources[i].SetVolume(1.0f);
    }
    m_bufferCount = buffers;
    m_buffers = buffers > 0 ? new (std::nothrow) QelSoundBuffer[buffers] : nullptr;
    if (m_buffers == nullptr) m_bufferCount = 0;
    for (int i = 0; i < m_bufferCount; ++i) m_buffers[i].Initialize(this);
    m_state = kStateRunning;
    return true;
}

void QelSoundManager::Release() {
    // Buffers go first, because their Release walks the sources to unbind itself and needs them
    // alive.
    for (int i = 0; i < m_bufferCount; ++i) m_buffers[i].Release();
    delete[] m_buffers;
    m_buffers = nullptr;
    m_bufferCount = 0;
    for (int i = 0; i < m_sourceCount; ++i) m_sources[i].Release();
    delete[] m_sources;
    m_sources = nullptr;
    m_sourceCount = 0;
    m_channels = 0;
    m_poolCounter = -1;
    m_state = kStateReleased;
}

QelSoundSource* QelSoundManager::GetSource(int index) const {
    if (index < 0 || index >= m_sourceCount) return nullptr;
    return &m_sources[index];
}

QelSoundBuffer* QelSoundManager::GetBuffer(int slot) const {
    if (slot < 0 || slot >= m_bufferCount) return nullptr;
    return &m_buffers[slot];
}

bool QelSoundManager::LoadSoundData(const char* name, int slot, int /*flag*/) {
    QelSoundBuffer* buffer = GetBuffer(slot);
    if (buffer == nullptr || name == nullptr) return false;
    // The same sound already in the slot is kept, so sources playing it are not interrupted.
    // Another name replaces the slot's contents.
    if (buffer->GetData() != nullptr && buffer->GetName() == name) return true;
    return buffer->LoadData(name);
}

bool QelSoundManager::UnloadSoundData(int slot) {
    QelSoundBuffer* buffer = GetBuffer(slot);
    if (buffer == nullptr) return false;
    buffer->Release();
    return true;
}

QelSoundSource* QelSoundManager::Play(int channel, int slot, bool loop, bool prepareOnly) {
    QelSoundBuffer* buffer = GetBuffer(slot);
    if (buffer == nullptr) return nullptr;
    return Play(channel, buffer, loop, prepareOnly);
}

QelSoundSource* QelSoundManager::Play(int channel, QelSoundBuffer* buffer, bool loop, bool prepareOnly) {
    if (channel < 0 || channel >= m_sourceCount || buffer == nullptr) return nullptr;
    QelSoundSource* source = nullptr;
    bool bound = false;
    if (channel == kEffectChannel) {
        for (int i = 0; i < kPoolVoices; ++i) {
            QelSoundSource* voice = &m_sources[m_channels + i];
            if (voice->GetPlayer() == nullptr || voice->GetBuffer() != buffer) continue;
            // The same effect again restarts on its voice.
            voice->StopPlayer();
            voice->ClearStartTime();
            // Play starts from the current position, so a restart has to rewind first.
            voice->GetPlayer()->setPositionFromSec(0.0f);
            // Lets PlayReady find this voice and makes the next new effect take the one after it.
            m_poolCounter = i;
            source = voice;
            bound = true;
            break;
        }
        if (source == nullptr) {
            // Goes round the pool, 4 being followed by 0. The voice is taken even if it still
            // plays, which cuts that sound off.
            m_poolCounter = (m_poolCounter + 1) % kPoolVoices;
            source = &m_sources[m_channels + m_poolCounter];
        }
    } else {
        source = &m_sources[channel];
    }
    if (!bound) {
        source->StopPlayer();
        source->ClearStartTime();
        source->SetBuffer(buffer);
    }
    // Has to follow SetBuffer, since SetLoop does nothing on a source without a buffer.
    source->SetLoop(loop);
    if (!prepareOnly) source->Play(0.0f);
    return source;
}

void QelSoundManager::PlayReady(int channel) {
    if (channel < 0 || channel >= m_sourceCount) return;
    QelSoundSource* source = nullptr;
    if (channel == kEffectChannel) {
        // Starts the voice that the last Play on the effect channel chose, normally one made with
        // prepareOnly.
        source = m_poolCounter < 0 ? &m_sources[kEffectChannel] : &m_sources[m_channels + m_poolCounter];
    } else {
        source = &m_sources[channel];
    }
    source->Play(0.0f);
}

void QelSoundManager::Stop(int channel, bool recreate) {
    if (channel < 0 || channel >= m_sourceCount) return;
    // Stops the whole pool and ignores recreate; the voices keep their buffers, so the same effect
    // can restart on its voice.
    if (channel == kEffectChannel) {
        for (int i = 0; i < kPoolVoices; ++i) {
            QelSoundSource* voice = &m_sources[m_channels + i];
            voice->StopPlayer();
            voice->ClearStartTime();
        }
        return;
    }
    m_sources[channel].Stop(recreate);
}

void QelSoundManager::StopAllSound() {
    // The effect channel already stops the pool, and the voices come round again under their own
    // index; that is harmless, as StopPlayer acts only on active players.
    for (int i = 0; i < m_sourceCount; ++i) Stop(i, false);
}
