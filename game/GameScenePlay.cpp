// The play frame: the end of the stage, the EXIT button, the clock that
// follows music channel 0, judging (live) or re-applying a replay, score,
// chain, gauge and the music channel that follows hits and misses.
#include <algorithm>
#include <cmath>

#include "app/MenuOutsideData.h"
#include "app/VeskAppMain.h"
#include "app/VeskHarnessPlay.h"
#include "app/VeskSaveData.h"
#include "engine/framework/QelTouchPanel.h"
#include "engine/framework/VeskTouchLine.h"
#include "game/GameScene.h"
#include "game/VeskReplayFile.h"
#include "qelc/QelcLibUtil.h"

namespace {

// Accepts null and answers false for it. Any nonzero arrange counts here, while switchMusicChannel
// treats the value 1 apart from the others.
bool isAdlib(const VeskMarkData* m) {
    return m != nullptr && m->arrange != 0;
}

// Offset of sub-tick j from the mark's start, truncated to whole milliseconds: with
// subTickInterval 0.25 and beat 500, j = 3 gives 375.
int subTickOffset(const VeskMarkData& m, int j) {
    return qelc_truncToInt(static_cast<float>(j) * m.subTickInterval * m.beat);
}

}  // namespace

// With flags 0 the raw count comes back, fraction and sign included. Otherwise bit 2 adds
// m_gameOffset5 and bit 4 adds m_markOffset5, truncating after each step and clamping below at 0.
// A count of 100 with offsets 2.5 and -1.5 goes to 102, then to 100.
float GameScene::getGameCount(int flags) const {
    if (flags == 0) return m_gameCount;
    int a = static_cast<int>(m_gameCount);
    if (flags & 2) a = static_cast<int>(static_cast<float>(a) + m_gameOffset5);
    if (flags & 4) a = static_cast<int>(static_cast<float>(a) + m_markOffset5);
    return static_cast<float>(std::max(a, 0));
}

// Keeps the old count because the stage step detects a backward jump by comparing the two. Setting
// m_gameCount directly would hide a rewind.
void GameScene::setGameCount(float n) {
    m_previousCount = m_gameCount;
    m_gameCount = n;
}

int GameScene::judgeFrame() const {
    return static_cast<int>(getGameCount(6));
}

// Judging time in milliseconds with both offsets applied; displayTime leaves out m_markOffset5, so
// the two clocks can differ within one frame.
int GameScene::judgeTime() const {
    return static_cast<int>(static_cast<float>(judgeFrame()) * kVeskFrameMs);
}

int GameScene::displayTime() const {
    return static_cast<int>(getGameCount(2) * kVeskFrameMs);
}

// Runs one play frame: end of stage first, then touches, then the clock, then the judging step.
// The early returns leave the clock where it is, so no mark is judged once a result or exit scene
// has been started.
void GameScene::ExecGameStage() {
    const float seconds = m_gameCount > 0.0f ? m_gameCount * kVeskFrameMs / 1000.0f : 0.0f;
    if (seconds >= m_chart.m_endTime) {
        m_app.SetTutorialFlag(97, true);
        m_app.GetSoundManager().StopAllSound();
        const VeskPlayJudge& j = m_judge;
        qelc::CLibUtil::debugPrint(qelc_debugPrintEnabled(),
                                   "play result {\"stage\":%d,\"difficulty\":%d,\"replay\":%s,\"perfect\":%d,"
                                   "\"great\":%d,\"good\":%d,\"miss\":%d,\"score\":%d,\"maxChain\":%d,"
                                   "\"gauge\":%.3f,\"clear\":%s}",
                                   m_stageId, m_difficulty, m_replay ? "true" : "false", j.m_rankCounts[4],
                                   j.m_rankCounts[3], j.m_rankCounts[2], j.m_missCount, j.m_score,
                                   j.m_maxChain, static_cast<double>(j.m_gauge.m_gauge),
                                   j.m_gauge.IsCleared() ? "true" : "false");
        // The harness path saves each live play, as the result screen will.
        if (!m_replay && vesk_harnessPlayActive()) SaveReplaySaveFile();
        // Event stages go to their own result scene whatever the gauge says; the gauge decides
        // only for the others.
        if (isEventStage())
            StartEventResultScene();
        else if (m_judge.m_gauge.IsCleared())
            StartStageClear();
        else
            StartStageFailed();
        return;
    }
    if (QelTouchPanel* panel = m_app.GetTouchInfo()) {
        panel->StartTouchRectCheck();
        // The rectangle has to be registered before the hit test below can report kExitRectId.
        panel->SetTouchRect(4, 4, 24, 24, kExitRectId);
        if (panel->IsTrigger()) {
            if (panel->GetHitTouchRectID(0) == kExitRectId) {
                StartExitScene();
                m_app.PlaySE(4);
                return;
            }
            m_lastScreenTouchTime = displayTime();
        }
    }

    // The frame this step would reach by plain counting; the music position may correct it below.
    int n = static_cast<int>(m_gameCount) + 1;
    const bool play0 = m_music->isPlaying(0);
    const bool play1 = m_music->isPlaying(1);
    const double p = m_music->position();
    // The end of the music in frames, less half a second: 120 seconds gives 7170. From there on
    // the music is no longer consulted and the count advances by one per call, so the stage can
    // still reach m_endTime after the channels stop.
    const float e = m_music->endTime() * 60.0f - 30.0f;
    if (static_cast<float>(n) < e) {
        if (play0 && play1) {
            // While both channels play, channel 1 is pulled back to channel 0's position each time
            // the timer runs out, which keeps the two aligned for switchMusicChannel.
            m_resyncTimer -= kVeskFrameMs;
            if (m_resyncTimer < 0.0f) {
                m_resyncTimer = static_cast<float>(m_resyncPeriod);
                m_music->seek(1, p + m_bgmSyncOffset);
            }
        } else {
            // If either channel has stopped, both are restarted from the one position p, so they
            // resume together.
            if (play0) m_music->stop(0);
            if (play1) m_music->stop(1);
            m_music->seek(0, p);
            m_music->seek(1, p);
            m_music->playReady(0);
            m_music->playReady(1);
        }
        const float music = static_cast<float>(p * 60.0);
        // A count behind the music jumps forward at once, while one ahead is tolerated for under
        // three frames. With music at 600.4, 599 becomes 600, 602 stays, and 604 drops back to
        // 600. That last case lowers the count and sets off rewindMarks.
        if (n < static_cast<int>(music) ||
            (music < e && static_cast<int>(std::fabs(static_cast<float>(n) - music)) >= 3)) {
            n = static_cast<int>(music);
        }
    }
    setGameCount(static_cast<float>(n));
    ExecGameStage2();
    ExecFlowItem();
}

// Refreshes the per-frame state taken from the display time: beat, route and camera.
// DrawObj3DModel reads the resulting m_beatPulse, m_projection and m_viewMatrix. Each group keeps
// its former values when the chart has no data for it.
void GameScene::SetCommonParam() {
    m_displayTime = displayTime();
    const float t = static_cast<float>(m_displayTime);
    const std::vector<VeskTempoData>& tempo = m_chart.m_tempo;
    if (!tempo.empty()) {
        // Finds the last tempo entry at or before the display time, which needs m_tempo sorted by
        // time. Before the first entry, the first one is used.
        auto it = std::upper_bound(tempo.begin(), tempo.end(), m_displayTime,
                                   [](int v, const VeskTempoData& d) { return v < d.time; });
        const VeskTempoData& d = it == tempo.begin() ? tempo.front() : *(it - 1);
        m_beat =
            d.bpm > 0 ? static_cast<float>(m_chart.m_timeBase) * 1000.0f / static_cast<float>(d.bpm) : 500.0f;
        // One beat is split into 2000 steps. The pulse is 1 on the beat, 0 halfway and 1 again at
        // the next, while the fraction falls from 1 towards 0. With a beat of 500 ms, 125 ms after
        // the entry gives f = 500, pulse 0.5 and fraction 0.75.
        const int f = static_cast<int>((t - static_cast<float>(d.time)) / m_beat * 2000.0f) % 2000;
        m_beatPulse = static_cast<float>(std::abs(f - 1000)) / 1000.0f;
        m_beatFraction = 1.0f - static_cast<float>(f) / 2000.0f;
    }
    if (!m_chart.m_wayPoints.empty()) {
        m_routePositionBefore = m_chart.GetWayPosition(std::max(t - kVeskFrameMs, 0.0f));
        m_routePosition = m_chart.GetWayPosition(t);
    }
    if (!m_chart.m_cameraKeys.empty()) {
        m_camera = m_chart.GetCameraData(t, true);
        vector3 d(m_camera.target.x - m_camera.eye.x, m_camera.target.y - m_camera.eye.y,
                  m_camera.target.z - m_camera.eye.z);
        const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // When eye and target coincide the direction stays a zero vector instead of being divided
        // by zero.
        if (len > 0.0f) d = vector3(d.x / len, d.y / len, d.z / len);
        m_viewDirection = d;
        m_judge.SetViewFrame(t, d);
        m_cameraTarget = m_camera.target;
        const GameViewShape shape = viewShape();
        m_viewport.ViewPort(0.0f, 0.0f, static_cast<float>(shape.width), static_cast<float>(shape.height));
        m_projection = CalcGameProjectionMatrix(m_camera);
        // Mirror play flips the picture horizontally by negating the projection's x scale, so
        // whatever uses this matrix is mirrored with it.
        if (m_player.mirror) m_projection.m[0] = -m_projection.m[0];
        m_viewMatrix.LookAt(m_camera);
    }
}

// Makes a mark judgeable again. Live play needs the full reset because the touch state must be
// built up anew; a replay clears only what applyReplay writes back from its records.
void GameScene::resetRewoundMark(MarkInfo& info, bool fullReset) {
    info.rank = 0;
    info.judgeTime = -1;
    info.pressTime = -1;
    if (!fullReset) return;
    info.deadline = -1;
    info.touchX = info.touchY = 0.0f;
    info.hitDirection = vector3();
    info.firstFinger = info.counter = info.secondFinger = info.secondFlag = 0;
}

// Undoes whatever was judged or pressed later than t. Unset times are -1 and t is never negative,
// so untouched marks do not match the first test.
void GameScene::rewindMarks(int t, bool fullReset) {
    for (MarkInfo& info : m_judge.infos()) {
        const VeskMarkData& m = *info.mark;
        if (info.judgeTime > t || info.pressTime > t) resetRewoundMark(info, fullReset);
        if (m.kind != kMarkMerryGoRound) continue;
        for (int j = 0; j < info.subTickCount; ++j) {
            // Sub-ticks are cleared by their own scheduled time, so those at or before t keep
            // their ranks unless the mark itself was reset.
            if (qelc_truncToInt(m.candidateStart) + subTickOffset(m, j) > t) {
                info.subTickTimes[j] = -1;
                info.subTickRanks[j] = 0;
            }
        }
    }
}

// Closes marks whose time has run out and returns the first one still open to judging, or null.
// Once a candidate is found, later marks are left alone until a following call. The loop still
// runs to the end because firstNear, which ignores whether a mark is evaluated, may lie further
// on.
MarkInfo* GameScene::candidatePass(int t, int* firstNear) {
    std::vector<MarkInfo>& infos = m_judge.infos();
    const int n = static_cast<int>(infos.size());
    MarkInfo* candidate = nullptr;
    if (firstNear) *firstNear = -1;
    // A replay spends follows only where the recorded play did.
    const int follows = m_judge.m_followCount;
    if (m_replay) m_judge.m_followCount = 0;
    for (int i = 0; i < n; ++i) {
        MarkInfo& info = infos[i];
        const VeskMarkData& m = *info.mark;
        if (firstNear && *firstNear < 0 && m.earlyBound <= static_cast<float>(t) &&
            static_cast<float>(t) <= m.extraEnd)
            *firstNear = i;
        if (candidate != nullptr || info.isEvaluated() || !(m.candidateStart < static_cast<float>(t)))
            continue;
        if (static_cast<float>(t) > m.judgeEnd) {
            m_judge.evaluatePastMark(&info);
            continue;
        }
        // An open adlib mark gives way once the next mark is a normal one that has reached its
        // earlyBound; otherwise it would remain the candidate and block that mark. It is closed
        // with rank 1, which switchMusicChannel counts as not hit.
        if (isAdlib(&m) && i < n - 1 && !isAdlib(infos[i + 1].mark) &&
            static_cast<float>(t) >= infos[i + 1].mark->earlyBound) {
            m_judge.setMarkRank(&info, t, 1, -1, false);
            continue;
        }
        candidate = &info;
        if (m.kind == kMarkMerryGoRound) {
            for (int j = 0; j < info.subTickCount; ++j) {
                // Overdue sub-ticks are stamped with their own late time, not t. With a first
                // bound of 1000, spacing 250 and t = 1600, sub-ticks 0 to 2 get 1000, 1250 and
                // 1500. This happens after the candidate is chosen, so callers test isEvaluated()
                // again.
                const int late =
                    qelc_truncToInt(m.lateBound + static_cast<float>(j) * m.subTickInterval * m.beat);
                if (late <= t && !info.isSubTickEvaluated(j)) m_judge.setMarkRank(&info, late, 1, j, false);
            }
        }
    }
    if (m_replay) m_judge.m_followCount = follows;
    return candidate;
}

// Index of the last mark whose time is at or before t, or -1 before the first. The search needs
// the marks sorted by time.
void GameScene::updateCurrentMark(int t) {
    const std::vector<MarkInfo>& infos = m_judge.infos();
    auto last = std::upper_bound(infos.begin(), infos.end(), t,
                                 [](int v, const MarkInfo& i) { return v < i.mark->time; });
    m_currentMark = static_cast<int>(last - infos.begin()) - 1;
}

// Live play judges the touches and records them here, then joins the path shared with replays. A
// replay goes straight there, where SetCommonParam and the rewind are done instead, so neither
// runs twice in a frame.
void GameScene::ExecGameStage2() {
    if (m_replay) {
        ExecGameStageReplayDataVer3();
        return;
    }
    const int t = judgeTime();
    m_inputByte = 0;
    SetCommonParam();
    if (m_gameCount < m_previousCount) rewindMarks(t, true);
    MarkInfo* candidate = candidatePass(t, nullptr);
    updateCurrentMark(t);
    // A touch may count as a free tap when no mark is open, or when the open one is an adlib that
    // has just been judged with rank 1. Otherwise the touch belongs to the mark.
    bool free = true;
    if (candidate != nullptr && !candidate->isEvaluated()) {
        const bool judged = checkHitMark(candidate, m_inputByte, t);
        free = judged && rankOf(candidate->rank) == 1 && isAdlib(candidate->mark);
    }
    if (free) freeTap(m_inputByte, t);
    const int frame = static_cast<int>(m_gameCount);
    if (frame >= 0 && frame < m_replayFrameCount && !m_replayBuffer.empty()) {
        // Bytes 28 to 31 of the buffer hold the offset of the input track, one byte per frame. The
        // byte must be stored before the call below, which reads it back to play the tap sounds.
        const uint32_t input = vesk_replay::readU32(&m_replayBuffer[28]);
        m_replayBuffer[input + static_cast<uint32_t>(frame)] = static_cast<unsigned char>(m_inputByte);
    }
    ExecGameStageReplayDataVer3();
}

// True for the first half of the effect belonging to the last rank: 30 frames block free taps for
// 15. Rank 5, set by holds and free taps, falls outside 1 to 4 and so does not block the next tap.
bool GameScene::hitMessageShowing(int t) const {
    const int r = m_judge.m_lastTouchedRank;
    if (r < 1 || r > 4) return false;
    const int start = m_judge.m_lastTouchedTime;
    const int frames = m_app.GetEffectManager().CalcPlayFrame(1, r + 28);
    const float end = static_cast<float>(start) + static_cast<float>(frames / 2) * kVeskFrameMs;
    return t >= start && static_cast<float>(t) < end;
}

void GameScene::freeTap(unsigned& inputByte, int t) {
    if (hitMessageShowing(t)) return;
    VeskTouchLine* lines = fingerLines();
    if (lines == nullptr) return;
    QelcTouchLine::LineStat* s = lines->getActiveStat(m_micPlay, 0);
    if (s == nullptr || !(s->frameFlags & QelcTouchLine::kFlagDown)) return;
    int x = s->currentX;
    int y = s->currentY;
    float height = 480.0f;
    if (QelTouchPanel* panel = m_app.GetTouchInfo()) panel->lcd2pos(&x, &y, false);
    height = m_centreY * 2.0f;
    // Letterbox touches above the view count as the upper half, never as a negative index.
    const int half = static_cast<float>(y) >= height / 2.0f ? 1 : 0;
    // Bit 0 is set for either half, with bit 1 for the upper and bit 2 for the lower.
    // ExecGameStageReplayDataVer3 picks the sound from the upper two bits.
    inputByte |= half ? 5u : 3u;
    if (!m_replay && !m_micPlay) {
        ++m_app.GetSaveData().m_freeTapCount[half];
    }
}

// The follow count is held at zero while the rank is set, then restored and lowered by one only if
// the record carries kRankFollowed. Whether the mark was already evaluated must be read first,
// since setting the rank can change it.
void GameScene::applyRecordedRank(MarkInfo* info, int t, unsigned rank, int index) {
    const int follows = m_judge.m_followCount;
    m_judge.m_followCount = 0;
    const bool evaluated = index >= 0 ? info->isSubTickEvaluated(index) : info->isEvaluated();
    m_judge.setMarkRank(info, t, rank, index, false);
    m_judge.m_followCount = follows;
    if (!evaluated && (rank & kRankFollowed) && m_judge.m_followCount > 0) --m_judge.m_followCount;
}

// Applies every record due by t, so a clock jump catches up in one call: going from 1000 to 1100
// applies a judgement recorded at 1040, with 1040 as its time. The isEvaluated tests stop a record
// being applied again next frame, and negative times mean nothing was recorded.
void GameScene::applyReplay(int t) {
    if (m_replayBuffer.empty()) return;
    const unsigned char* b = m_replayBuffer.data();
    std::vector<MarkInfo>& infos = m_judge.infos();
    for (size_t i = 0; i < infos.size(); ++i) {
        MarkInfo& info = infos[i];
        const vesk_replay::MarkRecord r = vesk_replay::readMark(b, static_cast<int>(i));
        // subOffset counts from the start of this mark's own record, not from the start of the
        // buffer.
        const unsigned char* sub =
            b + vesk_replay::kBufferHeaderSize + vesk_replay::kMarkRecordSize * i + r.subOffset;
        // Sub-ticks first, so a mark passed in one jump gets its own rank from its last sub-tick.
        for (int j = 0; j < r.subTickCount && j < info.subTickCount; ++j) {
            const vesk_replay::SubRecord s = vesk_replay::readSub(sub + vesk_replay::kSubRecordSize * j);
            if (s.judgeMs >= 0.0f && static_cast<float>(t) >= s.judgeMs && !info.isSubTickEvaluated(j))
                applyRecordedRank(&info, qelc_truncToInt(s.judgeMs), static_cast<unsigned>(s.rank), j);
        }
        if (r.pressMs >= 0.0f && static_cast<float>(t) >= r.pressMs)
            info.pressTime = qelc_truncToInt(r.pressMs);
        if (info.mark->kind != kMarkMerryGoRound && r.judgeMs >= 0.0f && static_cast<float>(t) >= r.judgeMs &&
            !info.isEvaluated())
            applyRecordedRank(&info, qelc_truncToInt(r.judgeMs), r.rank, -1);
    }
}

// The part of the frame common to live play and replay: input sounds, score, chain, music and
// effects. For a replay, the recorded ranks go in before candidatePass, which would otherwise
// close a mark as late before its record was applied.
void GameScene::ExecGameStageReplayDataVer3() {
    const int t = judgeTime();
    if (m_replay) {
        SetCommonParam();
        if (m_gameCount < m_previousCount) rewindMarks(t, false);
        applyReplay(t);
    }
    int firstNear = -1;
    MarkInfo* candidate = candidatePass(t, &firstNear);
    const int frame = static_cast<int>(m_gameCount);
    unsigned input = 0;
    if (judgeFrame() >= 0 && frame >= 0 && frame < m_replayFrameCount && !m_replayBuffer.empty())
        input = m_replayBuffer[vesk_replay::readU32(&m_replayBuffer[28]) + static_cast<uint32_t>(frame)];
    updateCurrentMark(t);
    // While a long shot is held, the touch message is renewed for about one frame in every 100 ms
    // since the press. Pressed at 1000, it fires at 1205 but not at 1250.
    if (candidate != nullptr && !candidate->isEvaluated() && candidate->mark->IsMarkLongShot() &&
        candidate->pressTime > 0 &&
        static_cast<float>((t - candidate->pressTime) % 100) / kVeskFrameMs < 1.0f) {
        m_judge.m_lastTouchedRank = 5;
        m_judge.m_lastTouchedTime = t;
    }
    if (input & 6u) {
        if (!m_omitSoundEffects) m_app.PlaySE(input & 2u ? 15 : 16);
        m_judge.m_lastTouchedRank = 5;
        m_judge.m_lastTouchedTime = t;
    }
    m_judge.CalcScore(m_displayTime, false, false, false);
    m_judge.UpdateChain(m_displayTime);
    startHoldEffects(firstNear, t);
    switchMusicChannel();
    setAvatarFrame();
    startFlickSparks(t);
    startRouteParticles();
    m_judge.m_gauge.ExecGlisk();
    if (m_staffRollStage) ExecStaffRollItem();
}

// Walks back from the current mark to the latest one that decides whether the player is hitting,
// and sets the two volumes from it. With no such mark, as at the start, channel 0 is heard.
void GameScene::switchMusicChannel() {
    bool hit = true;
    const std::vector<MarkInfo>& infos = m_judge.infos();
    for (int i = std::min(m_currentMark, static_cast<int>(infos.size()) - 1); i >= 0; --i) {
        const MarkInfo& info = infos[i];
        const VeskMarkData& m = *info.mark;
        if (isAdlib(&m)) {
            // An evaluated adlib with arrange 1 ends the search as a hit whatever its rank; other
            // adlibs are passed over and leave the decision to earlier marks.
            if (m.arrange == 1 && info.isEvaluated()) break;
            continue;
        }
        if (m.kind == kMarkMerryGoRound) {
            int first = -1;
            for (int j = 0; j < info.subTickCount && first < 0; ++j)
                if (info.isSubTickEvaluated(j)) first = j;
            if (first < 0) continue;
            hit = rankOf(info.subTickRanks[first]) != 1;
            break;
        }
        if (info.isEvaluated()) {
            hit = rankOf(info.rank) != 1;
            break;
        }
        // A long shot that is pressed but not yet judged counts as a hit, so the music does not
        // fall back to an earlier miss during the hold.
        if (m.IsMarkLongShot() && info.pressTime >= 0) break;
    }
    // Exactly one channel gets the music volume and the other is muted, not stopped, so a switch
    // needs no seek. keepChannel0 holds channel 0 audible through misses.
    m_channel0Audible = hit || m_player.keepChannel0;
    m_music->setVolume(0, m_channel0Audible ? m_musicVolume : 0.0f);
    m_music->setVolume(1, m_channel0Audible ? 0.0f : m_musicVolume);
}
