/*
 * Boots the real application and game scene in scratch directories and steps them frame by frame,
 * so play tests can run whole stages under a controlled clock. A test writes a stage pack, records
 * a selection, starts play and queues touches. Each frame compares the queued times with the judge
 * time about to be reached, delivers the due touches, runs the scene and only then moves the
 * clock. The sound core and touch line are also published through globals, so one harness should
 * live at a time.
 */
#include "tests/play/PlayHarness.h"

#include <opensles_standin.h>

#include <cmath>
#include <stdexcept>

#include "app/MenuOutsideData.h"
#include "engine/host/VeskDeployment.h"
#include "qelc/QelcDevice.h"
#include "qelc/QelcSoundCore.h"
#include "tests/files/FilesTestSupport.h"
#include "tests/support/BuildProgram.h"
#include "tools/content/PackWriter.h"
#include "tools/content/ZipWriter.h"

using vesk::content::ChartDesc;

namespace play_test {

namespace {

// The demo content set and the offline seeds, written once per test process.
const std::string& demoContent() {
    // The directory is declared before the string so that it exists when the lambda runs, and
    // being static it outlives each harness that copies from it. Should the lambda throw, made
    // stays uninitialised and the next call tries again.
    static vesk::test::TempDir dir;
    static const std::string made = [] {
        const std::string out = dir.subdir("demo");
        const std::string seeds = dir.subdir("seeds");
        const std::string content = vesk::test::buildProgramCommand(VESK_CONTENT_EXE);
        if (files_test::run(content + " demo " + files_test::quote(out) + " --oggsynth " +
                            files_test::quote(vesk::test::buildProgramCommand(VESK_OGGSYNTH_EXE)) +
                            " > /dev/null") != 0 ||
            files_test::run(content + " seed-offline " + files_test::quote(seeds) + " " +
                            files_test::quote(seeds + "/prefs.xml") + " > /dev/null") != 0)
            throw std::runtime_error("vesk-content could not write the demo content set");
        return dir.path();
    }();
    return made;
}

}  // namespace

ChartDesc stageChart(float endTime) {
    ChartDesc s;
    s.scoreReferenceTime = endTime - 1.0f;
    s.endTime = endTime;
    s.fogEndTime = endTime;
    s.tempo = {{0, 120}};
    VeskTimingData w;
    w.time = 0;
    w.type = 1;
    w.value = 100.0f;
    s.lists[1] = {w};
    s.lists[2] = {w};
    s.lists[3] = {w};
    VeskWayPointData a;
    VeskWayPointData b;
    b.time = 30000;
    b.position = vector3(0.0f, 0.0f, 30.0f);
    s.wayPoints = {a, b};
    VeskCameraKeyData k;
    k.distance = 5.0f;
    s.cameraKeys = {k};
    s.music1 = "play_a";
    s.music2 = "play_b";
    return s;
}

VeskMarkData mark(int time, int kind, float longLength) {
    VeskMarkData m;
    m.time = time;
    m.kind = kind;
    m.directionLength = 1.0f;
    m.longLength = longLength;
    // These values place three sub-ticks half a beat apart; with the fixture's 500 ms beat
    // gesturesFor taps them at 0, 250 and 500 ms after the mark.
    if (kind == kMarkMerryGoRound) {
        m.subTickCount = 3;
        m.subTickInterval = 0.5f;
    }
    return m;
}

// Only builds the events; queue has to pass them on. The index must name an existing main mark,
// and two-finger kinds also take firstId + 1, so gestures that overlap need ids at least two
// apart. An unknown kind gives an empty list.
std::vector<TouchEvent> gesturesFor(const VeskGameData& chart, int index, int offsetMs, int firstId) {
    const VeskMarkData& m = chart.m_main.marks[static_cast<size_t>(index)];
    const int t = m.time + offsetMs;
    // Long gestures let go 40 ms after the late bound, so the finger is still down when the window
    // closes. offsetMs shifts the press but not this end.
    const int end = static_cast<int>(m.lateBound) + 40;
    const float x = 160.0f;
    const float y = 300.0f;
    const float a = m.screenAngle * 3.14159265f / 180.0f;
    // A flick travels 20 pixels along the mark's angle. Screen y grows downward, hence the minus:
    // 90 degrees gives fx 0 and fy -20, a move up.
    const float fx = 20.0f * std::cos(a);
    const float fy = -20.0f * std::sin(a);
    const int down = QelcTouchLine::kTouchDown;
    const int move = QelcTouchLine::kTouchMove;
    const int up = QelcTouchLine::kTouchUp;
    const int id = firstId;
    std::vector<TouchEvent> e;
    switch (m.kind) {
        case kMarkTap:
            e = {{t, down, id, x, y}, {t + 40, up, id, x, y}};
            break;
        case kMarkFlick:
            e = {{t, down, id, x, y}, {t + 17, move, id, x + fx, y + fy}, {t + 60, up, id, x + fx, y + fy}};
            break;
        case kMarkHold:
        case kMarkDualHold:
            e = {{t, down, id, x, y}, {end, up, id, x, y}};
            if (m.kind == kMarkDualHold) {
                e.push_back({t, down, id + 1, x + 60, y});
                e.push_back({end, up, id + 1, x + 60, y});
            }
            break;
        case kMarkSlideHold:
            e = {{t, down, id, x, y}, {t + 34, move, id, x + fx, y + fy}, {end, up, id, x + fx, y + fy}};
            break;
        case kMarkScratch: {
            e = {{t, down, id, x, y}};
            float px = x;
            // The finger swings between x and x + 12 every 50 ms until the late bound, which is
            // end - 40. Comparing px with x is exact because px holds one of just two values.
            for (int s = t + 50; s < end - 40; s += 50) {
                px = px == x ? x + 12.0f : x;
                e.push_back({s, move, id, px, y});
            }
            e.push_back({end, up, id, px, y});
            break;
        }
        case kMarkBeat:
            for (int s = t; s < end - 40; s += 200) {
                e.push_back({s, down, id, x, y});
                e.push_back({s + 50, up, id, x, y});
            }
            break;
        case kMarkMerryGoRound:
            for (int j = 0; j < m.subTickCount; ++j) {
                const int s = t + static_cast<int>(static_cast<float>(j) * m.subTickInterval * m.beat);
                e.push_back({s, down, id, x, y});
                e.push_back({s + 40, up, id, x, y});
            }
            break;
        case kMarkDualTap:
            e = {{t, down, id, x, y},
                 {t, down, id + 1, x + 60, y},
                 {t + 40, up, id, x, y},
                 {t + 40, up, id + 1, x + 60, y}};
            break;
        case kMarkDualFlick: {
            const float b = (m.paired ? m.paired->screenAngle : m.screenAngle) * 3.14159265f / 180.0f;
            const float gx = 20.0f * std::cos(b);
            const float gy = -20.0f * std::sin(b);
            e = {{t, down, id, x, y},
                 {t, down, id + 1, x + 60, y},
                 {t + 17, move, id, x + fx, y + fy},
                 {t + 17, move, id + 1, x + 60 + gx, y + gy},
                 {t + 60, up, id, x + fx, y + fy},
                 {t + 60, up, id + 1, x + 60 + gx, y + gy}};
            break;
        }
        default:
            break;
    }
    return e;
}

PlayHarness::PlayHarness(
    const std::vector<std::pair<std::string, std::vector<unsigned char>>>& extraPrestage) {
    const std::string& demo = demoContent();
    m_resource = m_dir.subdir("res");
    m_save = m_dir.subdir("save");
    // The trailing /. copies the contents of demo and not the directory itself. With a copy per
    // test, writeStageZip can change packs without touching the shared set.
    files_test::run("cp -r " + files_test::quote(demo + "/demo") + "/. " + files_test::quote(m_resource));
    files_test::run("cp " + files_test::quote(demo + "/seeds/save.bin") + " " + files_test::quote(m_save));
    files_test::run("cp " + files_test::quote(VESK_PLAY_MUSIC_DIR) + "/*.ogg " +
                    files_test::quote(m_resource));
    if (!extraPrestage.empty()) {
        vesk::content::PackWriter pack;
        for (const auto& f : extraPrestage) pack.add(f.first, f.second.data(), f.second.size());
        std::string error;
        pack.writeFile(m_resource + "/prestage.pak", error);
    }
    files_test::pointSlots(m_dir, m_resource, m_save, m_dir.subdir("cache"));

    slstandin_reset();
    slstandin_set_mode(SLSTANDIN_MODE_VIRTUAL);
    slstandin_record_players(0);
    // A failed start returns with m_app and m_scene null and m_booted false, so check booted()
    // before using app() or scene().
    if (!m_core.initialize()) return;
    // Each test may boot on another context than the last; the device's state cache
    // is reset for it as the host does when a context is made anew.
    qelc::QelcDevice::GL::initialize();
    gpSoundCore = &m_core;
    gpTouchLine = &m_lines;
    m_app = std::make_unique<VeskAppMain>(&m_appHost);
    m_app->SetMessageWindow(&m_window);
    m_app->SetTouchPanel(&m_panel);
    m_scene = std::make_unique<GameScene>(*m_app, &m_host, &m_downloader);
    m_scene->SetTouchLine(&m_lines);
    m_app->SetScene(VeskAppMain::kSceneGame, m_scene.get());
    m_app->Initialize();
    for (int i = 0; i < 200 && !m_booted; ++i) m_booted = m_app->LoadBootData();
    // The selection record is global, so it is cleared here and again on destruction to keep one
    // test's choice out of the next.
    GetMenuOutsideData()->Reset();
}

// The scene goes first because it was built on the application. The null checks serve a boot that
// stopped early; gpSoundCore was then not set to this core, and its finalize is skipped.
PlayHarness::~PlayHarness() {
    if (m_scene) m_scene->Finalize();
    m_scene.reset();
    if (m_app) m_app->Finalize();
    m_app.reset();
    GetMenuOutsideData()->Reset();
    gpTouchLine = nullptr;
    if (gpSoundCore == &m_core) {
        m_core.finalize();
        gpSoundCore = nullptr;
    }
    slstandin_reset();
}

// Needs a finished boot, since pack and member names come from the master data. Call it before
// startPlay, which loads the stage. An empty ext leaves out the second member.
void PlayHarness::writeStageZip(int stage, int difficulty, const std::vector<unsigned char>& chart,
                                const std::vector<unsigned char>& ext) {
    const StageParam& s = m_app->GetMasterData().m_stages[stage];
    const std::string password = vesk::deployment::archivePassword();
    vesk::content::ZipWriter zip;
    zip.open(m_resource + "/" + s.m_packName + ".zip");
    const std::string name = s.m_chartName[difficulty];
    zip.add(name + ".dat", chart.data(), chart.size(), password.c_str());
    if (!ext.empty()) zip.add(name + "_ext.dat", ext.data(), ext.size(), password.c_str());
    zip.close();
}

void PlayHarness::writeStageCharts(int stage,
                                   const std::vector<std::pair<int, std::vector<unsigned char>>>& charts) {
    const StageParam& s = m_app->GetMasterData().m_stages[stage];
    const std::string password = vesk::deployment::archivePassword();
    vesk::content::ZipWriter zip;
    zip.open(m_resource + "/" + s.m_packName + ".zip");
    for (const auto& c : charts) {
        const std::string name = std::string(s.m_chartName[c.first]) + ".dat";
        zip.add(name, c.second.data(), c.second.size(), password.c_str());
    }
    zip.close();
}

void PlayHarness::writeStage(const ChartDesc& chart, int stage, int difficulty) {
    writeStageZip(stage, difficulty, vesk::content::buildChart(chart));
}

void PlayHarness::select(int stage, int difficulty, bool replay, int avatar, int item, int skin) {
    MenuOutsideData* hand = GetMenuOutsideData();
    hand->m_stageId = stage;
    hand->m_difficulty = difficulty;
    hand->m_replay = replay;
    hand->m_avatarId = avatar;
    hand->m_itemId = item;
    hand->m_skinId = skin;
}

// Any state other than loading ends the wait early, so false means either a refused start or
// maxFrames spent still loading.
bool PlayHarness::startPlay(int maxFrames) {
    m_scene->Initialize();
    for (int i = 0; i < maxFrames && m_scene->state() == kGameLoadStage; ++i) frame();
    return m_scene->state() == kGameStage;
}

void PlayHarness::queue(const std::vector<TouchEvent>& events) {
    m_pending.insert(m_pending.end(), events.begin(), events.end());
}

int PlayHarness::nextJudgeTime() const {
    if (m_scene->state() != kGameStage) return -1;
    const int c = static_cast<int>(m_scene->gameCount()) + 1;
    // Offsets are counted in fifths of a frame, and each sum is cut to a whole frame in turn. With
    // a game count of 59 and both offsets 4, c is 60, 60.8 becomes 60 and again 60.8 becomes 60; a
    // single sum of 61.6 would give 61. Negative results are held at 0.
    const float go = static_cast<float>(m_scene->gameOffset()) / 5.0f;
    const float mo = static_cast<float>(m_scene->markOffset()) / 5.0f;
    const int f =
        std::max(static_cast<int>(mo + static_cast<float>(static_cast<int>(go + static_cast<float>(c)))), 0);
    return static_cast<int>(static_cast<float>(f) * kVeskFrameMs);
}

void PlayHarness::frame() {
    // Taken before Run advances the count, so a touch reaches the scene in the frame whose judge
    // time first reaches it. Outside play t is -1 and timed events stay queued; use queueNow
    // there.
    const int t = nextJudgeTime();
    m_lines.onFrameInitialize();
    std::vector<TouchEvent> later;
    for (const TouchEvent& e : m_pending) {
        if (t >= 0 && e.atMs <= t)
            m_lines.onTouchEvent(e.x, e.y, e.type, e.id);
        else
            later.push_back(e);
    }
    m_pending.swap(later);
    for (const TouchEvent& e : m_now) m_lines.onTouchEvent(e.x, e.y, e.type, e.id);
    m_now.clear();
    m_panel.Update();
    m_app->GetEffectManager().Run();
    m_scene->Run();
    // Three default steps add up to 50 ms, which is 60 frames a second. m_frame has counted since
    // the harness was made, loading included. A result of 0 leaves the clock standing, as in an
    // audio stall.
    const int ms = m_frameMs ? m_frameMs(m_frame) : (m_frame % 3 == 0 ? 16 : 17);
    if (ms > 0) slstandin_advance_ms(static_cast<SLuint32>(ms));
    ++m_frame;
}

void PlayHarness::frames(int n) {
    for (int i = 0; i < n; ++i) frame();
}

void PlayHarness::playToEnd(int maxFrames) {
    for (int i = 0; i < maxFrames && m_scene->state() == kGameStage; ++i) frame();
}

}  // namespace play_test

namespace play_test {

// Four marks lie at 1000, 1500, 2000 and 2500 ms. Keep count small enough that the last tap falls
// before endTime.
ChartDesc tapChart(int count, float endTime) {
    ChartDesc c = stageChart(endTime);
    for (int i = 0; i < count; ++i) c.marks.push_back(mark(1000 + 500 * i, kMarkTap));
    return c;
}

}  // namespace play_test
