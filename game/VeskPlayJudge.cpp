/*
 * Ranks marks from press and release times, then folds the stored ranks into score, chain and
 * gauge. evaluateMark and evaluatePastMark both end in setMarkRank, which stores a rank once and
 * ignores later attempts; CalcScore reads those ranks in index order and passes each to
 * CalcAddMarkScore. Setup comes first, then CalcMaximumScores, because ordinary passes use the
 * maximum score and gauge unit it leaves behind. UpdateChain compares the chain of the latest pass
 * with the one it saw last, so it runs after CalcScore.
 */
#include "game/VeskPlayJudge.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "game/VeskChartData.h"
#include "game/VeskGameData.h"
#include "game/VeskPlayTime.h"

namespace {

// Indexed by MarkKind; row 7 is the ad-lib row.
const int kNormalBase[kMarkKindTableSize] = {0, 100, 200, 200, 200, 200, 100, 300, 300,
                                             0, 0,   0,   0,   0,   0,   0,   0};
const int kACBase[kMarkKindTableSize] = {0, 10, 20, 5, 10, 10, 10, 5, 5, 20, 10, 0, 0, 0, 0, 20, 40};
// In normal play this credit is added once for a held mark; the AC table below is paid for each
// full 100 ms held.
const int kNormalPress[kMarkKindTableSize] = {0, 0, 0, 30, 70, 50, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const int kACPress[kMarkKindTableSize] = {0, 0, 0, 1, 2, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0};
// Indexed by rank: 0 (not judged) and 1 (miss) score nothing.
const float kNormalFactor[5] = {0.0f, 0.0f, 0.5f, 1.0f, 3.0f};
const float kACFactor[5] = {0.0f, 0.0f, 2.0f, 3.0f, 4.0f};
constexpr int kAdlibKind = 7;
constexpr float kAdlibNormalBase = 300.0f;
constexpr int kAdlibSound = 13;

// Kinds outside the tables score nothing and count in no statistics.
bool inTable(int kind) {
    return kind >= 0 && kind < kMarkKindTableSize;
}

// Sums are built in long long and narrowed here, so a huge total stops at the int limit instead of
// wrapping.
int clampToInt(long long v) {
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

}  // namespace

// Neither chart nor events is owned; both are used through these pointers until they are replaced
// or dropped. A null chart gives an empty list of marks.
void VeskPlayJudge::Setup(VeskGameData* chart, const VeskJudgeSetup& setup, VeskJudgeEvents* events) {
    m_chart = chart;
    m_setup = setup;
    m_events = events;
    // Follows are spent during play, so they are counted down in a copy and the setup keeps the
    // original number.
    m_followCount = setup.followCount;
    VeskGliskSetup gauge = setup.gauge;
    gauge.difficulty = setup.difficulty;
    m_gauge.Setup(gauge);
    m_infos.clear();
    const int n = chart ? chart->markCount() : 0;
    m_infos.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        MarkInfo& info = m_infos[i];
        // This points into the chart's own mark array, which must stay in place until Release.
        info.mark = &chart->m_main.marks[i];
        if (info.mark->kind == kMarkMerryGoRound) info.CreateSubTicks(info.mark->subTickCount);
    }
    m_feverStart = -1;
    m_previousChain = 0;
}

void VeskPlayJudge::Release() {
    for (MarkInfo& info : m_infos) info.Release();
    m_infos.clear();
    m_chart = nullptr;
}

// Each side of the mark has its own window, and a hit exactly on time uses the early one. With
// time 1000, lateBound 1100 and all percentages 100, t = 1049 ranks 4, 1050 ranks 3, 1080 ranks 2
// and 1100 ranks 1, since the comparisons are strict.
int VeskPlayJudge::CalcMarkShotRank(const VeskMarkData* mark, int t) const {
    if (mark == nullptr) return 1;
    const long long dt = std::llabs(static_cast<long long>(t) - mark->time);
    const float bound = mark->time < t ? mark->lateBound : mark->earlyBound;
    const int w = qelc_truncToInt(std::fabs(bound - static_cast<float>(mark->time)));
    const float d = static_cast<float>(dt);
    if (d < m_setup.p4 * (static_cast<float>(w) * 50.0f / 100.0f) / 100.0f) return 4;
    if (d < m_setup.p3 * (static_cast<float>(w) * 80.0f / 100.0f) / 100.0f) return 3;
    if (d < m_setup.p2 * (static_cast<float>(w) * 100.0f / 100.0f) / 100.0f) return 2;
    return 1;
}

int VeskPlayJudge::CalcMarkShotRank(int index, int t) const {
    // A bad index stops a build with asserts on; elsewhere the next line turns it into a miss.
    assert(index >= 0 && index < static_cast<int>(m_infos.size()));
    if (index < 0 || index >= static_cast<int>(m_infos.size())) return 1;
    return CalcMarkShotRank(m_infos[index].mark, t);
}

// Ranks by the share of the mark that was held, with time outside time to lateBound cut off. At
// 100 percent settings the limits are 80, 70 and 50: on a mark from 1000 to 2000, a press at 1100
// and release at 1950 is 85 percent, rank 4, while a release at 1850 is 75 percent, rank 3. A
// larger percentage lowers its limit.
int VeskPlayJudge::CalcMarkLongShotRank(const VeskMarkData* mark, int press, int release) const {
    if (mark == nullptr || press < 0 || release < 0) return 1;
    const float start = static_cast<float>(mark->time);
    const float end = mark->lateBound;
    // A long mark of no length cannot be held for any share of it.
    if (!(end > start)) return 1;
    const float held =
        (std::min(static_cast<float>(release), end) - std::max(static_cast<float>(press), start)) /
        (end - start) * 100.0f;
    // P2 and P3 are 0 under some items: 5000 / 0 is +inf and never reached.
    if (held >= 8000.0f / m_setup.p4) return 4;
    if (held >= 7000.0f / m_setup.p3) return 3;
    if (held >= 5000.0f / m_setup.p2) return 2;
    return 1;
}

int VeskPlayJudge::CalcMarkLongShotRank(int index, int press, int release) const {
    assert(index >= 0 && index < static_cast<int>(m_infos.size()));
    if (index < 0 || index >= static_cast<int>(m_infos.size())) return 1;
    return CalcMarkLongShotRank(m_infos[index].mark, press, release);
}

unsigned VeskPlayJudge::evaluateMark(MarkInfo* info, int t, unsigned flags, bool effect) {
    if (info == nullptr || info->mark == nullptr) return 0;
    if (!info->isEvaluated()) {
        // For a long mark t is the release time, set against the stored press; a mark never
        // pressed has a negative pressTime and so ranks 1.
        const int rank = IsMarkLongShot(info->mark) ? CalcMarkLongShotRank(info->mark, info->pressTime, t)
                                                    : CalcMarkShotRank(info->mark, t);
        setMarkRank(info, t, flags | static_cast<unsigned>(rank), -1, effect);
    }
    return info->rank;
}

unsigned VeskPlayJudge::evaluatePastMark(MarkInfo* info) {
    if (info == nullptr || info->mark == nullptr) return 0;
    if (info->isEvaluated()) return info->rank;
    const VeskMarkData* m = info->mark;
    if (m->kind == kMarkMerryGoRound) {
        // Only its sub-ticks are judged; one without any stays as it is and scores nothing.
        for (int j = 0; j < info->subTickCount; ++j) {
            // Sub-ticks follow lateBound at even steps: with lateBound 5000, interval 0.5 and beat
            // 400, sub-tick 3 is timed at 5600. Those ranked earlier keep their rank, because
            // setMarkRank returns early for them.
            const int t =
                qelc_truncToInt(m->lateBound + static_cast<float>(j) * m->subTickInterval * m->beat);
            setMarkRank(info, t, 1, j, false);
        }
    } else if (IsMarkLongShot(m)) {
        // A long mark still down at judgeEnd is treated as released there, so it can earn more
        // than a miss.
        evaluateMark(info, qelc_truncToInt(m->judgeEnd), 0, false);
    } else {
        setMarkRank(info, qelc_truncToInt(m->judgeEnd), 1, -1, false);
    }
    return 1;
}

// The single place where ranks are stored. An index of -1 ranks the whole mark; 0 and up ranks one
// sub-tick of a MerryGoRound. The early returns make repeated calls harmless, so a follow or a
// statistic is not spent twice on one judgement.
unsigned VeskPlayJudge::setMarkRank(MarkInfo* info, int t, unsigned rank, int index, bool effect) {
    if (info == nullptr || info->mark == nullptr) return 0;
    if (info->isEvaluated()) return info->rank;
    const VeskMarkData* m = info->mark;
    const bool subTick = index >= 0 && m->kind == kMarkMerryGoRound;
    if (subTick) {
        assert(index < info->subTickCount);
        if (index >= info->subTickCount) return 0;
        if (info->isSubTickEvaluated(index)) return info->subTickRanks[index];
    }
    // A miss uses up one follow while any remain, except on ad-lib marks. It then becomes rank 2,
    // or stays 1 under item type 8, and in both cases carries kRankFollowed; the flag bits in 0xD0
    // survive.
    if (rankOf(rank) == 1 && m_followCount > 0 && !IsMarkArrangePoint(m)) {
        --m_followCount;
        const unsigned kept = rank & 0xD0u;
        rank = (m_setup.itemType == 8 ? 1u : 2u) | kRankFollowed | kept;
    }
    bool markRanked = true;
    if (subTick) {
        info->subTickTimes[index] = t;
        info->subTickRanks[index] = rank;
        // Ranking the last sub-tick closes the whole mark, so sub-ticks need to be ranked in
        // order.
        markRanked = index == info->subTickCount - 1;
        if (markRanked) {
            int hits = 0;
            int best = 0;
            for (unsigned r : info->subTickRanks) {
                if (rankOf(r) >= 2) ++hits;
                if (rankOf(r) == 4) ++best;
            }
            // Rank 4 needs every sub-tick at 4, and a single hit is enough for 3: ranks 4, 4, 4, 1
            // give 3.
            info->rank = best == info->subTickCount ? 4u : hits > 0 ? 3u : 1u;
            info->judgeTime = t;
        }
    } else {
        info->judgeTime = t;
        info->rank = rank;
    }
    // Statistics count a mark once, when its own rank is settled. Followed ranks, replays and mic
    // play are left out.
    if (markRanked && rankOf(info->rank) >= 2 && !(info->rank & kRankFollowed) && !m_setup.replay &&
        !m_setup.mic && m_events) {
        const int kind = IsMarkArrangePoint(m) ? kAdlibKind : m->kind;
        if (inTable(kind)) {
            m_events->AddMarkTapCount(kind);
            if (rankOf(info->rank) == 4) m_events->AddMarkTapGreatCount(kind);
        }
    }
    // Both calls use the rank of this judgement, so a sub-tick can set off effects before its mark
    // is closed.
    if (effect) setRankedEffect(info, rank);
    if (rankOf(rank) >= 2) setHitDirection(info);
    return subTick ? info->subTickRanks[index] : info->rank;
}

void VeskPlayJudge::setRankedEffect(MarkInfo* info, unsigned rank) {
    if (info == nullptr || info->mark == nullptr) return;
    if (rankOf(rank) >= 2 && m_events) {
        if (IsMarkArrangePoint(info->mark) && !m_setup.omitSoundEffects) m_events->PlaySE(kAdlibSound);
        if (info->mark->flash) m_events->SetFlash(255, 255, 255, 160, 2);
    }
    // The touch display is refreshed for misses too, as long as the judgement carries the touched
    // flag.
    if (rank & kRankTouched) {
        m_lastTouchedRank = static_cast<int>(rankOf(rank));
        m_lastTouchedTime = info->judgeTime;
        m_lastTouchedAngle = m_events ? m_events->GetRand(360) : 0;
    }
}

// Call this before judging in a frame, as setHitDirection reads both values at the moment a mark
// is hit.
void VeskPlayJudge::SetViewFrame(float playTime, const vector3& viewAxis) {
    m_playTime = playTime;
    m_viewAxis = viewAxis;
}

void VeskPlayJudge::setHitDirection(MarkInfo* info) {
    vector3 dir;
    const int type = info->mark->hitDirectionType;
    if ((type == 1 || type == 2) && m_chart) {
        vector3 route = m_chart->GetWayPosition(m_playTime);
        // The route direction is the step from one frame ago to now.
        route.Sub(m_chart->GetWayPosition(m_playTime - kVeskFrameMs)).Normalize();
        vector3 axis = m_viewAxis;
        axis.Normalize();
        if (type == 1) {
            // The draw of 0 to 269 gives turns of 45 to 314 degrees, which keeps the direction
            // away from straight ahead.
            const float degrees = 45.0f + static_cast<float>(m_events ? m_events->GetRand(270) : 0);
            matrix44 turn;
            turn.RotateRad(axis, degrees * 3.14159265358979f / 180.0f);
            dir = route;
            dir.Mul(turn);
        } else {
            dir = route;
            // The cross product lies at right angles to both the route and the view axis, so this
            // type flies off sideways.
            dir.Mul(-1.0f).Cross(axis);
        }
        dir.Normalize();
    }
    info->hitDirection = dir;
}

// With plain set, simplified controls are ignored and the chart's own kind counts, as the maximum
// passes require.
int VeskPlayJudge::scoringKind(const VeskMarkData* mark, bool plain) const {
    return plain ? mark->kind : getMarkerHitType(mark);
}

// The ad-lib base replaces that of the kind. In normal play at difficulty 2, a base of 200 at rank
// 4 gives 200 x 3 x 3 = 1800; in AC difficulty has no part, and a base of 20 at rank 3 gives 60.
int VeskPlayJudge::getHitScore(const VeskMarkData* mark, int rank, bool plain) const {
    if (mark == nullptr || rank < 0 || rank > 4) return 0;
    const int kind = scoringKind(mark, plain);
    const bool adlib = IsMarkArrangePoint(mark);
    if (isAC()) {
        const int base = adlib ? kACBase[kAdlibKind] : inTable(kind) ? kACBase[kind] : 0;
        return static_cast<int>(static_cast<float>(base) * kACFactor[rank]);
    }
    const float base = adlib           ? kAdlibNormalBase
                       : inTable(kind) ? static_cast<float>(kNormalBase[kind])
                                       : 0.0f;
    return static_cast<int>(base * kNormalFactor[rank] * static_cast<float>(m_setup.difficulty + 1));
}

// Uses the mark's own kind even under simplified controls, and takes no account of the rank.
int VeskPlayJudge::getPressScore(const VeskMarkData* mark) const {
    if (mark == nullptr || !inTable(mark->kind)) return 0;
    if (isAC()) return kACPress[mark->kind] * 4;
    return kNormalPress[mark->kind] * (m_setup.difficulty + 1);
}

// chain is the count before this mark: 9 adds 1, 10 adds 2, and in AC 100 adds 4. Dual marks
// double the step, up to 8.
int VeskPlayJudge::addChainCount(int chain, const VeskMarkData* mark) const {
    int step = 1;
    if (isAC() && chain >= 100)
        step = 4;
    else if (chain >= 10)
        step = 2;
    if (mark && (mark->kind == kMarkDualTap || mark->kind == kMarkDualHold || mark->kind == kMarkDualFlick))
        step *= 2;
    return step;
}

int VeskPlayJudge::getFeverLevel(int chain) const {
    if (isAC() && chain >= 100) return 2;
    if (chain > 9) return 1;
    return 0;
}

// A best chain of 150 out of a perfect 200 gives 75000. The product is formed in long long because
// it would overflow an int for chains above 21474.
int VeskPlayJudge::calcChainBonusAC(int maxChain) const {
    if (m_perfectChain <= 0) return 0;
    return static_cast<int>(static_cast<long long>(std::min(m_perfectChain, maxChain)) * 100000 /
                            m_perfectChain);
}

// With the 850000 of a full AC score and the 100000 of a full chain, this brings the total to
// 1000000.
int VeskPlayJudge::calcClearBonusAC(bool cleared) const {
    return cleared ? 50000 : 0;
}

void VeskPlayJudge::clearHitRecords() {
    m_hitRecords[0] = VeskHitRecord();
    m_hitRecords[1] = VeskHitRecord();
}

// Rank 0 changes neither score nor chain, so marks not yet judged can be passed in. A missed
// ad-lib mark costs nothing: the chain, gauge and miss count stay as they are.
void VeskPlayJudge::CalcAddMarkScore(int index, int t, int rank, float unit, long long& score, int& chain,
                                     bool plain) {
    assert(index >= 0 && index < static_cast<int>(m_infos.size()));
    if (index < 0 || index >= static_cast<int>(m_infos.size())) return;
    const VeskMarkData* m = m_infos[index].mark;
    const bool adlib = IsMarkArrangePoint(m);
    if (rank == 1) {
        if (!adlib) {
            ++m_missCount;
            chain = 0;
            m_gauge.AddGlisk(unit, 1, 1);
            clearHitRecords();
        }
    } else if (rank >= 2 && rank <= 4) {
        const long long hit = getHitScore(m, rank, plain);
        // The chain grows before the score is added, so the bonus below already includes this
        // mark.
        chain += addChainCount(chain, m);
        if (isAC())
            score += hit;
        else
            score += hit + (chain < 2 ? 0 : static_cast<long long>(chain - 1)) * hit / 10;
        ++m_rankCounts[rank];
        // The two records are filled in turn, so a new hit overwrites the older one.
        VeskHitRecord& r = m_hitRecords[m_nextHitRecord];
        r.rank = rank;
        r.judgeTime = t;
        r.fever = (isAC() && chain - 1 >= 100) ? 2 : (chain - 1 >= 10) ? 1 : 0;
        m_nextHitRecord ^= 1;
        if (!adlib) m_gauge.AddGlisk(unit, rank, 1);
    }
    m_maxChain = std::max(m_maxChain, chain);
}

// Starts from zero each time and reads the stored ranks without changing them. limit is the time
// up to which a mark still being held earns credit; allBest treats every mark as rank 4, and
// adlibAsMiss then turns ad-lib marks into misses.
int VeskPlayJudge::CalcScore(int limit, bool allBest, bool adlibAsMiss, bool plain) {
    clearHitRecords();
    m_nextHitRecord = 0;
    m_gauge.BeginPass();
    int chain = 0;
    long long score = 0;
    m_maxChain = 0;
    m_missCount = 0;
    for (int& c : m_rankCounts) c = 0;
    m_allBest = m_adlibAll = m_noMiss = m_mainNoMiss = true;
    int adlib = 0;
    int adlibMiss = 0;
    float scoringUnits = 0.0f;
    // Read before the loop, so a pass that works out a new gauge unit does not use it itself.
    const float unit = m_gaugeUnit;
    const float limitF = static_cast<float>(limit);
    const int n = static_cast<int>(m_infos.size());
    for (int i = 0; i < n; ++i) {
        const MarkInfo& info = m_infos[i];
        const VeskMarkData* m = info.mark;
        if (m->kind == kMarkMerryGoRound) {
            for (int j = 0; j < info.subTickCount; ++j) {
                const int rank = allBest ? 4 : static_cast<int>(rankOf(info.subTickRanks[j]));
                CalcAddMarkScore(i, info.subTickTimes[j], rank, unit, score, chain, plain);
                if (rank != 4) m_allBest = false;
                if (rank == 1) m_noMiss = m_mainNoMiss = false;
                scoringUnits += 1.0f;
            }
            continue;
        }
        int rank = allBest ? 4 : static_cast<int>(rankOf(info.rank));
        if (allBest && adlibAsMiss && IsMarkArrangePoint(m)) rank = 1;
        if (IsMarkLongShot(m)) {
            const float late = m->lateBound;
            bool credit = true;
            long long start = m->time;
            float end = late;
            if (allBest) {
                end = std::min(limitF, late);
            } else if (rank == 4) {
                // Rank 4 earns the full length of the mark, even if it was pressed late or
                // released early.
                end = late;
            } else if (info.pressTime >= 0 && static_cast<float>(info.pressTime) >= m->earlyBound &&
                       static_cast<float>(info.pressTime) <= late) {
                // Time before the mark begins earns nothing. For a mark from 1000 to 2000, pressed
                // at 1050, still held and with a limit of 1420, 370 ms count and give 3 units.
                start = std::max(info.pressTime, m->time);
                end = info.isEvaluated() ? std::min(static_cast<float>(info.judgeTime), late)
                                         : std::min(limitF, late);
            } else {
                credit = false;
            }
            int units = 0;
            if (credit) {
                const long long held = qelc_truncToInt(end) - start;
                if (held >= 100) units = clampToInt(held / 100);
            }
            if (units > 0) {
                // Each unit adds exactly one to the chain, without the larger steps of
                // addChainCount.
                chain = clampToInt(static_cast<long long>(chain) + units);
                if (isAC()) {
                    score += static_cast<long long>(units) * getPressScore(m);
                    m_gauge.AddGlisk(unit, VeskGliskGauge::kHoldUnit, units);
                } else {
                    score += getPressScore(m);
                }
            }
            // In AC held units widen the gauge total by 0.1 for each pair, rounded up: 3 units add
            // 0.2 and none add 0.
            if (isAC()) scoringUnits += 0.1f * static_cast<float>((static_cast<long long>(units) + 1) / 2);
        }
        // The mark's own rank comes after its held credit, so a missed long mark also loses the
        // chain its hold had built, while the score from it stays.
        CalcAddMarkScore(i, info.judgeTime, rank, unit, score, chain, plain);
        if (IsMarkArrangePoint(m)) {
            ++adlib;
            // A mark not yet judged counts as missed here, so the percentage climbs as ad-lib
            // marks are hit: 2 of 3 gives 66.
            if (rank <= 1) {
                ++adlibMiss;
                m_adlibAll = false;
                m_noMiss = false;
            }
        } else {
            if (rank != 4) m_allBest = false;
            if (rank <= 1) m_noMiss = m_mainNoMiss = false;
        }
        scoringUnits += 1.0f;
    }
    if (adlib == 0) {
        m_adlibAll = false;
        m_adlibPercent = 0;
    } else {
        m_adlibPercent = (adlib - adlibMiss) * 100 / adlib;
    }
    m_chain = chain;
    // Only the full maximum pass may set these values. Ad-lib marks are taken out of the unit
    // count because they do not feed the gauge; 50 remaining units make each worth 2.
    if (allBest && !adlibAsMiss) {
        m_maxScore = clampToInt(score);
        m_perfectChain = chain;
        const float units = scoringUnits - static_cast<float>(adlib);
        m_gaugeUnit = units > 0.0f ? 100.0f / units : 0.0f;
    }
    // m_maxScore was stored above as the raw sum, so this must follow it. A play with half the raw
    // maximum shows 425000.
    if (isAC()) {
        // A chart with nothing to score has no share to scale.
        score =
            m_maxScore > 0 ? static_cast<long long>(static_cast<double>(score) / m_maxScore * 850000.0) : 0;
    }
    m_score = clampToInt(score);
    return m_score;
}

// The order matters: the second pass needs the maximum found by the first to scale an AC score,
// and the third restores the full maximum after the ad-lib misses. The last pass reads the real
// ranks and resets the counters, leaving the maximum, perfect chain and gauge unit in place.
void VeskPlayJudge::CalcMaximumScores(int limit) {
    CalcScore(limit, true, false, true);
    m_maxScoreNoAdlib = CalcScore(limit, true, true, true);
    CalcScore(limit, true, false, true);
    CalcScore(0, false, false, false);
}

void VeskPlayJudge::UpdateChain(int time) {
    const int w = m_previousChain;
    const int c = m_chain;
    // A chain that has just become 1 is not recorded as a change; a break to 0 is.
    if (c != w && c != 1) {
        m_shownChain = w;
        m_shownChainTime = time;
    }
    // This comes before the starts below, so a broken chain clears the old fever before a new one
    // can begin.
    if (c <= 10) m_feverStart = -1;
    if (c >= 2 && w < c) {
        // Subtracting 1 puts the milestones at 11, 21 and so on: going from 10 to 12 crosses one,
        // going from 12 to 14 does not.
        if ((c - 1) / 10 != (w - 1) / 10 && m_events) m_events->PlayChainMilestone();
        const bool counts = m_events && !m_setup.replay && !m_setup.mic;
        if (w <= 10 && c - 1 >= 10) {
            m_feverStart = time;
            if (counts) m_events->AddFeverAppearCount();
        }
        // Passing 100 in AC restarts the fever clock and counts as another appearance.
        if (isAC() && w <= 100 && c - 1 >= 100) {
            m_feverStart = time;
            if (counts) m_events->AddFeverAppearCount();
        }
    }
    m_previousChain = c;
}

// Returns 0 both without fever and during its first frame; m_feverStart tells the two apart.
int VeskPlayJudge::FeverFrame(int time) const {
    if (m_feverStart < 0) return 0;
    return qelc_truncToInt(static_cast<float>(time - m_feverStart) / kVeskFrameMs);
}

int VeskPlayJudge::getMarkerType(const VeskMarkData* mark) const {
    return mark ? mark->kind : 0;
}

// Simplified controls change how a mark is played and scored, but the chart data keeps its kind.
int VeskPlayJudge::getMarkerHitType(const VeskMarkData* mark) const {
    if (mark == nullptr) return 0;
    if (simplified()) {
        if (mark->kind == kMarkFlick) return kMarkTap;
        if (mark->kind == kMarkSlideHold) return kMarkHold;
        if (mark->kind == kMarkDualFlick) return kMarkDualTap;
    }
    return mark->kind;
}

// Covers the same three kinds as getMarkerHitType, so picture and required input stay in step; a
// kind added to one needs adding to the other.
int VeskPlayJudge::getMarkerAnimeIndex(const VeskMarkData* mark) const {
    if (mark == nullptr) return 0;
    if (simplified()) {
        if (mark->kind == kMarkFlick) return 1;
        if (mark->kind == kMarkSlideHold) return 9;
        if (mark->kind == kMarkDualFlick) return 32;
    }
    return mark->animIndex;
}

bool VeskPlayJudge::IsMarkLongShot(const VeskMarkData* mark) {
    return mark && mark->IsMarkLongShot();
}

// A null mark counts as not ad-lib, so callers can ask without checking first.
bool VeskPlayJudge::IsMarkArrangePoint(const VeskMarkData* mark) {
    return mark && mark->arrange != 0;
}
