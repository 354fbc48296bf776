// Stage loading: the load and restart steps, the stage pack and its charts,
// the music, the skin, the avatar's skills and the item.
#include <GLES/gl.h>
#include <tinyxml2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/MenuOutsideData.h"
#include "app/VeskAppMain.h"
#include "engine/framework/QelGraphics3D.h"
#include "engine/framework/QelSoundManager.h"
#include "engine/host/UserPreferences.h"
#include "engine/host/VeskDeployment.h"
#include "engine/host/VeskFile.h"
#include "engine/host/VeskSafeName.h"
#include "game/GameScene.h"
#include "game/VeskChartAssetLoader.h"
#include "game/VeskReplayFile.h"
#include "game/VeskScreenDirection.h"
#include "qelc/QelcDevice.h"
#include "qelc/QelcLibUtil.h"
#include "qelc/QelcHeap.h"
#include "qelc/ZipFile.h"

namespace {

// Sub-states above this base mean that a download is running. The difference is also the index
// into m_downloaded: 1 for the pack, 2 and 4 for the two music files.
constexpr int kDownloadBase = 100;
constexpr int kDownloadPack = 101;
constexpr int kDownloadMusic1 = 102;
constexpr int kDownloadMusic2 = 104;
constexpr float kMaxEndTimeSeconds = 3600.0f;

std::string musicFile(const std::string& name) {
    return name + ".ogg";
}

}  // namespace

// Names from the master data, the preferences and the chart pass through here before they become
// part of a path. A null name is refused as well and logged as text, since printing a null string
// is undefined.
bool GameScene::safeName(const char* name) const {
    if (name == nullptr || !vesk_isSafeRelativeName(name)) {
        qelc_logPrint("play: refused the file name %s", name != nullptr ? name : "(null)");
        return false;
    }
    return true;
}

// Forgets which files were already asked for, so a new load may download each of them once more.
void GameScene::StartLoadStage() {
    setGameScene(kGameLoadStage);
    m_subState = 0;
    m_downloadPhase = 0;
    m_downloadFailed = false;
    std::fill(std::begin(m_downloaded), std::end(m_downloaded), false);
}

// Keeps the chart in memory and rebuilds just the judgement and the replay buffer.
// ExecReStartStage then does the rest step by step.
void GameScene::ReStartLoadStage() {
    setGameScene(kGameReStartStage);
    m_subState = 0;
    loadStageSub();
}

// Gives the pack's file name in two forms: without the date attribute for the local file, with it
// for the remote one. A pack "s01" whose attribute is "_7" becomes "s01.zip" and "s01_7.zip". The
// function fails for a stage out of range or a pack name that is refused.
bool GameScene::makeFilenameStagePack(std::string& out, int stage, bool dated) const {
    const VeskMasterData& m = m_app.GetMasterData();
    if (stage < 0 || stage >= m.m_stageCount || m.m_stages[stage].m_packName == nullptr) return false;
    const char* pack = m.m_stages[stage].m_packName;
    // A slash is refused on top of the general test, because the pack has to be a single file name
    // and not a path.
    if (!safeName(pack) || std::strchr(pack, '/') != nullptr) return false;
    std::string date;
    if (dated) {
        UserPreferences* prefs = UserPreferences::getInstance();
        prefs->lock();
        tinyxml2::XMLElement* e = prefs->get_element(pack, prefs->get_root(false), false);
        const char* d = e != nullptr ? e->Attribute("date") : nullptr;
        // Copied into a string before the unlock, since d points into the preferences document. An
        // attribute that fails the name test is dropped and the plain name is used.
        if (d != nullptr && vesk_isSafeRelativeName(d) && std::strchr(d, '/') == nullptr) date = d;
        prefs->unlock();
    }
    out = std::string(pack) + date + ".zip";
    return true;
}

// Accepts the pack file first. If it is absent but the preferences know the pack, the answer is
// no, which makes ExecLoadStage fetch it. Otherwise a chart in the stage file manager is good
// enough.
bool GameScene::isExistStageDat(int stage, int difficulty) const {
    std::string zip;
    if (!makeFilenameStagePack(zip, stage, false)) return false;
    std::string path;
    if (vesk_file_isExist(vesk_makeResourcePath(path, zip.c_str()))) return true;
    const char* pack = m_app.GetMasterData().m_stages[stage].m_packName;
    UserPreferences* prefs = UserPreferences::getInstance();
    prefs->lock();
    const bool expected = prefs->get_element(pack, prefs->get_root(false), false) != nullptr;
    prefs->unlock();
    if (expected) return false;
    if (difficulty < 0 || difficulty >= kDifficultyCount) return false;
    const char* chart = m_app.GetMasterData().m_stages[stage].m_chartName[difficulty];
    if (chart == nullptr || !safeName(chart)) return false;
    return m_app.GetStageFileManager().isExistFile((std::string(chart) + ".dat").c_str());
}

// Tries the pack first and then the stage file manager, so a stage without a pack still loads. The
// bytes are copied into out in both cases and the source buffer is released here, so the caller
// has nothing to free.
bool GameScene::loadFileFromStageZip(std::vector<unsigned char>& out, const std::string& zipPath,
                                     const char* name) const {
    out.clear();
    {
        qelc::ZipFile zip(zipPath.c_str(), vesk::deployment::archivePassword().c_str());
        int len = 0;
        void* data = zip.loadFile(name, &len);
        if (data != nullptr) {
            const unsigned char* p = static_cast<const unsigned char*>(data);
            out.assign(p, p + len);
            qelc_free(data);
            return true;
        }
    }
    bytearray b = m_app.GetStageFileManager().LoadFile(name);
    if (b.data == nullptr) return false;
    const unsigned char* p = static_cast<const unsigned char*>(b.data);
    out.assign(p, p + b.size);
    b.free();
    return true;
}

bool GameScene::loadStageDat(std::vector<unsigned char>& out, int stage, int difficulty, bool ext) const {
    out.clear();
    std::string zip;
    if (!makeFilenameStagePack(zip, stage, false) || difficulty < 0 || difficulty >= kDifficultyCount)
        return false;
    const char* chart = m_app.GetMasterData().m_stages[stage].m_chartName[difficulty];
    if (chart == nullptr || !safeName(chart)) return false;
    const std::string member = std::string(chart) + (ext ? "_ext.dat" : ".dat");
    std::string path;
    return loadFileFromStageZip(out, vesk_makeResourcePath(path, zip.c_str()), member.c_str());
}

// One step per call. State 0 frees the old music, 1 reads the chart, 2 and 4 ask for the two music
// files, 3 and 5 wait for them, 6 prepares the play and 7 starts it. A missing file branches to a
// state above 100 and comes back later to the step that needed it.
void GameScene::ExecLoadStage() {
    QelSoundManager& sound = m_app.GetSoundManager();
    switch (m_subState) {
        case 0:
            sound.Stop(0, false);
            sound.Stop(1, false);
            sound.UnloadSoundData(0);
            sound.UnloadSoundData(1);
            m_subState = 1;
            break;
        case 1:
            if (isExistStageDat(m_stageId, m_difficulty)) {
                // This fills in the music names that steps 2 and 4 read, so it has to succeed
                // before they run.
                if (!SetStageData(false)) {
                    // The chart could not be read: no music names to load, the stage is not played.
                    setGameScene(kGameNone);
                    backToMenu();
                    return;
                }
                m_subState = 2;
            } else if (makeFilenameStagePack(m_localName, m_stageId, false) &&
                       makeFilenameStagePack(m_remoteName, m_stageId, true)) {
                m_subState = kDownloadPack;
            } else {
                setGameScene(kGameNone);
                backToMenu();
            }
            break;
        case 2:
        case 4: {
            const std::string& name = m_subState == 2 ? m_chart.m_music1 : m_chart.m_music2;
            const int slot = m_subState == 2 ? 0 : 1;
            const std::string file = musicFile(name);
            // Loading is tried before downloading, so a file that is already there costs no
            // request. A name that is refused does not reach the downloader; the play is given up
            // instead.
            if (safeName(file.c_str()) && sound.LoadSoundData(file.c_str(), slot)) {
                ++m_subState;
            } else if (safeName(file.c_str())) {
                m_localName = m_remoteName = file + ".zip";
                m_subState = m_subState == 2 ? kDownloadMusic1 : kDownloadMusic2;
            } else {
                setGameScene(kGameNone);
                backToMenu();
            }
            break;
        }
        case 3:
        case 5: {
            QelSoundBuffer* b = sound.GetBuffer(m_subState == 3 ? 0 : 1);
            // A missing buffer counts as finished, otherwise the loading would wait here for good.
            if (b == nullptr || b->IsPCMLoadEnd()) ++m_subState;
            break;
        }
        case 6: {
            m_subState = 7;
            // The item is used up at this point, once everything has loaded, so a load that was
            // broken off does not cost one. Replays do not use it up, and the id is checked
            // against the size of the save array.
            if (!m_replay && !GetMenuOutsideData()->m_replay && m_itemId > 0 && m_itemId < kItemMax) {
                ItemSaveParam& item = m_app.GetSaveData().m_itemSave[m_itemId];
                if (item.m_count > 0) --item.m_count;
            }
            // Written after the count went down, so leaving during the play does not bring the
            // item back.
            m_app.SaveGameData();
            m_app.ReleaseTexture(1);
            prepareSounds();
            break;
        }
        case 7: {
            m_gameCount = 0.0f;
            m_previousCount = 0.0f;
            const int* clears = m_app.GetProgress().getStageClearInformation();
            // An event stage that meets this condition goes through the event start communication
            // instead of straight into the play.
            if (isEventStage() && clears != nullptr && clears[1] >= 2) {
                StartEventStartCom();
                break;
            }
            setGameScene(kGameStage);
            qelc::CLibUtil::debugPrint(qelc_debugPrintEnabled(), "play start %s",
                                       m_replay ? "replay" : "live");
            break;
        }
        default:
            if (m_subState > kDownloadBase) execDownload();
            break;
    }
}

void GameScene::prepareSounds() {
    QelSoundManager& sound = m_app.GetSoundManager();
    for (int se : {15, 16, 13}) m_app.PlaySound(QelSoundManager::kEffectChannel, se);
    // The volumes go to 0 before the two Play calls below.
    for (int c = 0; c < 2; ++c) {
        if (QelSoundSource* s = sound.GetSource(c)) s->SetVolume(0.0f);
    }
    sound.Play(0, 1, false, true);
    sound.Play(1, 0, false, true);
}

// Works in two phases. Phase 0 waits for an idle downloader and sends one request; phase 1 waits
// for the result. A success leads back to the loading step that lacked the file, which then tries
// again.
void GameScene::execDownload() {
    const int index = m_subState - kDownloadBase;
    if (m_downloadPhase == 0) {
        if (!m_downloader->isIdle()) return;
        if (m_downloaded[index]) {
            // Downloaded in this load and still not loadable: asking again would loop for ever.
            m_app.GetMessageWindow().StartMsgWindow(m_app.GetSystemMessage(kMessageFileError));
            setGameScene(kGameNone);
            backToMenu();
            return;
        }
        m_downloaded[index] = true;
        m_downloadPhase = 1;
        const bool pack = m_subState == kDownloadPack;
        const std::string remote =
            std::string(pack ? m_app.getStagePath() : m_app.getM4aPath()) + m_remoteName;
        // The callback keeps a plain pointer to this scene, so it must not run after the scene is
        // gone.
        m_downloader->request(pack ? GameStageDownloader::kStagePack : GameStageDownloader::kMusic, remote,
                              m_localName, [this](int status) { onCallbackStageDL(status); });
        return;
    }
    // Set by the callback, which has already shown its message, so here the load is just ended. It
    // is tested ahead of completion, so a failed request is not taken for a finished one.
    if (m_downloadFailed) {
        setGameScene(kGameNone);
        backToMenu();
        if (m_app.GetTutorialFlag(124)) m_app.SetTutorialFlag(124, false);
        return;
    }
    if (!m_downloader->isComplete()) return;
    if (m_downloader->hadFileException()) {
        m_app.GetMessageWindow().StartMsgWindow(m_app.GetSystemMessage(kMessageFileError));
        setGameScene(kGameNone);
        backToMenu();
    }
    // The pack returns to step 1, the first music file to 2 and the second to 4. If the file still
    // cannot be loaded there, its entry in m_downloaded prevents a second request.
    m_subState = m_subState == kDownloadPack ? 1 : m_subState == kDownloadMusic1 ? 2 : 4;
    m_downloadPhase = 0;
}

void GameScene::DrawLoadStage(QelGraphics3D& g) {
    const int w = logicalWidth();
    const int h = logicalHeight();
    qelc::QelcDevice::GL::setServerState(GL_DEPTH_TEST, false);
    begin2D(g);
    if (m_subState > kDownloadBase) {
        m_app.SetBusyOverlay(true);
        static const char kPart[4] = {'1', '2', '-', '3'};
        // Maps state 101 to '1', 102 to '2' and 104 to '3'; the dash fills the unused number in
        // between. The clamp keeps the index inside the four entries.
        const int part = std::min(std::max(m_subState - kDownloadPack, 0), 3);
        const float percent = std::min(std::max(m_downloader->progress(), 0.0f), 1.0f) * 100.0f;
        char line[64];
        std::snprintf(line, sizeof line, "Download%s : %c/%d [%3.0f%%]", "   ", kPart[part], 3, percent);
        g.DrawString(line, w / 2, h / 2 + 32, 18);
        if (const char* t = m_app.GetSystemMessage(551)) g.DrawString(t, w / 2, h / 2 + 96, 18);
        if (const char* t = m_app.GetSystemMessage(552)) g.DrawString(t, w / 2, h / 2 + 112, 18);
        return;
    }
    // Taken off here as well, since steps with and without a download alternate while a stage
    // loads.
    m_app.SetBusyOverlay(false);
    g.DrawUVDataString(m_app.GetUVList(0), 2, "NOW LOADING", w / 2, h / 2, -1, 0x22);
}

// Just records the outcome. The scene is changed by execDownload at its next call, so no state is
// switched from inside the downloader's callback.
void GameScene::onCallbackStageDL(int status) {
    if (status == 2 || status == 3) {
        m_app.GetMessageWindow().StartMsgComErr();
        m_downloadFailed = true;
    } else if (status == 1) {
        m_downloadFailed = false;
    }
}

// The short way round: the music is stopped but not unloaded, so the download and loading steps
// fall away. It moves through 0, 6 and 7, one per call, and then starts the play from count 0.
void GameScene::ExecReStartStage() {
    switch (m_subState) {
        case 0:
            m_app.GetSoundManager().Stop(0, false);
            m_app.GetSoundManager().Stop(1, false);
            ReSetStageData();
            m_subState = 6;
            break;
        case 6:
            m_subState = 7;
            m_app.ReleaseTexture(1);
            prepareSounds();
            break;
        default:
            m_gameCount = m_previousCount = 0.0f;
            setGameScene(kGameStage);
            break;
    }
}

// Chart, background and extension are read first, then the data is built, and the judgement is set
// up last because it works on the built marks. False means that the chart itself could not be
// read; a missing background or extension does not stop the load.
bool GameScene::LoadStageData() {
    ReleaseStageData();
    m_musicVolume = m_micPlay ? 0.9f : 1.0f;
    m_chart.Initialize();
    m_chart.m_timeBase = 60;
    m_chart.m_stageId = m_stageId;
    const StageParam* stage = stageParam();
    const bool staffRoll = stage != nullptr && (stage->m_optionFlags & 2);
    m_staffRollStage = staffRoll;
    m_staffRoll.clear();
    for (int t : {2, 17, 22}) {
        if (staffRoll)
            m_app.LoadCommonTexture(t);
        else
            m_app.ReleaseTexture(t);
    }
    // A replay that cannot be read turns into a live play instead of failing the stage.
    if (m_replay && !LoadReplaySaveFile()) m_replay = false;
    std::vector<unsigned char> bytes;
    if (!loadStageDat(bytes, m_stageId, m_difficulty, false)) return false;
    const int size = static_cast<int>(bytes.size());
    if (m_chart.LoadGameData(bytes.data(), size, m_micPlay) != 1) return false;
    bool background = false;
    if (staffRoll) {
        const int version = m_app.GetSaveData().m_beginnerVersion;
        char name[32];
        // Versions up to 5 have a file of their own, so 3 gives "begin_ver3.dat"; higher ones
        // share a single file.
        if (version > 5)
            std::snprintf(name, sizeof name, "begin_vermax.dat");
        else
            std::snprintf(name, sizeof name, "begin_ver%d.dat", version);
        std::string zip;
        std::string path;
        std::vector<unsigned char> bg;
        if (makeFilenameStagePack(zip, m_stageId, false) &&
            loadFileFromStageZip(bg, vesk_makeResourcePath(path, zip.c_str()), name)) {
            background = m_chart.LoadBGData(bg.data(), static_cast<int>(bg.size())) == 1;
        }
    }
    // Without a separate background, the one inside the chart's own bytes is used, which is why
    // they are kept until here.
    if (!background) m_chart.LoadBGData(bytes.data(), size);
    if (isAC() && !m_micPlay) {
        std::vector<unsigned char> ext;
        if (loadStageDat(ext, m_stageId, m_difficulty, true))
            m_chart.LoadExtData(ext.data(), static_cast<int>(ext.size()));
    }
    SetRootChange();
    buildGameData();
    loadStageSub();
    return true;
}

void GameScene::buildGameData() {
    m_chart.BuildTimingData(m_micPlay, isAC());
    // Created at the first load and kept, so later charts go through the same loader.
    if (!m_assets) {
        VeskChartAssetLoader::Capacity capacity;
        capacity.textures = 32;
        capacity.models = 32;
        capacity.scenes = 32;
        m_assets =
            std::make_unique<VeskChartAssetLoader>(&m_app.GetSkinFileManager(), &m_app.GetModelFileManager(),
                                                   m_app.GetModelDataManager(), capacity, false);
    }
    m_chart.Build(m_assets.get());
    // Flick directions as seen on screen, from the camera at each mark's time.
    auto screenDirection = [this](VeskMarkData& m) {
        if (m.kind != kMarkFlick && m.kind != kMarkSlideHold && m.kind != kMarkDualFlick) return;
        m.screenAngle = VeskScreenFlickAngle(m_chart, m, viewShape());
        const float a = m.screenAngle * 3.14159265f / 180.0f;
        m.screenDirection = vector3(3.0f * std::cos(a), -3.0f * std::sin(a), 0.0f);
    };
    for (VeskMarkData& m : m_chart.m_main.marks) {
        screenDirection(m);
        // checkHitMarkDualFlick reads the partner's angle too, so it needs the same conversion.
        if (m.paired != nullptr) screenDirection(*m.paired);
    }
}

// One entry per mark in chart order, with 0 for kinds without sub ticks and for negative counts.
// The replay check and the new buffer both take this list, so the two agree on the layout.
std::vector<int> GameScene::subTickCounts() const {
    std::vector<int> counts;
    counts.reserve(m_chart.m_main.marks.size());
    for (const VeskMarkData& m : m_chart.m_main.marks)
        counts.push_back(m.kind == kMarkMerryGoRound ? std::max(m.subTickCount, 0) : 0);
    return counts;
}

// Takes a snapshot of the present parameters. A later change to m_player does not reach the
// judgement until Setup runs again.
VeskJudgeSetup GameScene::judgeSetup() const {
    VeskJudgeSetup setup;
    setup.difficulty = m_difficulty;
    setup.itemType = m_player.itemType;
    setup.followCount = m_player.followCount;
    setup.mic = m_micPlay;
    setup.replay = m_replay;
    setup.omitSoundEffects = m_omitSoundEffects;
    setup.p2 = m_player.p2;
    setup.p3 = m_player.p3;
    setup.p4 = m_player.p4;
    setup.gauge = m_player.gauge;
    return setup;
}

// Prepares the judgement and the replay buffer for the chart in memory. A replay that fits the
// chart keeps its recorded buffer; otherwise the play turns live and gets a fresh one.
void GameScene::loadStageSub() {
    VeskJudgeSetup setup = judgeSetup();
    m_judge.Setup(&m_chart, setup, this);
    const float end = m_chart.m_endTime;
    // The end time comes from the chart, so it is limited to an hour before it decides the
    // buffer's size. Zero, negative and not-a-number values all become 0, which leaves one frame.
    const float seconds = end > 0.0f ? std::min(end, kMaxEndTimeSeconds) : 0.0f;
    m_replayFrameCount = static_cast<int>(seconds * 1000.0f / kVeskFrameMs) + 1;
    const std::vector<int> counts = subTickCounts();
    if (m_replay) {
        // The check returns null when the recording fits and a reason for the log when it does
        // not.
        const char* why = m_replayBuffer.empty() ? "no buffer"
                                                 : vesk_replay::checkAgainstChart(m_replayBuffer.data(),
                                                                                  counts, m_replayFrameCount);
        if (why == nullptr) return;
        qelc_logPrint("play: replay refused: %s", why);
        m_replay = false;
        const MenuOutsideData* hand = GetMenuOutsideData();
        // A replay brings its own avatar, skin and item. When it is refused, the player's choice
        // is taken back from the menu data, provided that holds a stage.
        if (hand->m_stageId != -1) {
            m_avatarId = hand->m_avatarId;
            m_skinId = hand->m_skinId;
            m_itemId = hand->m_itemId;
        }
        m_micPlay = m_host->isMicPlay();
        copyOptions();
        setup.replay = false;
        setup.mic = m_micPlay;
        // The first Setup ran in replay mode, so it has to be repeated with the live settings.
        m_judge.Setup(&m_chart, setup, this);
    }
    m_replayBuffer = vesk_replay::makeBuffer(counts, m_replayFrameCount);
    // With no buffer there is nothing to record into, so the frame count goes to 0 with it.
    if (m_replayBuffer.empty()) m_replayFrameCount = 0;
}

// Builds a fresh set from defaults and replaces m_player as a whole, so effects of an earlier
// avatar or item do not linger. Item effects therefore have to be added after this call.
void GameScene::SetPlayerParam() {
    GamePlayerParam p;
    const VeskMasterData& master = m_app.GetMasterData();
    const PlayerParam* avatar =
        m_avatarId >= 0 && m_avatarId < master.m_playerCount ? &master.m_players[m_avatarId] : nullptr;
    if (avatar != nullptr) {
        p.gauge.baseMaximum = static_cast<float>(avatar->m_stat[0]);
        p.gauge.baseStart = static_cast<float>(avatar->m_stat[1]);
        p.gauge.baseBorder = avatar->m_stat[2];
        p.gauge.baseGain = static_cast<float>(avatar->m_stat[3]);
        const int version =
            m_avatarId < kPlayerMax ? m_app.GetSaveData().m_playerSave[m_avatarId].m_version : 0;
        // The saved version tells how many skill steps are open, up to three: version 2 applies
        // steps 0 and 1. If two steps have the same kind, the later one overwrites the value.
        const int skills = std::min(std::max(version, 0), 3);
        for (int i = 0; i < skills; ++i) {
            const int v = avatar->m_step[i].m_skillValue;
            switch (avatar->m_step[i].m_skillKind) {
                case 1:
                    p.gauge.hasStartSkill = true;
                    p.gauge.startSkill = static_cast<float>(v);
                    break;
                case 2:
                    p.gauge.hasMaximumSkill = true;
                    p.gauge.maximumSkill = static_cast<float>(v);
                    break;
                case 3:
                    p.gauge.hasBorderSkill = true;
                    p.gauge.borderSkillPercent = v;
                    break;
                case 4:
                    p.gauge.hasGainSkill = true;
                    p.gauge.gainSkill = static_cast<float>(v);
                    break;
                case 5:
                    p.gpRate = v;
                    break;
                case 6:
                    p.p4 = static_cast<float>(v);
                    break;
                case 7:
                    p.p3 = static_cast<float>(v);
                    break;
                case 8:
                    p.p2 = static_cast<float>(v);
                    break;
                case 9:
                    p.circlesAll = true;
                    break;
                case 10:
                    p.circlesAdlib = true;
                    break;
                case 11:
                    p.mirror = true;
                    break;
                case 12:
                    p.keepChannel0 = true;
                    break;
                case 13:
                    p.hints = true;
                    break;
                default:
                    break;
            }
        }
    }
    // The border skill is a percentage of the base: 80 with 90 percent gives 72. Without the skill
    // the base stays as it is.
    const int percent = p.gauge.hasBorderSkill ? p.gauge.borderSkillPercent : 100;
    p.clearBorder = p.gauge.baseBorder * percent / 100;
    m_player = p;
}

// Puts the scene at the start of a play. With reuse false, chart, skin and avatar are released and
// loaded again; with true, what is in memory stays. A chart that cannot be read gives false, and
// the partly loaded stage data is released first.
bool GameScene::SetStageData(bool reuse) {
    m_gameCount = m_previousCount = 0.0f;
    m_lastScreenTouchTime = -1;
    m_feverSeed = static_cast<uint32_t>(GetRand(0x7fffffff));
    m_feverShell = VeskFeverBurst::shell(m_feverSeed);
    m_flowItems.initFlowItem();
    m_app.ReleaseTexture(8);
    if (!reuse) {
        ReleasePlayerData();
        ReleaseSkinData();
        if (!LoadStageData()) {
            ReleaseStageData();
            return false;
        }
        LoadSkinData();
        LoadPlayerData();
    }
    SetPlayerParam();
    m_currentMark = 0;
    m_channel0Audible = true;
    if (!reuse) {
        const VeskMasterData& master = m_app.GetMasterData();
        if (m_itemId > 0 && m_itemId < master.m_itemCount) {
            const ItemParam& item = master.m_items[m_itemId];
            const int v = item.m_effectValue;
            // Kept as well as the single effects, because the judgement setup and the HUD test the
            // type itself.
            m_player.itemType = item.m_effectKind;
            switch (item.m_effectKind) {
                case 1:
                    m_player.followCount = v;
                    break;
                case 2:
                    m_player.gauge.revivePercent = v;
                    break;
                case 3:
                    m_player.gpBonus = static_cast<float>(v) / 100.0f;
                    break;
                case 5:
                    m_player.circlesAdlib = true;
                    break;
                case 6:
                    // Added to what is there, while the other cases set their value.
                    m_player.gauge.startItem += static_cast<float>(v);
                    break;
                case 7:
                    m_player.mirror = true;
                    break;
                case 8:
                    m_player.p2 = m_player.p3 = 0.0f;
                    break;
                case 9:
                    m_player.vanishEarly = true;
                    break;
                case 10:
                    m_player.appearLate = true;
                    break;
                case 11:
                    m_player.vanishEarly = m_player.appearLate = true;
                    break;
                case 12:
                    m_player.routeHidden = true;
                    break;
                default:
                    break;
            }
        }
    }
    // Rebuild the judgement with this play's parameters (every mark unjudged, the replay buffer kept).
    std::vector<unsigned char> keep = std::move(m_replayBuffer);
    const int frames = m_replayFrameCount;
    VeskJudgeSetup setup = judgeSetup();
    // The Setup inside loadStageSub ran before the avatar and item parameters were known, so it is
    // repeated here. The buffer and its frame count are put aside around the call and restored.
    m_judge.Setup(&m_chart, setup, this);
    m_replayBuffer = std::move(keep);
    m_replayFrameCount = frames;
    m_judge.m_gaugeUnit = 0.0f;
    m_judge.CalcMaximumScores(qelc_truncToInt(m_chart.m_scoreReferenceTime * 1000.0f));
    // Lets the shown gauge begin at the real value instead of running up to it from an older one.
    m_judge.m_gauge.m_displayed = m_judge.m_gauge.m_gauge;
    SetCommonParam();
    prepareObjects();
    std::string zip;
    // The title picture is optional: if the name, the file or the texture fails, the play goes on
    // without it. A success here also proves that the stage index used below is in range.
    if (makeFilenameStagePack(zip, m_stageId, false)) {
        std::string path;
        std::vector<unsigned char> title;
        const char* pack = m_app.GetMasterData().m_stages[m_stageId].m_packName;
        if (loadFileFromStageZip(title, vesk_makeResourcePath(path, zip.c_str()),
                                 (std::string(pack) + "_big.png").c_str())) {
            bytearray b;
            b.data = title.data();
            b.size = static_cast<int>(title.size());
            // The bytes belong to title, so the array must not free them, and title has to live
            // until the texture is loaded.
            b.owned = false;
            if (m_app.GetTexture(13).LoadTextureForBuffer(b, 0)) m_app.GetTexture(13).SetUVScale(2.0f);
        }
    }
    return true;
}

// The player's choice comes first, then the stage's default, then skin 1. With three entries in
// the table, a choice of 0 and a default of 4 end at 1. The result is -1 if even skin 1 is not in
// the table.
int GameScene::playSkin() const {
    const VeskMasterData& master = m_app.GetMasterData();
    int skin = m_skinId;
    const StageParam* stage = stageParam();
    if (skin <= 0 && stage != nullptr) skin = stage->m_defaultSkin;
    if (skin < 1 || skin >= master.m_skinCount) skin = 1;
    return skin < master.m_skinCount && master.m_skins != nullptr ? skin : -1;
}

void GameScene::LoadSkinData() {
    const VeskMasterData& master = m_app.GetMasterData();
    const int skin = playSkin();
    if (skin < 0) return;
    const char* folder = master.m_skins[skin].m_folder;
    if (folder == nullptr || !*folder || !safeName(folder)) return;
    const std::string dir = std::string(folder) + "/";
    QelFileManager& pack = m_app.GetSkinFileManager();
    QelTexture* textures = m_app.GetTextureDataList();
    QelTexture& common = textures[kSkinSlot];
    // The large picture is preferred, and the UV scale of 2 makes up for its size, so the same UV
    // data serves both versions.
    if (common.LoadTextureForFileManager("common/common_big.png", &pack))
        common.SetUVScale(2.0f);
    else
        common.LoadTextureForFileManager("common/common.png", &pack);
    bytearray bank = pack.LoadFile((dir + "img.dat").c_str());
    if (bank.data != nullptr) {
        const int end =
            QelTexture::LoadListData(textures, kSkinSlot + 1, bank, 0, -1, VeskAppMain::kCommonTextureCount);
        m_skinTextureCount = end;
        bank.free();
    }
    bytearray uv = pack.LoadFile((dir + "uv.dat").c_str());
    if (uv.data != nullptr) {
        // Loaded after the textures, because the lists are tied to them and to the range found
        // above. A skin without this file keeps its count as it was.
        m_skinUVCount = UVList::LoadListData(m_app.GetUVDataList(), kSkinSlot, 8, uv, textures, kSkinSlot + 1,
                                             m_skinTextureCount);
        uv.free();
    }
}

void GameScene::ReleaseSkinData() {
    QelTexture* textures = m_app.GetTextureDataList();
    UVList* lists = m_app.GetUVDataList();
    // Starts at the shared picture in kSkinSlot and goes on through the skin's own. The second
    // condition keeps the walk inside the common texture table whatever the count says.
    for (int i = 0; i <= m_skinTextureCount && kSkinSlot + i < VeskAppMain::kCommonTextureCount; ++i)
        textures[kSkinSlot + i].Release();
    for (int i = 0; i < m_skinUVCount && kSkinSlot + i < VeskAppMain::kUVListCount; ++i)
        lists[kSkinSlot + i].Release();
    // Cleared so that a second release finds no UV lists left to free.
    m_skinTextureCount = m_skinUVCount = 0;
}
