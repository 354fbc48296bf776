#pragma once
// The glisk gauge: moved by every judged mark, it decides whether a play clears
// the stage. Recomputed from the start value on every score pass.
//
// Threads: the rendering thread (the play frame).

// What the gauge is set up from: the avatar's four base values, the skills that
// replace them, the items and the difficulty (0-2 normal, 3-5 AC).
struct VeskGliskSetup {
    int difficulty = 0;
    float baseMaximum = 100.0f;
    float baseStart = 0.0f;
    int baseBorder = 70;
    float baseGain = 100.0f;
    // A skill in use replaces its base value (skill 1 start, 2 maximum, 3 border
    // percentage, 4 gain).
    bool hasStartSkill = false;
    float startSkill = 0.0f;
    bool hasMaximumSkill = false;
    float maximumSkill = 0.0f;
    bool hasBorderSkill = false;
    int borderSkillPercent = 100;
    bool hasGainSkill = false;
    float gainSkill = 0.0f;
    float startItem = 0.0f;  // item type 6
    int revivePercent = 0;   // item type 2
};

class VeskGliskGauge {
  public:
    // Index of one AC hold unit in the rate table.
    static constexpr int kHoldUnit = 5;

    void Setup(const VeskGliskSetup& setup);
    // Start of a score pass: the start value, the revive available again.
    void BeginPass();
    void AddGlisk(float unit, int index, int count);
    // One frame of the displayed gauge's easing.
    void ExecGlisk();
    bool IsCleared() const { return m_border <= m_gauge; }
    // The table value for a difficulty, zone and index (0 outside the table).
    static float Rate(int difficulty, int zone, int index);

    int m_difficulty = 0;
    float m_maximum = 100.0f;
    float m_start = 0.0f;
    float m_border = 70.0f;
    float m_gain = 100.0f;
    int m_revivePercent = 0;
    bool m_reviveUsed = false;
    float m_gauge = 0.0f;
    float m_displayed = 0.0f;
};
