/*
 * Packs user and system pause counts and a paused flag into one word, and calls onPauseAction__
 * when the combined pause starts or ends. The count-changing methods all go through setCounts.
 */
#include "engine/host/IGameBase.h"

namespace {

int clampCount(long v) {
    // An unmatched resume stays at 0, and the cap of 255 keeps a count within its eight bits.
    if (v < 0) return 0;
    if (v > 255) return 255;
    return static_cast<int>(v);
}

}  // namespace

void IGameBase::setCounts(long user, long system) {
    const bool wasPaused = (m_pauseWord & kPausedBit) != 0;
    const uint32_t u = static_cast<uint32_t>(clampCount(user));
    const uint32_t s = static_cast<uint32_t>(clampCount(system));
    // Bits 8-15 are always cleared.
    m_pauseWord = (m_pauseWord & kPausedBit) | u | (s << kSystemCountShift);
    const bool counted = u != 0 || s != 0;
    // Only the first pause and the last resume call the hook. One user pause gives 0x80000001; a
    // system pause on top gives 0x80010001 without a call. During the hook, isPaused still reports
    // the old state.
    if (!wasPaused && counted) {
        onPauseAction__(true);
        m_pauseWord |= kPausedBit;
    } else if (wasPaused && !counted) {
        onPauseAction__(false);
        m_pauseWord &= ~kPausedBit;
    }
}

void IGameBase::onSystemPause(bool paused) {
    setCounts(getUserPauseCount(), paused ? getSystemPauseCount() + 1 : 0);
}

void IGameBase::onPause(bool paused) {
    setCounts(getUserPauseCount() + (paused ? 1 : -1), getSystemPauseCount());
}

void IGameBase::setPause__(int userDelta, int systemDelta) {
    setCounts(static_cast<long>(getUserPauseCount()) + userDelta,
              static_cast<long>(getSystemPauseCount()) + systemDelta);
}

void IGameBase::onPauseAction(bool paused) {
    onPauseAction__(paused);
    if (paused)
        m_pauseWord |= kPausedBit;
    else
        m_pauseWord &= ~kPausedBit;
}
