#pragma once
// The tutorial: 160 flags and the ten built-in scripts that raise and lower
// them, show explanation windows and wait for the flags the menus raise when
// the player has done what was asked. Flags 0-31 live in the save file (flag
// i of 1-10: script i has finished); flags 32-159 are signals, cleared
// whenever a script starts or ends.
//
// Threads: rendering thread only (ExecTutorial from Run, the flags from the
// scenes and menus).
#include <cstdint>

#include "app/VeskMessageWindowBox.h"

// What the scripts need of the application besides the window.
class VeskTutorialHost : public VeskMessageSource {
  public:
    // The coin balance the server last reported.
    virtual int GetCoinBalance() = 0;
    virtual bool SaveGameData() = 0;
};

class VeskTutorial {
  public:
    static constexpr int kFlagCount = 160;
    static constexpr int kSavedFlagCount = 32;
    static constexpr int kScriptCount = 10;
    static constexpr int kMessageHold = 60;

    // savedFlags is the save file's word of flags 0-31 (flag n is bit n).
    VeskTutorial(uint32_t& savedFlags, VeskTutorialWindow& window);
    VeskTutorial(const VeskTutorial&) = delete;
    VeskTutorial& operator=(const VeskTutorial&) = delete;

    void SetHost(VeskTutorialHost* host);

    // Flags outside 0-159 read as clear and are never written.
    bool GetTutorialFlag(int n) const;
    void SetTutorialFlag(int n, bool on);

    void ExecTutorial();
    // Drops the running script without marking it finished.
    void EndTutorial();

    // 0 when no script runs.
    int GetRunningScript() const { return m_script; }

  private:
    void clearSignals();
    void showMessage(int id);
    const char* message(int id) const;

    uint32_t& m_savedFlags;
    VeskTutorialWindow& m_window;
    VeskTutorialHost* m_host = nullptr;
    uint8_t m_signals[(kFlagCount - kSavedFlagCount) / 8] = {};
    int m_script = 0;
    int m_position = 0;
};
