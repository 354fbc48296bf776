/*
 * Drives the play scene as a state machine: setGameScene records a change of state and tells the
 * host, and Run calls the step that belongs to the current state. Initialize resets the reused
 * object, reads the options and the menu's hand-over record and starts the stage named there;
 * Finalize releases what the play held. Small adapters forward host calls to the JNI bridge and
 * music calls to the sound manager, and the constructor's caller or SetMusicChannels can put
 * others in their place. The judge reports back through the scene, which updates the save data or
 * starts effects.
 */
#include "game/GameScene.h"

#include <algorithm>
#include <cstring>

#include "app/MenuOutsideData.h"
#include "app/VeskAppMain.h"
#include "engine/framework/QelSoundManager.h"
#include "engine/framework/QelTouchPanel.h"
#include "engine/framework/VeskTouchLine.h"
#include "engine/host/JNILib.h"
#include "game/VeskChartAssetLoader.h"
#include "qelc/QelcTouchLine.h"

void GameSceneBridgeHost::setEnableGC(bool on) {
    JNILib::setEnableGC(on);
}

// With this host setGameScene never calls recordAction. Finalize does not ask first, so its stop
// request still goes out.
bool GameSceneBridgeHost::hasMicrophone() {
    return false;
}

void GameSceneBridgeHost::recordAction(bool on) {
    JNILib::callMethod_micAction(on);
}

bool GameSceneBridgeHost::isMicPlay() {
    VeskAppMain* app = VeskAppMain::GetMain();
    return app != nullptr && app->GetPlayChoices().micMode;
}

bool GameSoundManagerChannels::isPlaying(int channel) {
    QelSoundSource* s = m_sound.GetSource(channel);
    return s != nullptr && s->IsPlay();
}

// Position and end time are both read from channel 0; a missing source reads as 0.
double GameSoundManagerChannels::position() {
    QelSoundSource* s = m_sound.GetSource(0);
    return s != nullptr ? s->GetPlaySecTime() : 0.0;
}

float GameSoundManagerChannels::endTime() {
    QelSoundSource* s = m_sound.GetSource(0);
    return s != nullptr ? s->GetPlayEndTime() : 0.0f;
}

void GameSoundManagerChannels::seek(int channel, double seconds) {
    if (QelSoundSource* s = m_sound.GetSource(channel)) s->SetPlaySecTime(static_cast<float>(seconds));
}

void GameSoundManagerChannels::stop(int channel) {
    m_sound.Stop(channel, false);
}

void GameSoundManagerChannels::playReady(int channel) {
    m_sound.PlayReady(channel);
}

void GameSoundManagerChannels::setVolume(int channel, float volume) {
    if (QelSoundSource* s = m_sound.GetSource(channel)) s->SetVolume(volume);
}

// Null arguments fall back to members of the scene itself. m_soundChannels is declared before
// m_music in the class, so it already exists when m_music takes its pointer.
GameScene::GameScene(VeskAppMain& app, GameSceneHost* host, GameStageDownloader* downloader)
    : m_app(app),
      m_host(host != nullptr ? host : &m_bridgeHost),
      m_downloader(downloader != nullptr ? downloader : &m_offline),
      m_soundChannels(std::make_unique<GameSoundManagerChannels>(app.GetSoundManager())),
      m_music(m_soundChannels.get()) {
    m_chart.Initialize();
}

GameScene::~GameScene() {
    ReleaseStageData();
}

void GameScene::SetTouchLine(VeskTouchLine* lines) {
    m_touchLine = lines;
}

// gpTouchLine is looked up on each call, so a set installed after the scene was made is still
// found. The result can be null.
VeskTouchLine* GameScene::fingerLines() const {
    return m_touchLine != nullptr ? m_touchLine : gpTouchLine;
}

void GameScene::SetMusicChannels(GameMusicChannels* channels) {
    m_music = channels != nullptr ? channels : m_soundChannels.get();
}

// The scene object serves every stage, so values left by the last play are cleared here. The state
// is assigned directly, without the host calls of setGameScene.
void GameScene::resetPlayDefaults() {
    m_stageId = 1;
    m_difficulty = 0;
    m_avatarId = 1;
    m_itemId = 0;
    m_skinId = 0;
    m_replay = false;
    m_state = kGameNone;
    m_previousState = kGameNone;
    m_subState = 0;
    m_gameOffset = m_markOffset = 0;
    m_gameOffset5 = m_markOffset5 = 0.0f;
    m_chart.Release();
    m_chart.Initialize();
    m_gameCount = m_previousCount = 0.0f;
    m_judge.m_shownChain = 0;
    m_judge.m_feverStart = -1;
    m_routeChange = false;
    m_routePoints.clear();
    m_replayFrameCount = 0;
    m_resyncTimer = 0.0f;
    m_resyncPeriod = kResyncPeriodMs;
    m_skinTextureCount = m_skinUVCount = 0;
    m_centreX = 160.0f;
    m_centreY = 240.0f;
    m_channel0Audible = true;
}

void GameScene::copyOptions() {
    const SOptionSetting& o = m_app.GetOptionSetting().current;
    m_gameOffset = o.gameOffset;
    m_markOffset = o.markOffset;
    // Reads m_micPlay, so Initialize must set it before calling copyOptions.
    if (m_micPlay) {
        m_gameOffset += o.value6;
        m_markOffset += o.value7;
    }
    // Both offsets are also kept as fifths in float, so an offset of 12 becomes 2.4 and is not cut
    // to 2.
    m_gameOffset5 = static_cast<float>(m_gameOffset) / 5.0f;
    m_markOffset5 = static_cast<float>(m_markOffset) / 5.0f;
    m_omitSoundEffects = o.isOmitSoundEffect();
    m_omitEffects = o.isOmitEffect();
    m_bgmSyncOffset = static_cast<float>(o.bgmSync2Offset) / 1000.0f;
    // value10 counts seconds from 3 upwards, so 3 gives 3000 ms; smaller values select the default
    // of 2000 ms.
    m_resyncPeriod = o.value10 >= 3 ? o.value10 * 1000 : kResyncPeriodMs;
}

void GameScene::Initialize() {
    resetPlayDefaults();
    m_micPlay = m_host->isMicPlay();
    copyOptions();
    MenuOutsideData* hand = GetMenuOutsideData();
    // A stage id of -1 means nothing was chosen: the defaults stay and no load starts.
    if (hand->m_stageId != -1) {
        m_stageId = hand->m_stageId;
        m_difficulty = hand->m_difficulty;
        m_avatarId = hand->m_avatarId;
        m_skinId = hand->m_skinId;
        m_itemId = hand->m_itemId;
        m_replay = hand->m_replay;
        // stageParam looks up m_stageId, so the selection must be copied first. The route is taken
        // only if the stage exists, bit 0 of its option flags is set and points were handed over.
        const StageParam* s = stageParam();
        if (s != nullptr && (s->m_optionFlags & 1) && hand->m_routePointCount > 0 && hand->m_routePoints) {
            SetRootChangeData(hand->m_routePoints, hand->m_routePointCount, hand->m_pointsPerStage,
                              hand->m_routeStageCount);
        }
        StartStage();
    }
    for (int t : {1, 11, 12}) m_app.LoadCommonTexture(t);
}

void GameScene::Finalize() {
    ReleasePlayerData();
    ReleaseSkinData();
    m_app.GetSoundManager().StopAllSound();
    ReleaseStageData();
    ReleaseRootChangeData();
    for (int t : {1, 8, 11, 12, 13, 2, 17, 22}) m_app.ReleaseTexture(t);
    // Depends on the state the play ended in, so it must come before the reset of m_state.
    if (m_state == kGameStage) m_host->recordAction(false);
    m_state = m_previousState = kGameNone;
}

void GameScene::ReleaseStageData() {
    // Needs the chart's contents, so it runs before m_chart.Release(). m_assets is null until a
    // stage has been loaded. The chart is then initialised again, ready for the next load.
    if (m_assets) m_assets->releaseChart(m_chart);
    m_judge.Release();
    m_chart.Release();
    m_chart.Initialize();
    m_replayBuffer.clear();
    m_replayFrameCount = 0;
}

void GameScene::ReleaseRootChangeData() {
    m_routePoints.clear();
    m_routeChange = false;
}

void GameScene::SetRootChangeData(const vector3* points, int count, int perStage, int stages) {
    // An empty route leaves the earlier route data as it was. Otherwise the points are copied, so
    // the caller's array need not outlive the call.
    if (points == nullptr || count <= 0) return;
    m_routeChange = true;
    m_routePoints.assign(points, points + count);
    m_pointsPerStage = perStage;
    m_routeStages = stages;
}

void GameScene::StartStage() {
    StartLoadStage();
    m_app.SetTutorialFlag(96, true);
}

void GameScene::Run() {
    switch (m_state) {
        case kGameLoadStage:
            ExecLoadStage();
            break;
        case kGameStage:
            ExecGameStage();
            break;
        case kGameReStartStage:
            ExecReStartStage();
            break;
        case kGameStageClear:
            ExecStageClear();
            break;
        case kGameStageFailed:
            ExecStageFailed();
            break;
        case kGameResultScene:
            ExecResultScene();
            break;
        case kGameExitScene:
            ExecExitScene();
            break;
        case kGameWaitEventStart:
            ExecEventStartCom();
            break;
        // kGameNone and kGameEventResultScene have no step here.
        default:
            break;
    }
}

void GameScene::setGameScene(int s) {
    // Setting the current state again must not overwrite m_previousState or repeat the host calls.
    if (s == m_state) return;
    m_previousState = m_state;
    m_state = s;
    // Garbage collection is off only during play. Recording is on only in a live microphone play;
    // a replay or any other state turns it off.
    m_host->setEnableGC(s != kGameStage);
    if (m_host->hasMicrophone()) m_host->recordAction(s == kGameStage && m_micPlay && !m_replay);
}

void GameScene::Suspend() {
    if (m_state == kGameStage) m_app.StartPause();
}

bool GameScene::onBackKeyAction() {
    if (m_app.IsPause()) return false;
    switch (m_state) {
        case kGameExitScene: {
            m_app.StartPause();
            // Back to play keeping the previous state, with the side effects of a state change.
            const int previous = m_previousState;
            // This call stores kGameExitScene as the previous state, so the saved value is put
            // back right after it.
            setGameScene(kGameStage);
            m_previousState = previous;
            return true;
        }
        case kGameResultScene: {
            VeskTouchLine* lines = fingerLines();
            QelTouchPanel* panel = m_app.GetTouchInfo();
            if (lines != nullptr) {
                float x = m_centreX;
                float y = m_centreY;
                if (panel != nullptr) {
                    // Converts the logical centre to panel coordinates: x = 160 with scale 2 and
                    // offset 10 gives 330.
                    x = x * panel->GetScaleX() + panel->GetOffsetX();
                    y = y * panel->GetScaleY() + panel->GetOffsetY();
                }
                lines->onTouchEvent(x, y, QelcTouchLine::kTouchDown, 0);
                if (panel != nullptr) panel->Update();
                lines->invalidLine(0);
            }
            return false;
        }
        case kGameStage:
            StartExitScene();
            return true;
        default:
            return false;
    }
}

bool GameScene::isEventStage() const {
    const MenuOutsideData* hand = GetMenuOutsideData();
    return hand->m_event && hand->m_event->m_eventId >= 0 && hand->m_event->m_valid != 0;
}

// Returns null for an id outside the table or a table not loaded, so callers must check. The
// pointer refers to the master data and is not owned.
const StageParam* GameScene::stageParam() const {
    const VeskMasterData& m = m_app.GetMasterData();
    if (m_stageId < 0 || m_stageId >= m.m_stageCount || m.m_stages == nullptr) return nullptr;
    return &m.m_stages[m_stageId];
}

void GameScene::backToMenu() {
    // A failed download leaves the loading screen, which would otherwise keep the waiting flag set.
    m_app.SetBusyOverlay(false);
    m_app.ChangeScene(VeskAppMain::kSceneMenu);
}

// VeskJudgeEvents: statistics only for live plays (the judge checks), effects through the application.
void GameScene::AddMarkTapCount(int kind) {
    // kind indexes the counter array directly, so values outside 0..kMarkKindCount - 1 are
    // dropped.
    if (kind >= 0 && kind < kMarkKindCount) ++m_app.GetSaveData().m_tapCount[kind];
}

void GameScene::AddMarkTapGreatCount(int kind) {
    if (kind >= 0 && kind < kMarkKindCount) ++m_app.GetSaveData().m_tapGreatCount[kind];
}

void GameScene::AddFeverAppearCount() {
    ++m_app.GetSaveData().m_feverCount;
}

void GameScene::PlaySE(int id) {
    m_app.PlaySE(id);
}

void GameScene::SetFlash(int r, int g, int b, int a, int frames) {
    if (!m_omitEffects) m_app.SetFlash(r, g, b, a, frames);
}

int GameScene::GetRand(int n) {
    // Visual only (hit-effect angles); a fixed generator keeps replays and tests repeatable.
    m_rand = m_rand * 1103515245u + 12345u;
    // The low bits of such a generator repeat quickly, so the lowest 8 are dropped. From the
    // initial m_rand of 1, GetRand(10) first returns 4. For n of zero or less the result is 0,
    // though the generator has still advanced.
    return n > 0 ? static_cast<int>((m_rand >> 8) % static_cast<unsigned>(n)) : 0;
}
