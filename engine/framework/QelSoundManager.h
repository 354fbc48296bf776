#pragma once
// The game-level sound interface: named sounds loaded whole into memory
// (buffers) and a row of sources, each with a player of the sound core.
// Channels 0 and 1 are music (0 streams); channel 2 plays sound effects on a
// pool of five voices used in turn.
#include <cstdint>
#include <string>

namespace qelc {
class QelcSoundPlayer;
}

class QelSoundManager;
struct AudioStreamBasicDescription;

// Reads a sound file whole: a block from the engine heap that the caller frees, and its length, or null
// (and 0). The game hands in the file layer's vesk_try_loadFileSound; the sound area does not use the
// file layer itself.
using QelSoundFileLoader = void* (*)(const char* name, int* len);

class QelSoundBuffer {
  public:
    QelSoundBuffer() = default;
    ~QelSoundBuffer();
    QelSoundBuffer(const QelSoundBuffer&) = delete;
    QelSoundBuffer& operator=(const QelSoundBuffer&) = delete;

    void Initialize(QelSoundManager* manager);
    // Loads the file whole through the manager's loader; a name ending in
    // ".m4a" is read as ".ogg" but kept as given. The flag is ignored. False
    // when nothing was found (or the buffer has no manager).
    bool LoadData(const char* name, int flag = 0);
    // Stops and unbinds every source of the manager playing this buffer,
    // then frees the data.
    void Release();
    bool IsPCMLoadEnd() const { return true; }

    void* GetData() const { return m_data; }
    int GetSize() const { return m_size; }
    const std::string& GetName() const { return m_name; }

  private:
    QelSoundManager* m_manager = nullptr;
    void* m_data = nullptr;
    int m_size = 0;
    std::string m_name;
};

// Fills nothing; kept with the sound manager.
bool LoadAudioFileDataInfoExt(const char* name, int& size, AudioStreamBasicDescription& description,
                              int& offset, int flags);

class QelSoundSource {
  public:
    static constexpr int kMaxTries = 5;

    QelSoundSource() = default;
    ~QelSoundSource() = default;
    QelSoundSource(const QelSoundSource&) = delete;
    QelSoundSource& operator=(const QelSoundSource&) = delete;

    // Gets a player from the sound core when there is none.
    bool Create();
    // Gives the player back to the core.
    void Release();
    void SetBuffer(QelSoundBuffer* buffer);
    void SetVolume(float volume);
    void SetLoop(bool loop);
    // Starts from the player's current position (nothing when the sound is
    // no longer than sec); a broken player is replaced, up to five tries.
    void Play(float sec);
    void Stop(bool recreate);
    void ReCreate(bool force);
    // Seeks; false when it did, true when t lies in the last second (ignored).
    bool SetPlaySecTime(float t);
    double GetPlaySecTime();
    float GetPlayEndTime();
    bool IsPlay();
    bool IsUseEnable();

    void SetStreaming(bool streaming) { m_streaming = streaming ? 1 : 0; }
    bool IsStreaming() const { return m_streaming != 0; }
    qelc::QelcSoundPlayer* GetPlayer() const { return m_player; }
    QelSoundBuffer* GetBuffer() const { return m_buffer; }
    float GetVolume() const { return m_volume; }
    double GetStartTime() const { return m_startTime; }
    void ClearStartTime() { m_startTime = 0.0; }
    // Stops the player when it plays or is paused.
    void StopPlayer();

  private:
    void ReplacePlayer();
    void BindBuffer();

    qelc::QelcSoundPlayer* m_player = nullptr;
    uint8_t m_streaming = 0;
    float m_volume = 1.0f;
    QelSoundBuffer* m_buffer = nullptr;
    double m_startTime = 0.0;
    // Kept so that a replaced player loops as the one it replaces did.
    uint8_t m_loop = 0;
};

class QelSoundManager {
  public:
    static constexpr int kPoolVoices = 5;
    static constexpr int kEffectChannel = 2;
    enum State {
        kStateReleased = 0,
        kStateRunning = 1,
        kStateSuspended = 256,
    };

    explicit QelSoundManager(QelSoundFileLoader loader) : m_loader(loader) {}
    ~QelSoundManager();
    QelSoundManager(const QelSoundManager&) = delete;
    QelSoundManager& operator=(const QelSoundManager&) = delete;

    bool Initialize(int channels, int buffers);
    // Needs the sound core that made the players to be still alive.
    void Release();
    void Suspend() { m_state = kStateSuspended; }
    void Resume() { m_state = kStateRunning; }

    bool LoadSoundData(const char* name, int slot, int flag = 0);
    bool UnloadSoundData(int slot);
    QelSoundSource* Play(int channel, int slot, bool loop, bool prepareOnly);
    QelSoundSource* Play(int channel, QelSoundBuffer* buffer, bool loop, bool prepareOnly);
    void PlayReady(int channel);
    void Stop(int channel, bool recreate);
    void StopAllSound();

    int GetChannelCount() const { return m_channels; }
    int GetSourceCount() const { return m_sourceCount; }
    QelSoundSource* GetSource(int index) const;
    int GetBufferCount() const { return m_bufferCount; }
    QelSoundBuffer* GetBuffer(int slot) const;
    int GetPoolCounter() const { return m_poolCounter; }
    int GetState() const { return m_state; }
    QelSoundFileLoader GetFileLoader() const { return m_loader; }

  private:
    QelSoundFileLoader m_loader = nullptr;
    int m_poolCounter = -1;
    int m_channels = 0;
    int m_sourceCount = 0;
    QelSoundSource* m_sources = nullptr;
    int m_bufferCount = 0;
    QelSoundBuffer* m_buffers = nullptr;
    int m_state = kStateReleased;
};
