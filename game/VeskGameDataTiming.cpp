// Timing windows of every mark (VeskGameData::BuildTimingData).
#include <algorithm>
#include <cmath>

#include "game/VeskGameData.h"
#include "game/VeskPlayTime.h"
#include "game/VeskTimeSearch.h"

namespace {

// On this stage every mark keeps the first tempo entry; its charts rely on it.
constexpr int kStageFirstTempoOnly = 23;

// Both flick kinds share one widening rule in BuildTimingDataSub: 0.2 beat is added on each side
// of the window.
bool isFlick(int kind) {
    return kind == kMarkFlick || kind == kMarkDualFlick;
}

// Width of the list's current entry; an empty list gives no width.
float width(const VeskTimingList& list, int cursor, float beat, float gap) {
    if (list.data.empty()) return 0.0f;
    return list.data[cursor].GetTime(beat, gap);
}

}  // namespace

void VeskGameData::BuildTimingData(bool mic, bool ac) {
    (void)mic;
    (void)ac;
    BuildTimingDataSub(m_main);
    BuildTimingDataSub(m_second);
}

// Works through the marks once, front to back, and needs them in ascending time: the list cursors
// only move forward, and each mark reads the time of the next one and the lateBound already stored
// in the previous one.
void VeskGameData::BuildTimingDataSub(VeskMarkSet& set) {
    const float frameLength = 1000.0f / static_cast<float>(frameBase());
    const int tempoCount = static_cast<int>(m_tempo.size());
    int cursors[4] = {0, 0, 0, 0};
    const VeskTimingList& earlyList = set.lists[1];
    const VeskTimingList& lateList = set.lists[2];
    const VeskTimingList& extraList = set.lists[3];
    const int n = set.count();
    for (int i = 0; i < n; ++i) {
        VeskMarkData& m = set.marks[i];
        const float time = static_cast<float>(m.time);
        m.routePosition = GetWayPosition(time);
        m.direction = RotateHPB(m.heading, m.pitch, 0.0f).ToVector_Deg(m.directionLength);
        m.endPosition = m.routePosition;

        for (int l = 0; l < 4; ++l) {
            const std::vector<VeskTimingData>& d = set.lists[l].data;
            // A cursor moves on by at most one entry per mark, and only once the next entry's time
            // has been reached, so it stays inside its list.
            if (cursors[l] + 1 < static_cast<int>(d.size()) &&
                static_cast<float>(d[cursors[l] + 1].time) <= time)
                ++cursors[l];
        }

        // Before the first entry, the first.
        const int tempo = m_stageId == kStageFirstTempoOnly ? 0 : vesk_lastAtOrBefore(m_tempo, m.time, 0);
        // The count is tested first, so an empty tempo list is not indexed. A missing or
        // non-positive bpm becomes 60, which keeps the division below away from zero.
        const int bpm = tempoCount > 0 && m_tempo[tempo].bpm > 0 ? m_tempo[tempo].bpm : 60;
        // Length of a beat in milliseconds: with a frameBase() of 60 and 120 bpm, 60 * 1000 / 120
        // = 500.
        const float beat = static_cast<float>(frameBase()) * 1000.0f / static_cast<float>(bpm);
        m.beat = beat;
        m.timeF = time;
        m.timeFrame = qelc_truncToInt(time / kVeskFrameMs);
        // The last mark has no successor to measure to, so it takes two beats as its gap.
        const float gap = i + 1 < n ? static_cast<float>(set.marks[i + 1].time) - time : 2.0f * beat;

        m.earlyBound = time - width(earlyList, cursors[1], beat, gap);
        if (isFlick(m.kind)) m.earlyBound -= 0.2f * beat;
        m.candidateStart = time - 0.45f * beat;
        // A long mark's late bound is its end time, so the late list plays no part here.
        // Candidates open at the early bound instead of 0.45 beat ahead.
        if (m.IsMarkLongShot()) {
            m.longEndTime = time + m.longLength * beat;
            m.lateBound = m.longEndTime;
            m.extraEnd = m.longEndTime + width(extraList, cursors[3], beat, gap);
            m.judgeEnd = m.lateBound;
            m.candidateStart = m.earlyBound;
            m.endPosition = GetWayPosition(static_cast<float>(qelc_truncToInt(m.longEndTime)));
        } else {
            m.lateBound = time + width(lateList, cursors[2], beat, gap);
            if (isFlick(m.kind)) m.lateBound += 0.2f * beat;
            m.extraEnd = time + width(extraList, cursors[3], beat, gap);
            m.judgeEnd = m.lateBound;
        }
        // Frame halfway between the early bound and the mark: for 880 and 1000 ms at 60 frames per
        // second, 940 / 16.67 truncates to 56.
        m.middleFrame = qelc_truncToInt(((time + m.earlyBound) / 2.0f) / frameLength);
        m.appearTime = std::max(0.0f, time - m.appearLead * beat);
        m.appearFrame = qelc_truncToInt(m.appearTime / frameLength);
        m.extendedExtraEnd = m.extraEnd;
        // The ticks extend judgeEnd and extendedExtraEnd only. lateBound stays as it was, so the
        // next mark's candidate start is not pushed back by the span.
        if (m.kind == kMarkMerryGoRound) {
            const float span = static_cast<float>(m.subTickCount) * m.subTickInterval * beat;
            m.judgeEnd = m.lateBound + span;
            m.extendedExtraEnd = m.extraEnd + span;
        }
        m.disappearTime = m.judgeEnd + 4.0f * beat;
        m.disappearFrame = qelc_truncToInt(m.disappearTime / frameLength);
        // A candidate start that reaches into the previous mark's window moves up to that window's
        // end, but not beyond this mark's own early bound. With a start of 775 and an early bound
        // of 900, a previous late bound of 850 gives 850, and one of 950 gives 900.
        if (i > 0) {
            const float previousLate = set.marks[i - 1].lateBound;
            if (m.candidateStart < previousLate) m.candidateStart = std::min(m.earlyBound, previousLate);
        }
    }
}
