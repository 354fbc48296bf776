#pragma once
// The application object on a temporary content directory, with a recording
// host, window, tutorial and scenes, and a touch line driven frame by frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <memory>

#include "app/VeskAppMain.h"
#include "engine/framework/QelGraphics3D.h"
#include "engine/framework/QelView.h"
#include "qelc/QelcDevice.h"
#include "tests/app/AppTestSupport.h"
#include "tools/content/formats/image_writers.h"
#include "tools/content/formats/message_table.h"
#include "engine/framework/QelTouchPanel.h"
#include "engine/framework/VeskTouchLine.h"
#include "tests/files/FilesTestSupport.h"
#include "tests/support/TempDir.h"

namespace app_test {

class RecordingHost : public VeskAppHost {
  public:
    void openBrowser(const char* url) override { m_opened.push_back(url); }
    std::string preference(const char* key) override {
        return std::string(key) == "VLW_LAST_STARTPHP_CONNECT_APP_VER" ? m_storedVersion : std::string();
    }
    std::string appVersion() override { return m_appVersion; }

    std::string m_storedVersion = "2.0.9";
    std::string m_appVersion = "2.0.9";
    std::vector<std::string> m_opened;
};

// Opens on demand; closes on a touch in any frame after the one it opened in, unless locked.
class RecordingWindow : public VeskMessageWindowPort {
  public:
    bool IsMsgWindowOpen() const override { return m_open; }
    void StartMsgWindow(const char* text) override {
        m_open = true;
        m_texts.push_back(text != nullptr ? text : "");
    }
    void StartMsgComErr() override { StartMsgWindow("comerr"); }
    void StartMsgFatal(const char* text) override {
        StartMsgWindow(text);
        m_locked = true;
    }
    void ExecMsgWindow(const QelTouchPanel* panel) override {
        ++m_execs;
        if (m_open && !m_locked && panel != nullptr && panel->IsTrigger()) m_open = false;
    }
    void DrawMsgWindow(QelGraphics3D&) override { ++m_draws; }
    void DestroyMsgWindow() override { m_open = false; }
    // Recorded; no bonus window opens.
    bool StartLevelUpBonusWindow(int level, int i) override {
        m_bonusWindows.push_back(level * 10 + i);
        return false;
    }
    std::vector<int> m_bonusWindows;

    bool m_open = false;
    bool m_locked = false;
    int m_execs = 0;
    int m_draws = 0;
    std::vector<std::string> m_texts;
};

class RecordingTutorial : public VeskTutorialPort {
  public:
    void ExecTutorial() override { ++m_execs; }
    void EndTutorial() override { ++m_ends; }
    bool GetTutorialFlag(int flag) const override { return flag >= 0 && flag < 160 && m_flags[flag]; }
    void SetTutorialFlag(int flag, bool on) override {
        if (flag >= 0 && flag < 160) m_flags[flag] = on;
    }
    bool m_flags[160] = {};
    int m_execs = 0;
    int m_ends = 0;
};

class RecordingScene : public QelSceneBase {
  public:
    RecordingScene(std::vector<std::string>& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    void Initialize() override { m_log.push_back(m_name + ".Initialize"); }
    void Finalize() override { m_log.push_back(m_name + ".Finalize"); }
    void Run() override { m_log.push_back(m_name + ".Run"); }
    bool Paint(QelGraphics3D&) override {
        m_log.push_back(m_name + ".Paint");
        return m_paintResult;
    }
    bool onBackKeyAction() override {
        m_log.push_back(m_name + ".Back");
        return m_backResult;
    }
    bool m_paintResult = true;
    bool m_backResult = true;

  private:
    std::vector<std::string>& m_log;
    std::string m_name;
};

// A resource directory with "setting.cfg" naming a version file, a save directory, the slots pointed at them.
class AppFixture {
  public:
    AppFixture() {
        m_resource = makeDir(m_dir.path() + "/res");
        m_save = makeDir(m_dir.path() + "/save");
        files_test::writeFile(m_resource + "/setting.cfg", "[application]\nversionFile = version.ini\n");
        files_test::writeFile(m_resource + "/version.ini", "[version]\nveskFile = 1\n");
        files_test::pointSlots(m_dir, m_resource, m_save, m_dir.path() + "/cache");
        std::vector<vesk::content::UvListDesc> lists(22);
        for (auto& l : lists) l.rects.push_back({2, 4, 6, 8});
        write("uvdata.dat", vesk::content::buildUvBank(lists));
    }
    void write(const std::string& name, const std::string& bytes) {
        files_test::writeFile(m_resource + "/" + name, bytes);
    }
    void write(const std::string& name, const std::vector<unsigned char>& bytes) {
        write(name, std::string(bytes.begin(), bytes.end()));
    }
    // 438 system messages, each `other` but message 437 (the connection-failed text), in every name the
    // English boot reads.
    void writeConnectionFailedMessages(const std::string& text, const std::string& other) {
        std::vector<std::string> texts(438, other);
        texts[437] = text;
        std::vector<unsigned char> table;
        ASSERT_TRUE(vesk::content::buildMessageTable(texts, table));
        write("sysmes_en.dat", table);
        write("sysmes.dat", table);
    }
    const std::string& resource() const { return m_resource; }
    const std::string& save() const { return m_save; }

  private:
    vesk::test::TempDir m_dir;
    std::string m_resource;
    std::string m_save;
};

// A 640x960 screen (the 320x480 layout) as the facade's destination; GL comes from the caller.
struct Screen {
    std::unique_ptr<QelView> view;
    void show(QelGraphics3D& g) {
        qelc::QelcDevice::setScreenSize(640, 960);
        view = std::make_unique<QelView>();
        g.SetDestinationView(view.get());
    }
    ~Screen() { qelc::QelcDevice::setScreenSize(0, 0); }
};

// Logic frames with an optional tap, through a touch line and a panel of the test's own.
class Frames {
  public:
    explicit Frames(VeskAppMain& app) : m_app(app) {
        gpTouchLine = &m_lines;
        m_app.SetTouchPanel(&m_panel);
    }
    ~Frames() { gpTouchLine = nullptr; }
    void run(bool tap = false) {
        step(tap);
        m_app.Run();
    }
    void runFrames(int n) {
        for (int i = 0; i < n; ++i) run();
    }
    // The next frame's touch state without running the application.
    void step(bool tap) {
        m_lines.onFrameInitialize();
        if (m_down) {
            m_lines.onTouchEvent(100, 100, QelcTouchLine::kTouchUp, 0);
            m_down = false;
        }
        if (tap) {
            m_lines.onTouchEvent(100, 100, QelcTouchLine::kTouchDown, 0);
            m_down = true;
        }
        m_panel.Update();
    }
    QelTouchPanel& panel() { return m_panel; }

  private:
    VeskAppMain& m_app;
    VeskTouchLine m_lines;
    QelTouchPanel m_panel;
    bool m_down = false;
};

}  // namespace app_test
