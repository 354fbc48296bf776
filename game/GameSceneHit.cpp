// Hit checks: the gesture of each mark kind read from the touch lines (or the
// microphone line in microphone play). Finger fields hold line id + 1, 0 none.
#include <cmath>

#include "app/VeskAppMain.h"
#include "engine/framework/QelTouchPanel.h"
#include "engine/framework/VeskTouchLine.h"
#include "game/GameScene.h"

namespace {

using Stat = QelcTouchLine::LineStat;

// Tests the bit alone, so other flags may be set beside it. A null line counts as not down, which
// lets callers pass lookups straight in.
bool isDown(const Stat* s) {
    return s != nullptr && (s->frameFlags & QelcTouchLine::kFlagDown) != 0;
}

// A line that can no longer be found gives false, so the gestures below treat a lost finger like a
// lifted one.
bool pressing(const Stat* s) {
    return s != nullptr && s->isPressing();
}

// DualFlick: counter bit 0 own direction taken, bit 1 the paired one; secondFlag
// bit 0 / bit 1: the first / second finger has flicked.
constexpr int kOwnTaken = 1;
constexpr int kPairTaken = 2;

}  // namespace

// Compares the finger's whole movement since its start with the wanted direction. It keeps no
// state of its own, so the gestures can ask again on each call while the finger moves.
bool GameScene::flickMatches(int lineId, float angleDeg) const {
    VeskTouchLine* lines = fingerLines();
    const Stat* s = lines != nullptr ? lines->getStatFromId(m_micPlay, lineId) : nullptr;
    if (s == nullptr) return false;
    int dx = s->currentX - s->startX;
    int dy = s->currentY - s->startY;
    if (QelTouchPanel* panel = m_app.GetTouchInfo()) panel->lcd2pos(&dx, &dy, true);
    // The length is tested squared: a movement of (7, 0) gives 49 and passes, (4, 5) gives 41 and
    // is too short. This also keeps the division by len away from zero.
    if (dx * dx + dy * dy <= 48) return false;
    const float len = std::sqrt(static_cast<float>(dx * dx + dy * dy));
    float x = static_cast<float>(dx) / len;
    const float y = static_cast<float>(dy) / len;
    // The mark's angle is left as it is and the movement is flipped instead, so in mirror play a
    // swipe to the left matches a mark pointing right.
    if (m_player.mirror) x = -x;
    const float a = angleDeg * 3.14159265f / 180.0f;
    // Dot product of two unit vectors, with y negated: an angle of 90 stands for (0, -1). A value
    // of 0.4 accepts about 66 degrees to either side of the direction.
    return x * std::cos(a) + y * -std::sin(a) >= 0.4f;
}

// The null tests here cover the handlers below, which use info->mark and the finger lines without
// checking them again. True means that the mark is now evaluated. Scratch and beat are the two
// kinds that also report through inputByte.
bool GameScene::checkHitMark(MarkInfo* info, unsigned& inputByte, int t) {
    if (info == nullptr || info->mark == nullptr || fingerLines() == nullptr) return false;
    switch (m_judge.getMarkerHitType(info->mark)) {
        case kMarkTap:
            return checkHitMarkTap(info, t);
        case kMarkFlick:
            return checkHitMarkFlick(info, t);
        case kMarkHold:
            return checkHitMarkHold(info, t);
        case kMarkScratch:
            return checkHitMarkScratch(info, inputByte, t);
        case kMarkBeat:
            return checkHitMarkBeat(info, inputByte, t);
        case kMarkMerryGoRound:
            return checkHitMarkMerryGoRound(info, t);
        case kMarkDualTap:
            return checkHitMarkDualTap(info, t);
        case kMarkSlideHold:
            return checkHitMarkSlideHold(info, t);
        case kMarkDualHold:
            return checkHitMarkDualHold(info, t);
        case kMarkDualFlick:
            return checkHitMarkDualFlick(info, t);
        default:
            return false;
    }
}

bool GameScene::checkHitMarkTap(MarkInfo* info, int t) {
    VeskTouchLine* lines = fingerLines();
    Stat* s = lines->getActiveStat(m_micPlay, 0);
    if (!isDown(s)) return false;
    // Read before the line is invalidated, since the id is needed for that call.
    const int id = s->id;
    info->pressTime = t;
    // Judged at once, at the time of the press. An odd rank on an ad-lib mark (arrange not 0)
    // keeps the line: rank 3 gives 3 & 1 = 1, so it is not invalidated, while rank 2 or 4 uses it
    // up.
    const unsigned rank = rankOf(m_judge.evaluateMark(info, t, kRankTouched, true));
    // A missed or middling ad-lib tap leaves the finger for the free tap of this frame.
    if (!(info->mark->arrange != 0 && (rank & 1u))) lines->invalidLine(m_micPlay, id);
    return info->isEvaluated();
}

// Remembers the finger at its press, then waits over later calls for its movement to match. The
// mark is judged with the press time, so a slow swipe does not cost rank. Lifting before the
// direction matches gives rank 1.
bool GameScene::checkHitMarkFlick(MarkInfo* info, int t) {
    VeskTouchLine* lines = fingerLines();
    if (info->pressTime < 0) {
        Stat* s = lines->getActiveStat(m_micPlay, 0);
        if (isDown(s)) {
            info->pressTime = t;
            info->firstFinger = s->id + 1;
        }
        // Still no press, so nothing is pending. After a fresh press the code goes on and tests
        // the movement in the same call.
        if (info->pressTime < 0) return false;
    }
    Stat* f = info->firstFinger > 0 ? lines->getStatFromId(m_micPlay, info->firstFinger - 1) : nullptr;
    if (pressing(f)) {
        if (flickMatches(info->firstFinger - 1, info->mark->screenAngle))
            m_judge.evaluateMark(info, info->pressTime, kRankTouched, true);
    } else {
        m_judge.setMarkRank(info, t, 1, -1, false);
    }
    return info->isEvaluated();
}

bool GameScene::checkHitMarkHold(MarkInfo* info, int t) {
    VeskTouchLine* lines = fingerLines();
    if (info->pressTime < 0) {
        Stat* s = lines->getActiveStat(m_micPlay, 0);
        // Compares the whole flag word, unlike isDown, so a line that carries another flag in the
        // same frame does not start a hold.
        if (s != nullptr && s->frameFlags == QelcTouchLine::kFlagDown) {
            info->pressTime = t;
            info->firstFinger = s->id + 1;
            info->counter = 0;
        }
        return false;
    }
    if (m_micPlay) {
        if (pressing(lines->getActiveStat(true, 0))) {
            // In microphone play short gaps are bridged: with the last sound at 1000 the deadline
            // is 1300, so silence up to 1299 keeps the hold and 1300 ends it. A negative deadline
            // means that none has been set yet.
            info->deadline = t + 300;
        } else if (info->deadline >= 0 && t >= info->deadline) {
            m_judge.evaluateMark(info, t, kRankTouched, true);
        }
        return info->isEvaluated();
    }
    // In touch play the hold belongs to the finger that began it; another finger on the screen
    // does not keep it alive.
    if (!pressing(lines->getStatFromId(false, info->firstFinger - 1)))
        m_judge.evaluateMark(info, t, kRankTouched, true);
    return info->isEvaluated();
}

// Keeps the scratch going as long as enough movement arrives within 800 ms of the last renewal.
// Lifting the finger or passing the deadline ends it, and the mark is then evaluated at that time.
bool GameScene::checkHitMarkScratch(MarkInfo* info, unsigned& inputByte, int t) {
    VeskTouchLine* lines = fingerLines();
    if (info->pressTime < 0) {
        Stat* s = lines->getActiveStat(m_micPlay, 0);
        if (isDown(s)) {
            info->pressTime = t;
            info->firstFinger = s->id + 1;
            info->counter = 0;  // the movement sum, in squared logical units
            info->deadline = t + 800;
            info->touchX = static_cast<float>(s->currentX);
            info->touchY = static_cast<float>(s->currentY);
        }
        return false;
    }
    Stat* f = lines->getStatFromId(m_micPlay, info->firstFinger - 1);
    if (pressing(f) && t < info->deadline) {
        // touchX and touchY hold raw panel coordinates from the previous call; just the difference
        // is converted to logical units.
        int dx = f->currentX - static_cast<int>(info->touchX);
        int dy = f->currentY - static_cast<int>(info->touchY);
        if (QelTouchPanel* panel = m_app.GetTouchInfo()) panel->lcd2pos(&dx, &dy, true);
        // Squares of the single steps are added up, not the square of the total way, so moving
        // back and forth counts in full. Three steps of (3, 4) give 75, which passes 64 and renews
        // the deadline.
        info->counter += dx * dx + dy * dy;
        if (info->counter >= 64) {
            info->deadline = t + 800;
            info->counter = 0;
            inputByte |= 8u;
        }
        // Moved along even when the threshold was not reached, so that a step is not counted
        // twice.
        info->touchX = static_cast<float>(f->currentX);
        info->touchY = static_cast<float>(f->currentY);
        return false;
    }
    m_judge.evaluateMark(info, t, 0, false);
    return info->isEvaluated();
}

// The first tap starts the series and each later one renews a 300 ms deadline: taps at 1000 and
// 1200 move it to 1300 and then 1500. Without another tap the mark is evaluated at the first call
// from 1500 on.
bool GameScene::checkHitMarkBeat(MarkInfo* info, unsigned& inputByte, int t) {
    VeskTouchLine* lines = fingerLines();
    // Tested before the touch is read, so a tap that arrives exactly at the deadline no longer
    // extends the series.
    if (info->deadline >= 0 && t >= info->deadline) {
        m_judge.evaluateMark(info, t, 0, false);
        return info->isEvaluated();
    }
    Stat* s = lines->getActiveStat(m_micPlay, 0);
    if (!isDown(s)) return false;
    const int id = s->id;
    if (info->pressTime < 0) info->pressTime = t;
    // Not entered on the first tap, whose deadline is still negative. Later taps report through
    // inputByte, and as soon as the long rank reaches 4 the mark is evaluated without waiting for
    // the deadline.
    if (info->deadline >= 0) {
        inputByte |= 8u;
        if (m_judge.CalcMarkLongShotRank(info->mark, info->pressTime, t) == 4)
            m_judge.evaluateMark(info, t, 0, false);
    }
    info->deadline = t + 300;
    // Uses up the tap, so the same press is not taken again.
    lines->invalidLine(m_micPlay, id);
    return info->isEvaluated();
}

// Needs a new press for each sub tick. The first unevaluated tick whose window holds t takes it,
// so where windows overlap the earlier tick wins.
bool GameScene::checkHitMarkMerryGoRound(MarkInfo* info, int t) {
    VeskTouchLine* lines = fingerLines();
    if (!isDown(lines->getActiveStat(m_micPlay, 0))) return false;
    if (info->pressTime < 0) info->pressTime = t;
    const VeskMarkData& m = *info->mark;
    for (int j = 0; j < info->subTickCount; ++j) {
        if (info->isSubTickEvaluated(j)) continue;
        // Offset of tick j from the mark's own time. With an interval of 0.5 and a beat of 500,
        // tick 3 lies 750 later, and the mark's window bounds are shifted by that amount.
        const int c = qelc_truncToInt(static_cast<float>(j) * m.subTickInterval * m.beat);
        if (qelc_truncToInt(m.candidateStart + static_cast<float>(c)) <= t &&
            t <= qelc_truncToInt(m.lateBound + static_cast<float>(c))) {
            // Inside the window but before the early bound gives rank 1. Otherwise t - c moves the
            // press back to the mark itself, so the ordinary shot rank can be used for a tick.
            const unsigned rank = t < qelc_truncToInt(m.earlyBound + static_cast<float>(c))
                                      ? 1u
                                      : static_cast<unsigned>(m_judge.CalcMarkShotRank(&m, t - c));
            m_judge.setMarkRank(info, t, rank | kRankTouched, j, true);
            break;
        }
    }
    return info->isEvaluated();
}

// The counter lives in info, so the two presses may fall in different frames. The judgement uses
// the time of the first one.
bool GameScene::checkHitMarkDualTap(MarkInfo* info, int t) {
    VeskTouchLine* lines = fingerLines();
    const int count = lines->getActiveLineCount();
    for (int i = 0; i < count; ++i) {
        Stat* s = lines->getActiveStat(m_micPlay, i);
        if (!isDown(s)) continue;
        if (info->pressTime < 0) {
            info->pressTime = t;
            info->counter = 0;
        }
        ++info->counter;
        lines->invalidLine(m_micPlay, s->id);
        if (info->counter >= 2) {
            m_judge.evaluateMark(info, info->pressTime, kRankTouched, true);
            break;
        }
    }
    return info->isEvaluated();
}

// Two stages share this handler. While secondFlag is 0 the finger has 200 ms to make the swipe;
// once it is 1 the same finger must stay down until its release evaluates the mark.
bool GameScene::checkHitMarkSlideHold(MarkInfo* info, int t) {
    VeskTouchLine* lines = fingerLines();
    if (info->pressTime < 0) {
        Stat* s = lines->getActiveStat(m_micPlay, 0);
        if (!isDown(s)) return false;
        info->deadline = t + 200;
        info->pressTime = t;
        info->firstFinger = s->id + 1;
        info->secondFlag = 0;
    }
    Stat* f = lines->getStatFromId(m_micPlay, info->firstFinger - 1);
    if (info->secondFlag == 0) {
        if (t < info->deadline && pressing(f)) {
            if (flickMatches(info->firstFinger - 1, info->mark->screenAngle)) {
                info->secondFlag = 1;
                // The time limit applies to the swipe alone, so it is cleared when the hold stage
                // begins.
                info->deadline = -1;
            }
        } else {
            m_judge.setMarkRank(info, t, 1, -1, false);
        }
        return info->isEvaluated();
    }
    if (!pressing(f)) m_judge.evaluateMark(info, t, kRankTouched, true);
    return info->isEvaluated();
}

// pressTime stays negative until two different lines are down, so the hold is timed from the
// second finger. From then on the first release of either finger evaluates the mark.
bool GameScene::checkHitMarkDualHold(MarkInfo* info, int t) {
    VeskTouchLine* lines = fingerLines();
    if (info->pressTime < 0) {
        // The first finger must still be pressed when the second arrives; lifting it early gives
        // rank 1.
        if (info->firstFinger > 0 && !pressing(lines->getStatFromId(m_micPlay, info->firstFinger - 1))) {
            m_judge.setMarkRank(info, t, 1, -1, false);
            return info->isEvaluated();
        }
        const int count = lines->getActiveLineCount();
        for (int i = 0; i < count; ++i) {
            Stat* s = lines->getActiveStat(m_micPlay, i);
            if (!isDown(s)) continue;
            if (info->firstFinger == 0) {
                info->firstFinger = s->id + 1;
                continue;
            }
            // The first finger went down again under the same id, so it cannot serve as the second
            // one and the mark gets rank 1.
            if (s->id + 1 == info->firstFinger) {
                m_judge.setMarkRank(info, t, 1, -1, false);
                return info->isEvaluated();
            }
            info->secondFinger = s->id + 1;
            info->pressTime = t;
            return false;
        }
        return false;
    }
    if (!pressing(lines->getStatFromId(m_micPlay, info->firstFinger - 1)) ||
        !pressing(lines->getStatFromId(m_micPlay, info->secondFinger - 1)))
        m_judge.evaluateMark(info, t, kRankTouched, true);
    return info->isEvaluated();
}

// Either finger may take either direction, but a finger takes just one. If the first matches the
// paired mark, counter is 2 and secondFlag 1; when the second then matches this mark, counter
// becomes 3 and both are judged with the time of the second press.
bool GameScene::checkHitMarkDualFlick(MarkInfo* info, int t) {
    VeskTouchLine* lines = fingerLines();
    const VeskMarkData* pair = info->mark->paired;
    if (info->pressTime < 0) {
        const int count = lines->getActiveLineCount();
        for (int i = 0; i < count; ++i) {
            Stat* s = lines->getActiveStat(m_micPlay, i);
            if (!isDown(s)) continue;
            if (info->firstFinger == 0) {
                info->firstFinger = s->id + 1;
                // Without its paired mark the partner's direction counts as taken.
                info->counter = pair != nullptr ? 0 : kPairTaken;
                info->secondFlag = 0;
            } else if (info->secondFinger == 0 && s->id + 1 != info->firstFinger) {
                info->secondFinger = s->id + 1;
                info->pressTime = t;
                break;
            }
        }
        if (info->pressTime < 0) {
            if (info->firstFinger > 0 && !pressing(lines->getStatFromId(m_micPlay, info->firstFinger - 1)))
                m_judge.setMarkRank(info, t, 1, -1, false);
            return info->isEvaluated();
        }
    }
    const int fingers[2] = {info->firstFinger, info->secondFinger};
    for (int k = 0; k < 2; ++k) {
        if (info->secondFlag & (1 << k)) continue;
        const int id = fingers[k] - 1;
        if (!pressing(lines->getStatFromId(m_micPlay, id))) continue;
        // The else-if keeps one swipe from filling both directions when the two angles lie close
        // together.
        if (!(info->counter & kOwnTaken) && flickMatches(id, info->mark->screenAngle)) {
            info->counter |= kOwnTaken;
            info->secondFlag |= 1 << k;
        } else if (!(info->counter & kPairTaken) && pair != nullptr && flickMatches(id, pair->screenAngle)) {
            info->counter |= kPairTaken;
            info->secondFlag |= 1 << k;
        }
    }
    // Tested before the lift check, so a completed pair is judged and not turned into rank 1.
    if ((info->counter & (kOwnTaken | kPairTaken)) == (kOwnTaken | kPairTaken)) {
        m_judge.evaluateMark(info, info->pressTime, kRankTouched, true);
        return info->isEvaluated();
    }
    // A finger that has done its swipe may leave the screen; one that lifts without a match ends
    // the mark with rank 1.
    for (int k = 0; k < 2; ++k) {
        if (info->secondFlag & (1 << k)) continue;
        if (!pressing(lines->getStatFromId(m_micPlay, fingers[k] - 1))) {
            m_judge.setMarkRank(info, t, 1, -1, false);
            break;
        }
    }
    return info->isEvaluated();
}
