/*
 * Turns touch events into one status per finger. onTouchEvent records events as they arrive, and
 * onFrameInitialize moves each line on by one step and clears its frame flags, so a frame's events
 * have to be delivered after that step for their flags to be seen. The chain orders the same lines
 * by their latest down event.
 */
#include "qelc/QelcTouchLine.h"
#include "qelc/QelcNumeric.h"

#include <cmath>
#include <cstdlib>

namespace {

// Row: current status, column: requested status.
const unsigned char kTransitions[6][6] = {
    {0, 1, 0, 0, 1, 0}, {1, 0, 1, 0, 1, 0}, {1, 0, 0, 1, 1, 1},
    {1, 0, 0, 0, 0, 1}, {1, 1, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0},
};

}  // namespace

// The range check guards the table index. From kIdle, for example, row 0 allows kPressed and
// kReleased but refuses kHolding. The event and frame code below sets status directly, without
// this table.
bool QelcTouchLine::LineStat::setStatus(int to) {
    if (status < 0 || status > 5 || to < 0 || to > 5) return false;
    if (kTransitions[status][to] == 0) return false;
    status = to;
    return true;
}

QelcTouchLine::QelcTouchLine() {
    // During construction this call runs this class's initialize, even when a subclass overrides
    // it.
    initialize();
}

QelcTouchLine::~QelcTouchLine() {
    m_chain.detachAll();
}

void QelcTouchLine::initialize() {
    // Lines are unlinked first, so that none is still in the chain when it is overwritten.
    m_chain.detachAll();
    for (int i = 0; i < kLineCount; ++i) {
        m_lines[i] = LineStat();
        m_lines[i].id = i;
    }
    // Pushed from the back so that id 0 ends up first.
    for (int i = kLineCount - 1; i >= 0; --i) m_chain.pushFront(&m_lines[i]);
}

QelcTouchLine::LineStat* QelcTouchLine::getLine(int id) {
    if (id < 0 || id >= kLineCount) return nullptr;
    return &m_lines[id];
}

void QelcTouchLine::onTouchEvent(float x, float y, int type, int id) {
    LineStat* line = getLine(id);
    if (line == nullptr) return;
    const int px = qelc_truncToInt(x);
    const int py = qelc_truncToInt(y);
    const int s = line->status;
    if (type == kTouchDown || type == kTouchDownUp) {
        m_chain.unchain(line);
        m_chain.pushFront(line);
        line->startX = px;
        line->startY = py;
        if (type == kTouchDown) {
            if (s == kIdle || s == kReleased || s == kReleasedSliding) line->status = kPressed;
            line->frameFlags |= kFlagDown;
        } else {
            // Down and up came as one event, so the line goes straight to released and carries
            // both flags for the frame.
            if (s == kIdle || s == kPressed || s == kHolding) line->status = kReleased;
            line->frameFlags |= kFlagDown | kFlagUp;
        }
    } else if (type == kTouchUp) {
        line->frameFlags |= kFlagUp;
        if (s == kPressed || s == kHolding)
            line->status = kReleased;
        else if (s == kSliding)
            line->status = kReleasedSliding;
    }
    // A move only gets this far; whether it counts as a slide is decided in the next frame step.
    line->currentX = px;
    line->currentY = py;
    ++line->eventCount;
}

void QelcTouchLine::onFrameInitializeSub(LineStat* stat) {
    if (stat == nullptr) return;
    stat->frameFlags = 0;
    // A release stays visible until the next frame step, which ends it here.
    if (stat->status == kReleased || stat->status == kReleasedSliding) {
        stat->status = kIdle;
        return;
    }
    if (stat->status == kPressed) stat->status = kHolding;
    // Not an else: a line may go from pressed through holding to sliding in one step. Moving 15
    // across and 8 down gives 23, above 20, so it slides; 10 and 10 give exactly 20, so it keeps
    // holding.
    if (stat->status == kHolding) {
        const long dx = std::labs(static_cast<long>(stat->currentX) - stat->startX);
        const long dy = std::labs(static_cast<long>(stat->currentY) - stat->startY);
        if (dx + dy > kSlideDistance) stat->status = kSliding;
    }
}

void QelcTouchLine::onFrameInitialize() {
    for (LineStat& line : m_lines) onFrameInitializeSub(&line);
}

// An up that follows finds the line idle, so it sets kFlagUp but does not produce a released
// status.
void QelcTouchLine::invalidLine(int id) {
    LineStat* line = getLine(id);
    if (line != nullptr) line->status = kIdle;
}

void QelcTouchLine::invalidLineAll() {
    for (LineStat& line : m_lines) line.status = kIdle;
}
