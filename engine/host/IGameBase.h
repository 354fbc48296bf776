#pragma once
// The game object the host bridge drives, with its pause word.
#include <cstdint>

class IGameInterface {
  public:
    virtual ~IGameInterface() = default;
};

class IGameBase : public IGameInterface {
  public:
    static constexpr uint32_t kUserCountMask = 0x000000FFu;
    static constexpr uint32_t kSystemCountShift = 16;
    static constexpr uint32_t kSystemCountMask = 0x00FF0000u;
    static constexpr uint32_t kPausedBit = 0x80000000u;

    // A system pause adds one; a system resume clears the whole system count.
    virtual void onSystemPause(bool paused);
    // Adds or removes one user pause.
    virtual void onPause(bool paused);
    virtual bool onCreateResource() = 0;
    virtual void onDestroyResource() = 0;
    virtual void onSurfaceCreated() = 0;
    virtual void onInitialize() = 0;
    // Returns the number of logic frames that became due.
    virtual int onFrameMove(long elapsedMs) = 0;
    virtual bool onFrameDraw() = 0;
    // Any thread.
    virtual bool onTouchEvent(float x, float y, int type, int id) = 0;
    virtual void onLostDevice() = 0;
    virtual void onRestoreDevice() = 0;
    virtual void onReceiveActionHeadsetPlug(bool plugged) = 0;
    ~IGameBase() override = default;
    virtual void onPauseAction__(bool paused) = 0;

    void setPause__(int userDelta, int systemDelta);
    void onPauseAction(bool paused);

    uint32_t getPauseWord() const { return m_pauseWord; }
    int getUserPauseCount() const { return static_cast<int>(m_pauseWord & kUserCountMask); }
    int getSystemPauseCount() const {
        return static_cast<int>((m_pauseWord & kSystemCountMask) >> kSystemCountShift);
    }
    bool isPaused() const { return (m_pauseWord & kPausedBit) != 0; }

  protected:
    void setCounts(long user, long system);

    uint32_t m_pauseWord = 0;
};
