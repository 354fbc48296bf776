#pragma once
// The engine's sound interfaces: a core that owns the audio engine and hands
// out players, and a player that plays one sound held in memory.

namespace qelc {

class QelcSoundPlayer;

class QelcSoundCore {
  public:
    virtual ~QelcSoundCore() {}
    virtual QelcSoundPlayer* createPlayer() = 0;
    virtual void destroyPlayer(QelcSoundPlayer* player) = 0;
    // True when the last recorded result was a failure; the read clears it.
    virtual bool getError() = 0;
    virtual void onSuspend() = 0;
    virtual void onResume() = 0;
    virtual bool initialize() = 0;
    virtual void finalize() = 0;

    // Divisor of the streaming buffer size, from the option settings (render thread); 0 = half a second
    // per chunk. Players made from now on use it.
    void setBufferDivisor(int divisor) { m_bufferDivisor = divisor; }
    int getBufferDivisor() const { return m_bufferDivisor; }

  private:
    int m_bufferDivisor = 0;
};

class QelcSoundPlayer {
  public:
    enum State {
        kStateNoPlayer = 0x1011,
        kStatePlaying = 0x1012,
        kStatePaused = 0x1013,
        kStateStopped = 0x1014,
    };

    virtual ~QelcSoundPlayer() {}
    virtual void onSuspend() = 0;
    virtual void onResume() = 0;
    virtual bool setResource(void* data, int size, bool streaming) = 0;
    virtual bool setResource(void* data, int size, void* subData, int subSize, bool streaming) = 0;
    virtual bool setResourceFilename(const char* path) = 0;
    virtual void unsetResource() = 0;
    virtual bool play() = 0;
    virtual void stop() = 0;
    virtual int setPositionFromSample(float sample) = 0;
    virtual int getPositionFromSample() = 0;
    virtual bool setPositionFromSec(float sec) = 0;
    virtual double getPositionFromSec() = 0;
    virtual int setPositionFromByte(int byte) = 0;
    virtual int getPositionFromByte() = 0;
    virtual void setVolume(float volume) = 0;
    virtual void setVolumeSub(float volume) = 0;
    virtual void setLoop(bool loop) = 0;
    virtual int getState() = 0;
    virtual float getTotalSec() = 0;
    virtual bool initialize() = 0;
    virtual void finalize() = 0;
};

}  // namespace qelc

// Makes and initialises the OpenSL ES core (null when out of memory).
qelc::QelcSoundCore* qelc_soundCreateCore();

// The process-wide sound core, set by the application shell.
extern qelc::QelcSoundCore* gpSoundCore;
