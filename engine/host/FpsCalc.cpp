/*
 * Paces logic frames by spending elapsed time against a repeating table of whole-millisecond
 * intervals. setFps builds the table and resets the counters; each update then advances m_index
 * through it and records the frames due and the time they consumed. Both classes keep ten
 * one-second counts for their minimum and maximum. A nonzero gDebugFPSCalc switches update to a
 * smoothed time budget that shares the same table and index.
 */
#include "engine/host/FpsCalc.h"

int gDebugFPSCalc = 0;

namespace qelc {

namespace {

void ringMinMax(const int* ring, int size, int* minNonZero, int* maxValue) {
    int lo = 0;
    int hi = 0;
    for (int i = 0; i < size; ++i) {
        if (ring[i] > hi) hi = ring[i];
        // Zero marks an unfilled slot and is skipped, so 0, 58 and 60 give a minimum of 58.
        if (ring[i] != 0 && (lo == 0 || ring[i] < lo)) lo = ring[i];
    }
    *minNonZero = lo;
    *maxValue = hi;
}

}  // namespace

long clampElapsedMs(long elapsedMs) {
    // A host clock that steps back must not stall the logic until it is paid back.
    if (elapsedMs < 0) return 0;
    return elapsedMs > kMaxElapsedMs ? kMaxElapsedMs : elapsedMs;
}

FpsCalc::FpsCalc() {
    setFps(60);
}

FpsCalc::~FpsCalc() {
    deleteFrameTable();
}

int FpsCalc::calcGCD(int a, int b) {
    if (a <= 0 || b <= 0) return 1;
    while (a != b) {
        if (a == b * 2) return b;
        if (b == a * 2) return a;
        if (a > b)
            a -= b;
        else
            b -= a;
    }
    return a;
}

bool FpsCalc::createFrameTable(int fps) {
    // A rate outside 1..1000 has no whole-millisecond table; keep it in range.
    if (fps < 1) fps = 1;
    if (fps > 1000) fps = 1000;
    const int g = calcGCD(fps, 1000);
    const int n = fps / g;
    const int cycle = 1000 / g;
    int64_t* table = new int64_t[n];
    if (table == nullptr) return false;
    const int base = cycle / n;
    const int r = cycle % n;
    // Carrying the remainder spreads the extra milliseconds over the table. For 60 fps, g is 20, n
    // is 3 and cycle is 50, so the entries are 16, 17 and 17.
    int v = r;
    for (int i = 0; i < n; ++i) {
        int64_t entry = base;
        if (v >= n) {
            entry = base + 1;
            v -= n;
        }
        table[i] = entry;
        v += r;
    }
    deleteFrameTable();
    m_table = table;
    m_tableLength = n;
    m_fps = fps;
    return true;
}

void FpsCalc::deleteFrameTable() {
    delete[] m_table;
    m_table = nullptr;
    m_tableLength = 0;
}

void FpsCalc::rewind() {
    m_accumulator = 0;
    m_index = 0;
    m_lastConsumed = 0;
    m_lastFrames = 0;
    m_spanMs = 0;
    m_spanUpdates = 0;
    m_lastSecondCount = 0;
    m_minCount = 0;
    m_maxCount = 0;
    for (int& h : m_history) h = 0;
    m_historyIndex = 0;
    m_debugAverage = 17.5f;
    m_debugSmoothed = 17.5f;
    m_debugBudget = 0.0f;
}

void FpsCalc::setFps(int fps) {
    deleteFrameTable();
    createFrameTable(fps);
    // m_index may lie past the end of a shorter table: 60 fps has three entries, 50 fps only one.
    rewind();
}

int64_t FpsCalc::getTableEntry(int i) const {
    if (m_table == nullptr || i < 0 || i >= m_tableLength) return 0;
    return m_table[i];
}

void FpsCalc::takeStatistics() {
    m_spanMs += m_lastConsumed;
    // Counts updates that produced frames, not the frames themselves: two frames in one update add
    // one.
    if (m_lastFrames > 0) ++m_spanUpdates;
    if (m_spanMs < 1000) return;
    m_lastSecondCount = m_spanUpdates;
    m_history[m_historyIndex] = m_lastSecondCount;
    m_historyIndex = (m_historyIndex + 1) % kHistorySize;
    ringMinMax(m_history, kHistorySize, &m_minCount, &m_maxCount);
    m_spanMs = 0;
    m_spanUpdates = 0;
}

void FpsCalc::updateDebug(long elapsedMs) {
    const float e = static_cast<float>(elapsedMs);
    // With window 10, an elapsed 37 moves the average from 17.5 to 19.45 and the smoothed value to
    // 18.9625. That budget covers one 16 ms frame.
    m_debugAverage = (e + m_debugAverage * (m_debugWindow - 1.0f)) / m_debugWindow;
    m_debugSmoothed += m_debugFactor * (m_debugAverage - m_debugSmoothed);
    m_debugBudget += m_debugSmoothed;
    // Reads m_table unchecked; update has already returned if there is none.
    while (m_debugBudget >= static_cast<float>(m_table[m_index])) {
        const int64_t c = m_table[m_index];
        m_debugBudget -= static_cast<float>(c);
        m_index = (m_index + 1) % m_tableLength;
        ++m_lastFrames;
        m_lastConsumed += static_cast<int>(c);
    }
}

void FpsCalc::update(long elapsedMs) {
    m_lastFrames = 0;
    m_lastConsumed = 0;
    if (m_table == nullptr || m_tableLength <= 0) return;
    elapsedMs = clampElapsedMs(elapsedMs);
    if (gDebugFPSCalc != 0) {
        updateDebug(elapsedMs);
        takeStatistics();
        return;
    }
    m_accumulator += elapsedMs;
    int64_t c = m_table[m_index];
    // The first frame is due at half its interval, so slight host jitter does not skip it; further
    // frames need a full one. At 60 fps, 10 ms from a fresh start yields a frame and leaves -6, a
    // debt the next updates repay.
    if (m_accumulator >= c / 2) {
        do {
            m_accumulator -= c;
            m_index = (m_index + 1) % m_tableLength;
            ++m_lastFrames;
            m_lastConsumed += static_cast<int>(c);
            c = m_table[m_index];
        } while (m_accumulator >= c);
    }
    takeStatistics();
}

int FpsCounting::update(int elapsedMs, int counted) {
    m_accumulator += static_cast<int>(clampElapsedMs(elapsedMs));
    if (counted != 0) ++m_count;
    if (m_accumulator < 1000) return 0;
    m_lastSecondCount = m_count;
    m_history[m_historyIndex] = m_lastSecondCount;
    m_historyIndex = (m_historyIndex + 1) % kHistorySize;
    ringMinMax(m_history, kHistorySize, &m_minCount, &m_maxCount);
    // Time beyond the second is dropped: a span that ends at 1016 ms restarts at 0.
    m_accumulator = 0;
    m_count = 0;
    return 1;
}

// Restarts the current span but keeps the history and the last results.
void FpsCounting::rewind() {
    m_accumulator = 0;
    m_count = 0;
}

}  // namespace qelc
