#pragma once
// The seams through which the application object reaches the parts that are
// built elsewhere: the host (browser, preferences, application version), the
// modal message window and the tutorial interpreter. VeskAppMain owns the
// defaults below and takes replacements through SetMessageWindow and
// SetTutorial (tests record; the real window and tutorial plug in here).
//
// Threads: rendering thread only.
#include <cstdint>
#include <string>

class QelGraphics3D;
class QelTouchPanel;

class VeskAppHost {
  public:
    virtual ~VeskAppHost() = default;
    virtual void openBrowser(const char* url) = 0;
    // Value of a preference, "" when absent.
    virtual std::string preference(const char* key) = 0;
    virtual std::string appVersion() = 0;
    // The host's OS version text ("" when it gives none).
    virtual std::string osVersion() { return std::string(); }
    // Push registration; nothing by default.
    virtual void registerPush(const char*, const char*, const char*, const char*) {}
};

class VeskMessageWindowPort {
  public:
    virtual ~VeskMessageWindowPort() = default;
    virtual bool IsMsgWindowOpen() const = 0;
    virtual void StartMsgWindow(const char* text) = 0;
    // The communication-error window.
    virtual void StartMsgComErr() = 0;
    // Data damaged: the game cannot go on (a locked window).
    virtual void StartMsgFatal(const char* text) = 0;
    // One frame of the window with this frame's touch.
    virtual void ExecMsgWindow(const QelTouchPanel* panel) = 0;
    virtual void DrawMsgWindow(QelGraphics3D& g) = 0;
    virtual void DestroyMsgWindow() = 0;
    // The window of bonus i (0 or 1) of a level; false when that bonus does not exist.
    virtual bool StartLevelUpBonusWindow(int, int) { return false; }
};

class VeskTutorialPort {
  public:
    virtual ~VeskTutorialPort() = default;
    virtual void ExecTutorial() = 0;
    virtual bool GetTutorialFlag(int flag) const = 0;
    virtual void SetTutorialFlag(int flag, bool on) = 0;
    // Drops the running script without marking it finished.
    virtual void EndTutorial() = 0;
};

// Until the real window is connected: opens, logs its text, closes on the
// first touch after it opened; a fatal window never closes. Draws nothing.
class VeskPlainMessageWindow : public VeskMessageWindowPort {
  public:
    bool IsMsgWindowOpen() const override { return m_open; }
    void StartMsgWindow(const char* text) override;
    void StartMsgComErr() override;
    void StartMsgFatal(const char* text) override;
    void ExecMsgWindow(const QelTouchPanel* panel) override;
    void DrawMsgWindow(QelGraphics3D&) override {}
    void DestroyMsgWindow() override;

  private:
    bool m_open = false;
    bool m_locked = false;
    int m_frames = 0;
};

// Flags 0-31 live in the save's tutorial word, 32-159 only in memory; no
// script runs until the interpreter is connected.
class VeskSavedTutorialFlags : public VeskTutorialPort {
  public:
    static constexpr int kFlagCount = 160;
    explicit VeskSavedTutorialFlags(uint32_t& savedFlags) : m_saved(savedFlags) {}
    void ExecTutorial() override {}
    void EndTutorial() override {}
    bool GetTutorialFlag(int flag) const override;
    void SetTutorialFlag(int flag, bool on) override;

  private:
    uint32_t& m_saved;
    bool m_transient[kFlagCount - 32] = {};
};
