/*
 * Keeps a gauge between zero and a maximum, which judged units push up or down by a table rate
 * that depends on the difficulty and on the gauge's current height. Setup settles the limits and
 * calls BeginPass; each score pass then starts with BeginPass and feeds its results through
 * AddGlisk. ExecGlisk lets a separate displayed value trail behind the real one.
 */
#include "game/VeskGliskGauge.h"

#include <algorithm>
#include <cmath>

namespace {

// [difficulty][zone][index]; zone 0: gauge >= 70, 1: 50 to 70, 2: below 50;
// index = rank 0-4, 5 = one AC hold unit.
const float g_GliskRateList[6][3][6] = {
    {{0, -2, 0.5f, 1, 2, 0.1f}, {0, -1, 0.5f, 2, 3, 0.1f}, {0, -0.5f, 1, 3, 4, 0.1f}},
    {{0, -6, 0.3f, 0.7f, 1.5f, 0.1f}, {0, -2, 0.3f, 1, 2, 0.1f}, {0, -1, 0.5f, 2, 3, 0.1f}},
    {{0, -9, 0, 0.5f, 1, 0.1f}, {0, -3, 0, 1, 1.5f, 0.1f}, {0, -2, 0, 2, 3, 0.1f}},
    {{0, -2, 0.5f, 1, 2, 0.1f}, {0, -1, 0.5f, 2, 3, 0.1f}, {0, -0.5f, 1, 3, 4, 0.1f}},
    {{0, -6, 0.2f, 0.7f, 1, 0.1f}, {0, -3, 0.2f, 1, 1.5f, 0.1f}, {0, -1, 0.5f, 2, 3, 0.1f}},
    {{0, -15, 0.1f, 0.5f, 1, 0.1f}, {0, -10, 0.1f, 1, 1.5f, 0.1f}, {0, -5, 0.3f, 2, 3, 0.1f}},
};

const float kACStartBonus[3] = {30.0f, 20.0f, 10.0f};

}  // namespace

float VeskGliskGauge::Rate(int difficulty, int zone, int index) {
    if (difficulty < 0 || difficulty > 5 || zone < 0 || zone > 2 || index < 0 || index > 5) return 0.0f;
    return g_GliskRateList[difficulty][zone][index];
}

void VeskGliskGauge::Setup(const VeskGliskSetup& s) {
    m_difficulty = s.difficulty;
    m_maximum = s.hasMaximumSkill ? s.maximumSkill : s.baseMaximum;
    m_start = (s.hasStartSkill ? s.startSkill : s.baseStart) + s.startItem;
    if (s.difficulty >= 3 && s.difficulty <= 5) m_start += kACStartBonus[s.difficulty - 3];
    const int percent = s.hasBorderSkill ? s.borderSkillPercent : 100;
    // Integer arithmetic drops the fraction: a border of 70 at 95 percent is 66, not 66.5.
    m_border = static_cast<float>(s.baseBorder * percent / 100);
    m_gain = s.hasGainSkill ? s.gainSkill : s.baseGain;
    m_revivePercent = s.revivePercent;
    BeginPass();
    // Only Setup moves the displayed value at once. BeginPass leaves it alone, so recomputing the
    // gauge does not make the display jump.
    m_displayed = m_gauge;
}

void VeskGliskGauge::BeginPass() {
    m_gauge = m_start;
    m_reviveUsed = false;
}

// Units are applied one by one because each may move the gauge into another zone, with another
// rate for the next.
void VeskGliskGauge::AddGlisk(float unit, int index, int count) {
    for (int i = 0; i < count; ++i) {
        const float before = m_gauge;
        const bool reviveBefore = m_reviveUsed;
        const int zone = m_gauge < 50.0f ? 2 : m_gauge < 70.0f ? 1 : 0;
        float v = Rate(m_difficulty, zone, index) * unit;
        // The gain scales increases only; losses count in full. A rate of 4 with a gain of 150
        // adds 6.
        if (v > 0.0f) v = v * m_gain / 100.0f;
        m_gauge = std::min(std::max(m_gauge + v, 0.0f), m_maximum);
        // Hitting zero refills the gauge to a percentage of the maximum, once per pass.
        if (m_revivePercent >= 1 && m_gauge <= 0.0f && !m_reviveUsed) {
            m_gauge = static_cast<float>(m_revivePercent) * m_maximum / 100.0f;
            m_reviveUsed = true;
        }
        // Nothing moved: every further step would repeat this one.
        if (m_gauge == before && m_reviveUsed == reviveBefore) break;
    }
}

void VeskGliskGauge::ExecGlisk() {
    if (m_displayed == m_gauge) return;
    const float step = (m_gauge - m_displayed) / 15.0f;
    // Once the gap is 0.15 or less the value snaps to its goal, which an endless fifteenth of the
    // rest would not reach.
    if (std::fabs(step) > 0.01f)
        m_displayed += step;
    else
        m_displayed = m_gauge;
}
