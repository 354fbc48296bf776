/*
 * Extends the base touch lines with one driven by sound level, kept in m_micLine outside the
 * base's m_lines. The level getters show the values from the latest onFrameInitialize.
 */
#pragma once
// The game's touch-line set: the ten finger lines plus the microphone as a
// line with id 99, and the line queries of the play scene and the touch panel.
#include "qelc/QelcTouchLine.h"

class VeskTouchLine : public QelcTouchLine {
  public:
    static constexpr int kMicLineId = 99;
    static constexpr int kMicLinePosition = -1000;

    VeskTouchLine();
    ~VeskTouchLine() override = default;

    void onFrameInitialize() override;

    void micLineEnable(bool on) { m_micEnabled = on; }
    bool isMicLineEnabled() const { return m_micEnabled; }
    bool isMicStat(const LineStat* stat) const { return stat != nullptr && stat->id == kMicLineId; }

    int getActiveLineCount() const;
    LineStat* getActiveStat(int n);
    LineStat* getActiveStat(bool micOnly, int n);
    LineStat* getStatFromId(int id);
    LineStat* getStatFromId(bool micOnly, int id);
    // Declaring this overload would hide the base's one-argument invalidLine; the using
    // declaration below keeps it callable.
    void invalidLine(bool mic, int id);
    using QelcTouchLine::invalidLine;
    void onFrameInitializeOne(LineStat* stat);

    // Returns the line even when it is idle or disabled, unlike getStatFromId.
    LineStat* getMicLine() { return &m_micLine; }
    float getMicLevel() const { return m_micLevel; }
    float getMicRawLevel() const { return m_micRawLevel; }
    float getMicPressLevel() const { return m_micPressLevel; }
    float getMicThreshold() const { return m_micThreshold; }

  private:
    void stepMicLine();
    bool isOwnLine(const LineStat* stat) const;

    LineStat m_micLine;
    float m_micRawLevel = 0.0f;
    float m_micLevel = 0.0f;
    // The threshold captured at the press, set back to 0 on release.
    float m_micPressLevel = 0.0f;
    float m_micThreshold = 0.0f;
    // stepMicLine ignores this flag, so the line's status stays current while lookups hide it.
    bool m_micEnabled = true;
};

extern VeskTouchLine* gpTouchLine;
