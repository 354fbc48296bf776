// After play: the clear and failed screens, the result screen with its
// count-ups, saving and exits, the exit dialog, the event hand-overs, and the
// stage-clear report with the replies the result screen shows.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/MenuOutsideData.h"
#include "app/VeskAppMain.h"
#include "app/VeskSaveData.h"
#include "engine/framework/QelEffectManager.h"
#include "engine/framework/QelGraphics3D.h"
#include "engine/framework/QelSoundManager.h"
#include "engine/framework/QelTouchPanel.h"
#include "engine/framework/QelView.h"
#include "engine/host/veskViewController.h"
#include "engine/host/zuXmlTreeManager.h"
#include "game/GameScene.h"
#include "game/VeskDrawRules.h"
#include "game/VeskRating.h"
#include "game/VeskStageClearReply.h"
#include "online/SComStageClearParam.h"
#include "online/kpNetworkCpp.h"
#include "online/kpServerManager.h"

namespace {

// Stored full-play flags of a difficulty record: no miss among ordinary marks, none at all.
constexpr uint32_t kFlagMainNoMiss = 0x100;
constexpr uint32_t kFlagNoMiss = 0x200;

// Counts one more use and stops at 99: 98 becomes 99, and 99 stays 99.
int capped(int v) {
    return std::min(99, v + 1);
}

// Percent-encodes everything but unreserved characters and the comma that joins missions.
std::string percentEncoded(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: a byte of 0x80 or more in a signed char would be negative and
    // index hex out of range. A space, 0x20, becomes %20.
    for (unsigned char c : s) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '_' || c == '.' || c == '~' || c == ',') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// A negative length is taken as 0, so a wait built on it still ends.
int effectFrames(VeskAppMain& app, int effect) {
    return std::max(0, app.GetEffectManager().CalcPlayFrame(0, effect));
}

// The caller's counter sets the effect's frame, so the draw methods start the effect anew on each
// draw and the scene's own counter moves the animation on. Without an effect nothing is drawn.
void playCentred(VeskAppMain& app, int effect, int frame) {
    if (EffectData* e = app.GetEffectManager().Play(0, effect, EffectData::kOneShot, 0, 0, 0)) {
        e->m_position = vector3(static_cast<float>(GameScene::logicalWidth() / 2),
                                static_cast<float>(GameScene::logicalHeight() / 2), 0.0f);
        e->m_frame = frame;
    }
}

}  // namespace

bool GameScene::resultTouched() {
    QelTouchPanel* p = m_app.GetTouchInfo();
    return p != nullptr && p->IsTrigger();
}

void GameScene::StartStageClear() {
    m_clearStarted = false;
    m_clearCounter = 0;
    m_stageCleared = true;
    setGameScene(kGameStageClear);
    m_app.LoadCommonTexture(8);
    m_app.GetSoundManager().StopAllSound();
}

// Shared by the clear and failed screens. The first call just plays the sound; counting starts
// with the next one. With frames at 10, the eleventh counted call opens the result scene.
void GameScene::execClearOrFailed(int sound, int frames) {
    if (!m_clearStarted) {
        m_app.PlaySE(sound);
        m_clearStarted = true;
        return;
    }
    if (++m_clearCounter > frames) StartResultScene();
}

void GameScene::ExecStageClear() {
    // DrawStageClear shows each effect frame for two steps, hence the doubling, and 10 more steps
    // hold the end. An effect of 40 frames leaves once the counter passes 90.
    execClearOrFailed(7, 2 * effectFrames(m_app, 36) + 10);
}

void GameScene::DrawStageClear(QelGraphics3D&) {
    if (m_clearStarted) playCentred(m_app, 36, m_clearCounter / 2);
}

// Unlike StartStageClear this leaves m_stageCleared alone.
void GameScene::StartStageFailed() {
    m_clearStarted = false;
    m_clearCounter = 0;
    setGameScene(kGameStageFailed);
    m_app.GetSoundManager().StopAllSound();
}

void GameScene::ExecStageFailed() {
    execClearOrFailed(8, effectFrames(m_app, 37));
}

void GameScene::DrawStageFailed(QelGraphics3D&) {
    // The counter is used undivided here, one effect frame a step, which is why ExecStageFailed
    // waits for the plain effect length.
    playCentred(m_app, 37, m_clearCounter);
}

// Works out score, rating and points, then writes them to the save data at once; ExecResultScene
// later only animates from the values kept in m_result. The order matters: shown level, shown
// experience and the new-record flags must be taken before the save is changed further down.
void GameScene::StartResultScene() {
    VeskSaveData& save = m_app.GetSaveData();
    const VeskMasterData& master = m_app.GetMasterData();
    const bool stageOk = m_stageId >= 0 && m_stageId < kStageMax;
    // Decided once at the end of play: the screen, the save bit, the AC bonus and the report agree.
    const bool cleared = m_judge.m_gauge.IsCleared();
    if (cleared && stageOk) save.m_stageSave[m_stageId].m_difficulty[m_difficulty].m_flags |= kFlagCleared;
    m_missionText.clear();
    m_result = ResultState();
    m_result.cleared = cleared;
    setGameScene(kGameResultScene);
    // The reference time is in seconds and the score limit in milliseconds, so 90.5 becomes 90500.
    const int limit = static_cast<int>(m_chart.m_scoreReferenceTime * 1000.0f);
    int score = m_judge.CalcScore(limit, false, false, false);
    float rate = 0.0f;
    if (!isAC()) {
        m_result.rating =
            VeskRating::CalcRating(score, m_judge.m_maxScoreNoAdlib, m_judge.m_maxScore, false, &rate);
        m_result.maxScoreShown = m_judge.m_maxScore;
    } else {
        // The score before the bonuses is kept apart, since score itself then takes in both
        // bonuses and is what gets rated, shown, saved and reported.
        m_result.scoreBeforeBonus = score;
        m_result.chainBonus = m_judge.calcChainBonusAC(m_judge.m_maxChain);
        m_result.clearBonus = m_judge.calcClearBonusAC(cleared);
        score = m_result.clearBonus + m_result.chainBonus + score;
        m_result.rating = VeskRating::CalcRating(score, 0, 0, true, &rate);
        m_result.maxScoreShown = 1000000;
    }
    m_result.score = score;
    m_result.rate = rate;
    // A replay earns no points: gp and gpShown stay as the reset above left them.
    if (!m_replay) {
        m_result.gp = m_app.GetProgress().CalcAddGP(m_stageId, m_difficulty, score,
                                                    static_cast<float>(m_player.gpRate) / 100.0f);
        // gpBonus is a fraction on top: 200 points with a bonus of 0.25 show as 250. This total,
        // not gp, is what becomes experience below.
        m_result.gpShown = static_cast<int>(static_cast<float>(m_result.gp) +
                                            static_cast<float>(m_result.gp) * m_player.gpBonus);
    }
    // These are the values from before the gain. The result screen counts up from them while the
    // save already holds the final level and experience.
    m_result.shownLevel = save.m_level;
    m_result.shownExp = save.m_exp;
    if (!m_micPlay && stageOk) {
        const StageDifficultyParam& d = save.m_stageSave[m_stageId].m_difficulty[m_difficulty];
        // Has to be compared before resultSceneUpdateSaveParam raises the stored bests, after
        // which neither could be exceeded.
        m_result.newChain = m_judge.m_maxChain > d.m_maxChain;
        m_result.newScore = score > d.m_score;
    }
    // Experience across levels: what is left after a level-up carries on.
    int remaining = m_result.gpShown;
    // A level that needs 100 with 90 reached takes 10 of 30 points, and the other 20 go on to the
    // next level. At the last level the loop ends and leftover points are dropped.
    while (remaining > 0 && save.m_level >= 0 && save.m_level < master.m_levelCount - 1) {
        const int need = master.m_levels[save.m_level].m_exp - save.m_exp;
        const int move = std::min(remaining, std::max(0, need));
        save.m_exp += move;
        remaining -= move;
        // A pass that neither moves points nor gains a level would repeat forever, as remaining no
        // longer falls.
        if (!m_app.LevelUpPlayer() && move == 0) break;
    }
    resultSceneUpdateSaveParam();
    m_app.GetProgress().updateStageClearInformation();
    m_app.LoadCommonTexture(1);
    m_app.LoadCommonTexture(8);
    m_app.PlayMenuBGM("Vesk_Result2.m4a", 0.75f, 0.0f);
}

// Writes use counts and bests of the finished play into the save data in memory; the result
// screen's state 11 calls SaveGameData later. Use counts go up for microphone plays too, whose
// scores and replays are not kept.
void GameScene::resultSceneUpdateSaveParam() {
    VeskSaveData& save = m_app.GetSaveData();
    if (m_stageId < 0 || m_stageId >= kStageMax || m_difficulty < 0 || m_difficulty >= kDifficultyCount)
        return;
    StageDifficultyParam& d = save.m_stageSave[m_stageId].m_difficulty[m_difficulty];
    d.m_playCount = capped(d.m_playCount);
    if (m_avatarId >= 0 && m_avatarId < kPlayerMax)
        save.m_playerSave[m_avatarId].m_value2 = capped(save.m_playerSave[m_avatarId].m_value2);
    // Item 0 is no item, so unlike avatars and skins the count starts at index 1.
    if (m_itemId > 0 && m_itemId < kItemMax)
        save.m_itemSave[m_itemId].m_value2 = capped(save.m_itemSave[m_itemId].m_value2);
    if (m_skinId >= 0 && m_skinId < kSkinMax)
        save.m_skinSave[m_skinId].m_value1 = capped(save.m_skinSave[m_skinId].m_value1);
    if (m_micPlay) return;
    const int score = m_result.score;
    // A replay is written when there is none yet, when the score is the maximum or beats the
    // stored one, or when the record lacks its replay flag. This must come before m_score is
    // raised, or a new best would no longer be seen as one.
    if (!m_replay && !m_routeChange &&
        (!IsExistReplaySaveFile() || score == m_result.maxScoreShown || score > d.m_score ||
         !(d.m_flags & kFlagReplay))) {
        m_replaySaved = SaveReplaySaveFile();
        if (m_replaySaved) d.m_flags |= kFlagReplay;
    }
    d.m_score = std::max(d.m_score, score);
    d.m_maxChain = std::max(d.m_maxChain, m_judge.m_maxChain);
    d.m_rating = VeskRating::ChooseTheHigherRate(d.m_rating, m_result.rating);
    if (m_judge.m_mainNoMiss) d.m_flags |= kFlagMainNoMiss;
    if (m_judge.m_noMiss) d.m_flags |= kFlagNoMiss;
}

// Runs one step of the result screen. States 0 to 5 send the report and bring in the rate bar,
// rating and level line; 6 to 8 count experience and handle level-ups, looping once per level; 9
// waits for a touch; 10 and 11 unlock and save; 200 fades out and picks the next scene. State 201
// has no case: the scene idles there until WebCallBackFunc_StageClear leaves it.
void GameScene::ExecResultScene() {
    ResultState& r = m_result;
    const bool touched = resultTouched();
    // A touch skips the opening and goes straight to the experience count. fadeTimer gets the 30
    // that state 1 would have reached, because state 200 counts down from it.
    if (touched && r.subState >= 1 && r.subState <= 4) {
        r.fadeTimer = 30;
        r.subState = 6;
        r.counter = 0;
        return;
    }
    const VeskMasterData& master = m_app.GetMasterData();
    const int lastLevel = master.m_levelCount - 1;
    switch (r.subState) {
        case 0:
            if (!m_replay) SendStageClearReport();
            r.subState = 1;
            break;
        case 1:
            if (++r.fadeTimer >= 30) {
                r.subState = 2;
                r.counter = 0;
            }
            break;
        case 2:
            // The counter runs in rate units, three a frame, and DrawResultScene uses it as the
            // bar length. A rate of 700 is passed on frame 234, at 702.
            r.counter += 3;
            if (static_cast<float>(r.counter) > r.rate) {
                r.counter = 1;
                m_app.PlaySE(9);
                r.subState = 3;
            }
            break;
        case 3:
            if (++r.counter > effectFrames(m_app, 38)) r.subState = 4;
            break;
        case 4:  // the rating shows for a frame, then the level line for a frame
        case 5:
            ++r.subState;
            break;
        case 6: {
            ++r.counter;
            // The last level has nothing to count towards, so the screen goes on to wait for a
            // touch.
            if (r.shownLevel < 0 || r.shownLevel >= lastLevel) {
                r.subState = 9;
                break;
            }
            const int need = master.m_levels[r.shownLevel].m_exp;
            if (r.shownExp < need) {
                if (r.gpShown <= 0) {
                    r.subState = 9;
                    break;
                }
                // One point a frame, or on a touch as many as the level can take: with 40 of 100
                // shown and 200 left, a touch moves 60 and leaves 140 for the next levels.
                const int move = touched ? std::min(r.gpShown, need - r.shownExp) : 1;
                r.shownExp += move;
                r.gpShown -= move;
            }
            if (r.shownExp >= need) {
                m_app.PlaySE(14);
                r.counter = 0;
                r.subState = 7;
            }
            break;
        }
        case 7:
            if (++r.counter > effectFrames(m_app, 46) + 50) {
                // The level is full, so the next one counts from zero when state 6 runs again.
                ++r.shownLevel;
                r.shownExp = 0;
                r.subState = 8;
            }
            break;
        case 8:
            // The bonus windows of the reached level, one a frame (the scene waits while one is open).
            while (r.levelUpBonus < 2) {
                // The index is advanced before the return, so the next call carries on with the
                // following window instead of opening the same one again. After index 1 it is
                // reset below for a further level-up.
                if (m_app.GetMessageWindow().StartLevelUpBonusWindow(r.shownLevel, r.levelUpBonus++)) return;
            }
            r.levelUpBonus = 0;
            m_app.SetTutorialFlag(99, true);
            r.subState = 6;
            // Flag 148 guards the block, so both flags are set here once, the first time the clear
            // information starts with a positive number.
            if (!m_app.GetTutorialFlag(148)) {
                const int* info = m_app.GetProgress().getStageClearInformation();
                if (info != nullptr && info[0] > 0) {
                    m_app.SetTutorialFlag(148, true);
                    m_app.SetTutorialFlag(149, true);
                }
            }
            break;
        case 9:
            if (QelTouchPanel* p = m_app.GetTouchInfo()) {
                p->StartTouchRectCheck();
                p->SetTouchRect(0, 0, logicalWidth(), logicalHeight(), 0);
                // The retry corner lies inside the full-screen rect 0. A replay does not register
                // it, so a touch there counts as an ordinary one and chosen becomes 0.
                if (!m_replay) p->SetTouchRect(0, 0, 32, 32, 1);
                if (p->IsTrigger()) {
                    const int id = p->GetHitTouchRectID(0);
                    if (id == 0 || id == 1) {
                        r.chosen = id;
                        // State 10 is for live, cleared plays; replays and failed plays have
                        // nothing to unlock.
                        r.subState = (m_replay || !r.cleared) ? 11 : 10;
                    }
                }
            }
            break;
        case 10:
            // A true result keeps the screen in this state, so the unlock is asked for again each
            // frame until it returns false.
            if (!m_app.tryUnlockDifficultyOne(m_stageId, m_difficulty, true)) r.subState = 11;
            break;
        case 11:
            // Set before SaveGameData so that the flag is in place when the game is saved. A
            // replay skips the saving.
            if (r.cleared) m_app.SetTutorialFlag(98, true);
            if (!m_replay) m_app.SaveGameData();
            if (r.chosen == 1) {
                if (EffectData* e = m_app.GetEffectManager().Play(0, 32, EffectData::kOneShot, 0, 0, 0))
                    e->m_position = vector3(12.0f, 12.0f, 0.0f);
            }
            m_app.PlaySE(4);
            r.counter = 0;
            r.subState = 200;
            break;
        case 200: {
            ++r.counter;
            // Tested before the decrement: starting at 30, the timer reaches -1 on call 31, and
            // call 32 leaves the screen.
            const bool done = r.fadeTimer < 0;
            --r.fadeTimer;
            if (!done) break;
            MenuOutsideData* hand = GetMenuOutsideData();
            if (hand->m_stageId == -1) {
                setGameScene(kGameNone);
            } else if (r.chosen == 1) {
                // A retry plays without the item, so it is cleared both here and in the hand-over
                // data. That data is not Reset on this path, unlike on the way to the menu.
                m_itemId = 0;
                hand->m_itemId = 0;
                StartLoadStage();
            } else if (hand->m_event && hand->m_event->m_eventId >= 0 && hand->m_event->m_valid == 0) {
                StartSpecialEventResultScene();
            } else {
                hand->Reset();
                if (m_missionText.empty()) {
                    m_app.ChangeScene(VeskAppMain::kSceneMenu);
                } else {
                    // Without a web view the page cannot open and the menu follows at once.
                    if (m_host->openWebView(missionPageUrl()))
                        r.subState = 201;
                    else
                        m_app.ChangeScene(VeskAppMain::kSceneMenu);
                }
            }
            break;
        }
        default:
            break;
    }
}

// Empty without missions or without a server setting. Just the mission list is encoded here; the
// common parameters are appended as makeURLCommonParam returns them.
std::string GameScene::missionPageUrl() const {
    if (m_missionText.empty()) return std::string();
    const char* server = m_app.GetSettings().GetValuePtr("server", "serverUrl");
    if (server == nullptr) return std::string();
    return std::string(server) + "mission_clear.php?" + m_app.makeURLCommonParam(true, false, 0) +
           "&mid=" + percentEncoded(m_missionText);
}

// Returns 1 for FailLoad and 0 for the rest. ShopMusic is matched by its first nine characters, so
// text may follow it, while the other commands must match whole. An unknown or null command leaves
// the scene as it is, unless scene itself is null.
int GameScene::WebCallBackFunc_StageClear(void* scene, const char* command) {
    const char* c = command != nullptr ? command : "";
    const bool leave = scene == nullptr || std::strcmp(c, "Back") == 0 || std::strcmp(c, "ShopCoin") == 0 ||
                       std::strncmp(c, "ShopMusic", 9) == 0 || std::strcmp(c, "ShopAvatar") == 0 ||
                       std::strcmp(c, "ShopItem") == 0 || std::strcmp(c, "FailLoad") == 0;
    const int failLoad = std::strcmp(c, "FailLoad") == 0 ? 1 : 0;
    if (!leave) return failLoad;
    if (VeskAppMain* app = VeskAppMain::GetMain()) app->ChangeScene(VeskAppMain::kSceneMenu);
    return failLoad;
}

// A microphone play is reported with score 0, and its m_mic mark is set only when cleared; the
// item, too, is named only for a cleared stage. m_nomiss looks at the ordinary marks, m_fullchain
// at all of them.
void GameScene::SendStageClearReport() {
    SComStageClearParam p;
    p.m_stageId = m_stageId;
    p.setDifficluty(m_difficulty);
    p.m_score = m_micPlay ? 0 : m_result.score;
    p.m_clear = m_result.cleared ? 1 : 0;
    p.setRating(m_result.rating);
    p.m_nomiss = m_judge.m_mainNoMiss ? 1 : 0;
    p.m_adlib = m_judge.m_adlibPercent > 99 ? 1 : 0;
    p.m_fullchain = m_judge.m_noMiss ? 1 : 0;
    p.m_mic = m_result.cleared && m_micPlay ? 1 : 0;
    p.m_item = m_result.cleared ? m_itemId : 0;
    p.m_update = 0;
    m_lastReport = p;
    // The scene goes along as a plain pointer and is used when the reply comes in, so it has to
    // live until then.
    m_app.ComStageClear(p, this, [](void* scene, COM_STATUS status) {
        GameScene::Callback_ComStageClear(scene, static_cast<int>(status));
    });
}

// The reply is applied to the scene first and then passed on to the application's handler together
// with this same callback. It can therefore run again for one report, which setResultComStageClear
// allows for.
void GameScene::Callback_ComStageClear(void* scene, int status) {
    GameScene* self = static_cast<GameScene*>(scene);
    if (self == nullptr) return;
    SmartPtr<zuXmlTreeManager> tree = kpServerManager::GetInstance()->GetClient().GetXMLTree();
    self->applyStageClearReply(tree.get());
    VeskAppMain::Callback_ComStageClear(scene, static_cast<COM_STATUS>(status), [](void* s, COM_STATUS st) {
        GameScene::Callback_ComStageClear(s, static_cast<int>(st));
    });
}

void GameScene::applyStageClearReply(zuXmlTreeManager* reply) {
    const VeskStageClearReply r = VeskStageClearReply::Read(reply);
    setResultComStageClear(r.code, r.rank, r.up, r.hasMission ? r.mission.c_str() : nullptr);
}

// The first reply fills in the ranking and missions; later ones can only add missions. After "3"
// and then "7" the text is "3,7", the comma form that percentEncoded leaves readable. A rank is
// shown when it is positive and the code is 0.
void GameScene::setResultComStageClear(int code, int rank, int up, const char* mission) {
    ResultState& r = m_result;
    if (!r.replyReceived) {
        m_missionText = mission != nullptr ? mission : "";
        r.rank = rank;
        r.up = up;
        r.showRanking = rank > 0 && code == 0;
        r.replyReceived = true;
        return;
    }
    if (mission == nullptr || *mission == '\0') return;
    if (!m_missionText.empty()) m_missionText += ",";
    m_missionText += mission;
}

void GameScene::StartExitScene() {
    setGameScene(kGameExitScene);
    m_exitChoice = 0;
    m_exitCounter = 0;
    m_app.GetSoundManager().StopAllSound();
}

// While m_exitChoice is 0 the dialog waits for a button; then the chosen box blinks for the length
// of effect 32 before the choice is carried out.
void GameScene::ExecExitScene() {
    ++m_exitCounter;
    const int w = logicalWidth();
    const int h = logicalHeight();
    if (m_exitChoice == 0) {
        QelTouchPanel* p = m_app.GetTouchInfo();
        if (p == nullptr) return;
        p->StartTouchRectCheck();
        p->SetTouchRect(w / 2 - 130, h - 166, 100, 24, 0);
        p->SetTouchRect(w / 2 + 30, h - 166, 100, 24, 1);
        // Replays and event stages get no retry. DrawExitScene leaves the box out under the same
        // condition, and its box positions have to match these rects.
        if (!m_replay && !isEventStage()) p->SetTouchRect(w / 2 - 130, h - 96, 260, 24, 2);
        if (!p->IsTrigger()) return;
        const int id = p->GetHitTouchRectID(0);
        if (id < 0 || id > 2) return;
        // Rect ids 0, 1 and 2 become choices 1, 2 and 3 (no, yes, retry), which keeps 0 free for
        // undecided.
        m_exitChoice = id + 1;
        m_app.PlaySE(4);
        m_exitCounter = 0;
        return;
    }
    if (m_exitCounter <= effectFrames(m_app, 32)) return;
    MenuOutsideData* hand = GetMenuOutsideData();
    switch (m_exitChoice) {
        case 1: {
            m_app.StartPause();
            // The previous state is put back after setGameScene, so the detour through the dialog
            // does not show in it when play goes on.
            const int previous = m_previousState;
            setGameScene(kGameStage);
            m_previousState = previous;
            break;
        }
        case 2:
            m_app.SetTutorialFlag(97, true);
            // An event stage returns to start menu 11, a stage handed over from outside to the
            // menu with the hand-over data cleared, and with no stage handed over, -1, the title
            // follows.
            if (isEventStage()) {
                hand->m_startMenu = 11;
                m_app.ChangeScene(VeskAppMain::kSceneMenu);
            } else if (hand->m_stageId != -1) {
                hand->Reset();
                m_app.ChangeScene(VeskAppMain::kSceneMenu);
            } else {
                m_app.ChangeScene(VeskAppMain::kSceneTitle);
            }
            m_app.GetSoundManager().StopAllSound();
            m_exitChoice = 0;
            setGameScene(kGameNone);
            break;
        case 3:
            // As with a retry from the result screen, the item is dropped in both places.
            m_itemId = 0;
            hand->m_itemId = 0;
            m_exitChoice = 0;
            ReStartLoadStage();
            break;
        default:
            break;
    }
}

void GameScene::StartEventResultScene() {
    GetMenuOutsideData()->m_startMenu = 11;
    setGameScene(kGameEventResultScene);
    m_app.ChangeScene(VeskAppMain::kSceneMenu);
}

// Differs from StartEventResultScene in the start menu alone, 16 instead of 11. Both write it
// before the scene change is requested.
void GameScene::StartSpecialEventResultScene() {
    GetMenuOutsideData()->m_startMenu = 16;
    setGameScene(kGameEventResultScene);
    m_app.ChangeScene(VeskAppMain::kSceneMenu);
}

void GameScene::DrawExitScene(QelGraphics3D& g) {
    const int w = logicalWidth();
    const int h = logicalHeight();
    begin2D(g);
    DrawMenuTop(g, "EXIT");
    // A replay takes precedence over an event stage when the question is chosen.
    const int question = m_replay ? 556 : isEventStage() ? 557 : 70;
    if (const char* text = m_app.GetSystemMessage(question)) g.DrawStringR(text, w / 2, 80, 18, 296);
    struct Box {
        int x, y, bw, choice;
        const char* label;
        bool shown;
    } boxes[] = {{w / 2 - 130, h - 166, 100, 1, "NO", true},
                 {w / 2 + 30, h - 166, 100, 2, "YES", true},
                 {w / 2 - 130, h - 96, 260, 3, "RETRY", !m_replay && !isEventStage()}};
    for (const Box& b : boxes) {
        if (!b.shown) continue;
        g.m_color = 0xFFFFFFFFu;
        // Filled on even counts, so the chosen box flickers every other frame while ExecExitScene
        // waits.
        if (m_exitChoice == b.choice && m_exitCounter % 2 == 0) g.FillRect(b.x, b.y, b.bw, 24);
        g.DrawRect(b.x, b.y, b.bw, 24);
        g.DrawUVDataString(m_app.GetUVList(0), 2, b.label, b.x + b.bw / 2, b.y + 12, -1, 18);
    }
}

void GameScene::DrawResultScene(QelGraphics3D& g) {
    const int w = logicalWidth();
    const int h = logicalHeight();
    const ResultState& r = m_result;
    begin2D(g);
    playCentred(m_app, 39, 0);
    DrawMenuTop(g, "RESULT");
    UVList& font = m_app.GetUVList(0);
    // Bit 1 of the frame counter gives two frames on and two off.
    const bool blink = (m_app.GetFrameCounter() & 2) == 0;
    const int g0 = static_cast<int>(SwitchAspectValue(0.0f, 39.0f, 78.0f)) + 85;
    char line[64];
    for (int rank = 4; rank >= 1; --rank) {
        // Rank 4 is the top row and rank 1 lies 66 below it. The two lines after the loop continue
        // the same spacing of 22, at 88 and 110.
        const int y = g0 + (4 - rank) * 22;
        g.DrawUVData(font, 67 + (4 - rank), 80, y, 18, 255);
        std::snprintf(line, sizeof line, "%4d", m_judge.m_rankCounts[rank]);
        g.DrawUVDataString(font, 2, line, w - 80, y, -1, 12);
    }
    std::snprintf(line, sizeof line, "%3d%%", m_judge.m_adlibPercent);
    g.DrawUVDataString(font, 2, line, w - 80, g0 + 88, -1, 12);
    std::snprintf(line, sizeof line, "%4d", m_judge.m_maxChain);
    g.DrawUVDataString(font, 2, line, w - 80, g0 + 110, -1, 12);
    const int y1 = g0 + 194 + static_cast<int>(SwitchAspectValue(0.0f, 0.0f, 39.0f));
    std::snprintf(line, sizeof line, isAC() ? "%7d" : "%9d", r.score);
    g.DrawUVDataString(font, 2, line, w - 30, y1, -1, 12);
    if (r.newScore && blink) {
        if (const char* t = m_app.GetSystemMessage(10008)) g.DrawString(t, w - 30, y1 + 16, 12);
    }
    if (r.showRanking) {
        std::snprintf(line, sizeof line, "RANK %d", r.rank);
        g.DrawUVDataString(font, 2, line, 160, y1 + 36, -1, 18);
        if (blink) {
            std::snprintf(line, sizeof line, "%d UP", r.up);
            g.DrawUVDataString(font, 2, line, 160, y1 + 52, -1, 18);
        }
    }
    if (r.subState >= 2) {
        const int barW = w - 40;
        // The full bar width stands for a rate of 800, so 400 fills half of it.
        g.FillRect(20, y1 + 70,
                   static_cast<int>(static_cast<float>(barW) *
                                    std::min(r.rate, static_cast<float>(r.counter)) / 800.0f),
                   6);
    }
    if (r.subState >= 5) {
        std::snprintf(line, sizeof line, "%3d", r.shownLevel);
        g.DrawUVDataString(font, 2, line, 40, h - 40, -1, 9);
        const VeskMasterData& master = m_app.GetMasterData();
        // The last level has no bar, and a requirement of 0 would make the division below fail.
        if (r.shownLevel >= 0 && r.shownLevel < master.m_levelCount - 1 &&
            master.m_levels[r.shownLevel].m_exp > 0) {
            const float f = std::min(1.0f, static_cast<float>(r.shownExp) /
                                               static_cast<float>(master.m_levels[r.shownLevel].m_exp));
            g.m_color = 0x009E96FFu;
            g.FillRect(8, h - 24, static_cast<int>(static_cast<float>(w - 17) * f), 6);
            g.m_color = 0xFFFFFFFFu;
            g.DrawRect(8, h - 24, w - 16, 6);
        }
    }
    if (r.subState >= 2 && r.subState < 200 && blink) {
        if (const char* t = m_app.GetSystemMessage(10017)) g.DrawString(t, w / 2, h - 8, 34);
    }
    if (!m_replay) {
        g.m_color = 0xFFFFFFFFu;
        // The box blinks during the closing fade once retry was chosen. Replays skip this whole
        // block, in line with the missing touch rect.
        if (r.subState == 200 && r.chosen == 1 && (r.counter & 2) == 0) g.FillRect(8, 8, 16, 16);
        g.DrawRect(8, 8, 16, 16);
        g.DrawUVDataString(font, 0, "RETRY", 32, 16, -1, 17);
    }
    const int flash = VeskDrawRules::resultFlashAlpha(r.fadeTimer);
    if (flash > 0) {
        // The alpha goes into the low byte and the colour bytes stay 0. White is set again
        // afterwards so that later drawing is not tinted.
        g.m_color = static_cast<uint32_t>(flash);
        g.FillRect(0, 0, w, h);
        g.m_color = 0xFFFFFFFFu;
    }
}

// The state and the reply flag must be set before the request, because a host may call back at
// once, as the default one does with status 2. Set afterwards, they would overwrite what the
// callback did.
void GameScene::StartEventStartCom() {
    setGameScene(kGameWaitEventStart);
    m_eventStartReply = false;
    const MenuOutsideData* hand = GetMenuOutsideData();
    const int playId = hand->m_event ? hand->m_event->m_playId : 0;
    m_host->requestEventStageStart(playId, [this](int status) { Callback_ComCmStageStart(this, status); });
}

// Status 1 lets ExecEventStartCom move on to the stage. 2 and 3 show the error, remove the busy
// overlay and go back to the menu; other values change nothing.
void GameScene::Callback_ComCmStageStart(void* scene, int status) {
    GameScene* self = static_cast<GameScene*>(scene);
    if (self == nullptr) return;
    if (status == 1) {
        self->m_eventStartReply = true;
    } else if (status == 2 || status == 3) {
        self->m_eventStartReply = false;
        self->m_app.GetMessageWindow().StartMsgComErr();
        self->m_app.SetBusyOverlay(false);
        self->backToMenu();
    }
}

// Handles the status like the stage-start callback but leaves the busy overlay alone.
void GameScene::Callback_ComEventStageClear(void* scene, int status) {
    GameScene* self = static_cast<GameScene*>(scene);
    if (self == nullptr) return;
    if (status == 1) {
        self->m_eventClearReply = true;
    } else if (status == 2 || status == 3) {
        self->m_eventClearReply = false;
        self->m_app.GetMessageWindow().StartMsgComErr();
        self->backToMenu();
    }
}

// Polled each frame: the overlay stays up until the callback has set m_eventStartReply, and only
// then does play begin.
void GameScene::ExecEventStartCom() {
    if (!m_eventStartReply) {
        m_app.SetBusyOverlay(true);
        return;
    }
    m_app.SetBusyOverlay(false);
    setGameScene(kGameStage);
}
