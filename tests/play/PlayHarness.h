#pragma once
// The play scene on a real application object booted from the demo content set
// (vesk-content demo, made once per test process and copied per test), the
// real sound manager over the OpenSL ES stand-in on its virtual clock and the
// real touch lines, stepped frame by frame in the shell's order: touch-line
// frame step, touch events, panel update, the effect manager's frame, Run, then the
// clock moves 16/17/17 ms.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/VeskAppMain.h"
#include "engine/framework/QelTouchPanel.h"
#include "engine/framework/VeskTouchLine.h"
#include "game/GameScene.h"
#include "qelc/QelcSoundCoreOpenSL.h"
#include "tests/app/AppHarness.h"
#include "tests/support/TempDir.h"
#include "tools/content/formats/ChartWriter.h"

namespace play_test {

// Host calls of the scene, recorded.
class FakeSceneHost : public GameSceneHost {
  public:
    void setEnableGC(bool on) override { m_gc.push_back(on); }
    bool hasMicrophone() override { return m_hasMic; }
    void recordAction(bool on) override { m_recording.push_back(on); }
    bool isMicPlay() override { return m_micPlay; }
    void requestEventStageStart(int playId, std::function<void(int status)> done) override {
        m_eventStarts.push_back(playId);
        m_eventStartDone = std::move(done);
    }

    std::vector<int> m_eventStarts;
    std::function<void(int status)> m_eventStartDone;
    bool m_hasMic = false;
    bool m_micPlay = false;
    std::vector<bool> m_gc;
    std::vector<bool> m_recording;
};

// Downloads that answer as told, recorded.
class FakeDownloader : public GameStageDownloader {
  public:
    struct Request {
        Kind kind;
        std::string remote;
        std::string local;
    };
    bool isIdle() override { return true; }
    void request(Kind kind, const std::string& remote, const std::string& local, Completion done) override {
        m_requests.push_back({kind, remote, local});
        if (m_onRequest) m_onRequest(local);
        if (done) done(m_status);
    }
    bool isComplete() override { return true; }
    bool hadFileException() override { return m_fileException; }
    float progress() override { return 1.0f; }

    int m_status = 1;
    bool m_fileException = false;
    std::function<void(const std::string& local)> m_onRequest;
    std::vector<Request> m_requests;
};

// One touch event at a judge time (ms).
struct TouchEvent {
    int atMs = 0;
    int type = 0;  // QelcTouchLine::kTouchDown, kTouchMove, kTouchUp
    int id = 0;
    float x = 0.0f;
    float y = 0.0f;
};

// The chart of a fixture stage: tempo 120 (beat 500 ms), early and late
// windows of 100 ms, a straight route and one camera, music "play_a"/"play_b"
// (20 s of fixture music), ending at endTime seconds.
vesk::content::ChartDesc stageChart(float endTime = 12.0f);
// A raw mark record of kind at ms (long marks: longLength beats).
VeskMarkData mark(int time, int kind, float longLength = 0.0f);

// The gestures that hit each main mark of the loaded chart at its time + offsetMs
// (long marks held to their end), on finger ids from 0 up.
std::vector<TouchEvent> gesturesFor(const VeskGameData& chart, int index, int offsetMs, int firstId = 0);

class PlayHarness {
  public:
    // extraPrestage: files added to "prestage.pak" before the boot.
    explicit PlayHarness(
        const std::vector<std::pair<std::string, std::vector<unsigned char>>>& extraPrestage = {});
    ~PlayHarness();
    PlayHarness(const PlayHarness&) = delete;
    PlayHarness& operator=(const PlayHarness&) = delete;

    bool booted() const { return m_booted; }
    VeskAppMain& app() { return *m_app; }
    GameScene& scene() { return *m_scene; }
    FakeSceneHost& host() { return m_host; }
    FakeDownloader& downloader() { return m_downloader; }
    app_test::RecordingWindow& window() { return m_window; }
    VeskTouchLine& lines() { return m_lines; }
    QelTouchPanel& panel() { return m_panel; }
    const std::string& resource() const { return m_resource; }
    const std::string& save() const { return m_save; }

    // The stage zip of stage (pack "demo<stage + 1>") with the chart as that difficulty's member
    // (and, when given, its second-hand file), encrypted with the archive password.
    void writeStageZip(int stage, int difficulty, const std::vector<unsigned char>& chart,
                       const std::vector<unsigned char>& ext = {});
    void writeStage(const vesk::content::ChartDesc& chart, int stage = 0, int difficulty = 1);
    // Several difficulties in one pack.
    void writeStageCharts(int stage, const std::vector<std::pair<int, std::vector<unsigned char>>>& charts);
    // The hand-over record as mode select leaves it.
    void select(int stage, int difficulty, bool replay = false, int avatar = 1, int item = 0, int skin = 0);
    // Initialize of the scene, then frames until play runs (false when it never does).
    bool startPlay(int maxFrames = 30);

    // Milliseconds the clock moves after each frame (default 16, 17, 17, ...).
    void setFrameTime(std::function<int(int frame)> ms) { m_frameMs = std::move(ms); }
    void queue(const TouchEvent& e) { m_pending.push_back(e); }
    void queue(const std::vector<TouchEvent>& events);
    // Delivered in the next frame whatever the clock says (screens after play have no judge time).
    void queueNow(const TouchEvent& e) { m_now.push_back(e); }
    // One logic frame; queued events whose time the coming judge time reaches are delivered first.
    void frame();
    void frames(int n);
    // Frames until the scene leaves play (or maxFrames pass).
    void playToEnd(int maxFrames = 2000);
    // The judge time the next frame is expected to reach.
    int nextJudgeTime() const;
    int frameCount() const { return m_frame; }

  private:
    vesk::test::TempDir m_dir;
    std::string m_resource;
    std::string m_save;
    qelc::QelcSoundCoreOpenSL m_core;
    app_test::RecordingHost m_appHost;
    app_test::RecordingWindow m_window;
    FakeSceneHost m_host;
    FakeDownloader m_downloader;
    std::unique_ptr<VeskAppMain> m_app;
    std::unique_ptr<GameScene> m_scene;
    VeskTouchLine m_lines;
    QelTouchPanel m_panel;
    std::vector<TouchEvent> m_pending;
    std::vector<TouchEvent> m_now;
    std::function<int(int)> m_frameMs;
    int m_frame = 0;
    bool m_booted = false;
};

}  // namespace play_test
