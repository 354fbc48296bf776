/*
 * Lifecycle and frame calls append their names to a log that the test owns, so their order can be
 * compared, even across several instances sharing one log. Queries and the back key answer from
 * public fields which the test sets between calls. The log is held by reference, so it must
 * outlive the application.
 */
#pragma once
// An application object of the tests' own for the bridge: records what the
// bridge calls, and can ask for a restart.
#include <functional>
#include <string>
#include <vector>

#include "engine/host/VeskHostApplication.h"

class RecordingApplication : public VeskHostApplication {
  public:
    explicit RecordingApplication(std::vector<std::string>& log) : m_log(log) {}
    void Initialize() override { m_log.push_back("Initialize"); }
    void Finalize() override {
        m_log.push_back("Finalize");
        // Runs inside the Finalize call, after its log entry, so a test can look at global state
        // at that very moment.
        if (m_onFinalize) m_onFinalize();
    }
    void Run() override { m_log.push_back("Run"); }
    bool Paint(QelGraphics3D&) override {
        m_log.push_back("Paint");
        return true;
    }
    void SetTouchPanel(QelTouchPanel* panel) override { m_panel = panel; }
    void SetBigTextureFlag(bool) override {}
    void SetLanguageType(int) override {}
    bool IsRestartRequested() const override { return m_restart; }
    void ClearRestartRequest() override { m_restart = false; }
    bool IsMsgWindowOpen() const override { return m_windowOpen; }
    void Suspend() override { m_log.push_back("Suspend"); }
    void Resume() override { m_log.push_back("Resume"); }
    void SuspendSound() override { m_log.push_back("SuspendSound"); }
    void ResumeSound() override { m_log.push_back("ResumeSound"); }
    void EnterForeground() override { m_log.push_back("EnterForeground"); }
    int registBackButtonAction() override {
        m_log.push_back("Back");
        return m_backAnswer;
    }

    bool m_restart = false;
    bool m_windowOpen = false;
    int m_backAnswer = 0;
    QelTouchPanel* m_panel = nullptr;
    std::function<void()> m_onFinalize;

  private:
    std::vector<std::string>& m_log;
};
