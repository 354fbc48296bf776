#pragma once
// Turns the host's elapsed milliseconds into due 60 Hz logic frames, with
// whole-millisecond intervals that add up to one second per cycle.
#include <cstdint>

extern int gDebugFPSCalc;

namespace qelc {

// A host stall longer than this counts as this long: the frame loop of one
// update stays short and the millisecond and frame counters cannot overflow.
constexpr long kMaxElapsedMs = 3600000;

// Elapsed host time as the pacers take it: 0..kMaxElapsedMs.
long clampElapsedMs(long elapsedMs);

class FpsCalc {
  public:
    static constexpr int kHistorySize = 10;

    FpsCalc();
    ~FpsCalc();
    FpsCalc(const FpsCalc&) = delete;
    FpsCalc& operator=(const FpsCalc&) = delete;

    // Rebuilds the frame table for fps (1..1000) and resets all counters.
    void setFps(int fps);
    void update(long elapsedMs);

    bool createFrameTable(int fps);
    void deleteFrameTable();
    static int calcGCD(int a, int b);
    void rewind();

    int getFps() const { return m_fps; }
    int getFramesDue() const { return m_lastFrames; }
    int getConsumedMs() const { return m_lastConsumed; }
    int64_t getAccumulator() const { return m_accumulator; }
    int getTableLength() const { return m_tableLength; }
    int64_t getTableEntry(int i) const;
    int getLastSecondCount() const { return m_lastSecondCount; }
    int getMinCount() const { return m_minCount; }
    int getMaxCount() const { return m_maxCount; }
    int getUpdateCountInSpan() const { return m_spanUpdates; }

  private:
    void takeStatistics();
    void updateDebug(long elapsedMs);

    int m_fps = 0;
    int64_t m_accumulator = 0;
    int64_t* m_table = nullptr;
    int m_tableLength = 0;
    int m_index = 0;
    int m_lastConsumed = 0;
    int m_lastFrames = 0;
    int m_spanMs = 0;
    int m_spanUpdates = 0;
    int m_lastSecondCount = 0;
    int m_minCount = 0;
    int m_maxCount = 0;
    int m_history[kHistorySize] = {};
    int m_historyIndex = 0;
    float m_debugAverage = 17.5f;
    float m_debugSmoothed = 17.5f;
    float m_debugFactor = 0.75f;
    float m_debugWindow = 10.0f;
    float m_debugBudget = 0.0f;
};

// Frames per second counted over one-second spans, for diagnostics.
class FpsCounting {
  public:
    static constexpr int kHistorySize = 10;

    // Returns 1 when a one-second statistics point was taken.
    int update(int elapsedMs, int counted);
    void rewind();

    int getLastSecondCount() const { return m_lastSecondCount; }
    int getMinCount() const { return m_minCount; }
    int getMaxCount() const { return m_maxCount; }

  private:
    int m_accumulator = 0;
    int m_count = 0;
    int m_lastSecondCount = 0;
    int m_minCount = 0;
    int m_maxCount = 0;
    int m_historyIndex = 0;
    int m_history[kHistorySize] = {};
};

}  // namespace qelc
