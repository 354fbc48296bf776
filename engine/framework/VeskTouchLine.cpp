/*
 * Turns the microphone level into a touch line that is pressed, held and released like a finger.
 * On each onFrameInitialize, stepMicLine reads the levels from gpMicrophone, derives a threshold
 * and moves m_micLine by at most one state; the base class then handles its own lines. The lookups
 * put the microphone line ahead of the chained finger lines and return null for idle ones.
 */
#include "engine/framework/VeskTouchLine.h"

#include "engine/framework/VeskMicrophone.h"

VeskTouchLine* gpTouchLine = nullptr;

VeskTouchLine::VeskTouchLine() {
    m_micLine.id = kMicLineId;
    m_micLine.currentX = kMicLinePosition;
    m_micLine.currentY = kMicLinePosition;
}

void VeskTouchLine::stepMicLine() {
    LineStat& mic = m_micLine;
    mic.frameFlags = 0;
    double raw = 0.0;
    double level = 0.0;
    double average = 0.0;
    if (gpMicrophone != nullptr) {
        raw = gpMicrophone->getVolume(1, false);
        level = gpMicrophone->getVolume(1, true);
        average = gpMicrophone->getAverage();
    }
    m_micRawLevel = static_cast<float>(raw);
    m_micLevel = static_cast<float>(level);
    // The threshold follows the unscaled average, while the level compared with it is scaled.
    // Option 50 with average 30 gives 50 + 3 - 5 = 48.
    float threshold = static_cast<float>(VeskMicrophone::currentThreshold() + average / 10.0 - 5.0);
    if (threshold < 0.0f) threshold = 0.0f;
    if (threshold > 100.0f) threshold = 100.0f;
    m_micThreshold = threshold;

    switch (mic.status) {
        case kIdle:
            if (m_micLevel > threshold) {
                // The threshold is frozen for the whole press, so a rising average cannot end it.
                // Pressed at 45, a level of 50 then 47 holds and 44 releases; the next step goes
                // idle.
                m_micPressLevel = threshold;
                mic.setStatus(kPressed);
                mic.frameFlags |= kFlagDown;
            }
            break;
        case kPressed:
            if (m_micLevel - m_micPressLevel > 0.0f) {
                mic.setStatus(kHolding);
            } else {
                m_micPressLevel = 0.0f;
                mic.setStatus(kReleased);
                mic.frameFlags |= kFlagUp;
            }
            break;
        case kHolding:
            // A level equal to the press level keeps a held line, though it releases one that was
            // only just pressed.
            if (m_micLevel - m_micPressLevel < 0.0f) {
                m_micPressLevel = 0.0f;
                mic.setStatus(kReleased);
                mic.frameFlags |= kFlagUp;
            }
            break;
        default:
            m_micPressLevel = 0.0f;
            mic.setStatus(kIdle);
            break;
    }
}

void VeskTouchLine::onFrameInitialize() {
    stepMicLine();
    QelcTouchLine::onFrameInitialize();
}

int VeskTouchLine::getActiveLineCount() const {
    int n = m_micLine.status != kIdle ? 1 : 0;
    for (const LineStat& line : m_lines)
        if (line.status != kIdle) ++n;
    return n;
}

QelcTouchLine::LineStat* VeskTouchLine::getActiveStat(int n) {
    if (n < 0) return nullptr;
    int pos = 0;
    // An active, enabled microphone line takes index 0 and shifts the chain by one, so n = 1 is
    // then the first chained line.
    if (m_micEnabled && m_micLine.status != kIdle) {
        if (n == 0) return &m_micLine;
        pos = 1;
    }
    for (LineStat* line = m_chain.first(); line != nullptr; line = line->chainLinks.next, ++pos) {
        if (pos == n) return line->status != kIdle ? line : nullptr;
    }
    return nullptr;
}

QelcTouchLine::LineStat* VeskTouchLine::getActiveStat(bool micOnly, int n) {
    LineStat* stat = getActiveStat(n);
    if (micOnly && !isMicStat(stat)) return nullptr;
    return stat;
}

QelcTouchLine::LineStat* VeskTouchLine::getStatFromId(int id) {
    if (id == kMicLineId) return m_micEnabled && m_micLine.status != kIdle ? &m_micLine : nullptr;
    LineStat* line = getLine(id);
    if (line == nullptr || line->status == kIdle) return nullptr;
    return line;
}

QelcTouchLine::LineStat* VeskTouchLine::getStatFromId(bool micOnly, int id) {
    if (micOnly && id != kMicLineId) return nullptr;
    return getStatFromId(id);
}

void VeskTouchLine::invalidLine(bool mic, int id) {
    // The microphone line cannot be invalidated here; its state follows the level alone.
    if (!mic) QelcTouchLine::invalidLine(id);
}

// Compares addresses without reading through stat, so a pointer from elsewhere is rejected before
// its fields are touched.
bool VeskTouchLine::isOwnLine(const LineStat* stat) const {
    if (stat == &m_micLine) return true;
    for (const LineStat& line : m_lines)
        if (stat == &line) return true;
    return false;
}

void VeskTouchLine::onFrameInitializeOne(LineStat* stat) {
    if (stat != nullptr && isOwnLine(stat)) onFrameInitializeSub(stat);
}
