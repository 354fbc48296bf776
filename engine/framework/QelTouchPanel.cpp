/*
 * Turns the state of one touch line into per-frame trigger, press, release and hold values, and
 * tests its point against registered rectangles. Update has to run once per frame, because release
 * and the hold count come from comparing with the previous call. Points are stored in screen
 * pixels and converted on reading, so a new scale or offset takes effect at once, also for hit
 * tests.
 */
#include "engine/framework/QelTouchPanel.h"

#include "engine/framework/VeskTouchLine.h"
#include "qelc/QelcNumeric.h"

namespace {

// Screen to logical units; whole numbers when the scale enlarges.
float toLogical(float v, float offset, float scale) {
    // With offset 40 and scale 2, a v of 145 gives 52.5, which becomes 52; at scale 1 or below the
    // fraction stays.
    if (scale == 0.0f) return v - offset;
    float r = (v - offset) / scale;
    if (scale > 1.0f) r = static_cast<float>(qelc_truncToInt(r));
    return r;
}

}  // namespace

void QelTouchPanel::Initialize() {
    m_scaleX = 1.0f;
    m_scaleY = 1.0f;
    m_offsetX = 0.0f;
    m_offsetY = 0.0f;
    Clear();
}

void QelTouchPanel::Clear() {
    // Clearing the press flag here as well means that the next Update reports no release for the
    // forgotten touch.
    m_currentLineId = -1;
    m_count = 0;
    m_trigger = 0;
    m_press = 0;
    m_holdFrames = 0;
    m_release = 0;
    m_rawCount = 0;
    m_rawTrigger = 0;
    m_rawDown = 0;
    if (gpTouchLine != nullptr) gpTouchLine->invalidLineAll();
}

void QelTouchPanel::Update() {
    const int previousId = m_currentLineId;
    m_currentLineId = -1;
    m_rawCount = 0;

    QelcTouchLine::LineStat* line = nullptr;
    if (gpTouchLine != nullptr) {
        line = gpTouchLine->getActiveStat(0);
        // A line that isMicStat claims is passed over for the next active one.
        if (gpTouchLine->isMicStat(line)) line = gpTouchLine->getActiveStat(1);
    }

    m_rawTrigger = 0;
    m_rawDown = 0;
    if (line != nullptr) {
        const int s = line->status;
        if (s == QelcTouchLine::kHolding || s == QelcTouchLine::kSliding) {
            m_rawDown = 1;
        } else if (s == QelcTouchLine::kPressed) {
            m_rawTrigger = 1;
            m_rawDown = 1;
        }
        // Without a line the raw point keeps its last value, so the position can still be read on
        // the release frame. Only point 0 is ever written.
        m_rawPoints[0].x = static_cast<float>(line->currentX);
        m_rawPoints[0].y = static_cast<float>(line->currentY);
        if (s != QelcTouchLine::kIdle) {
            m_rawCount = 1;
            m_currentLineId = line->id;
        }
    }

    m_count = m_rawCount;
    for (int i = 0; i < kPointCount; ++i) m_points[i] = m_rawPoints[i];
    // A switch to another line restarts the count even if press never dropped; the increment below
    // then makes its first frame 1.
    if (m_currentLineId != previousId) m_holdFrames = 0;

    m_trigger = 0;
    const unsigned char wasPressed = m_press;
    m_release = 0;
    if (m_rawDown) {
        m_press = 1;
        m_trigger = m_rawTrigger;
        ++m_holdFrames;
    } else {
        // Release lasts one frame, since press is cleared right after it is copied.
        m_release = wasPressed;
        m_press = 0;
        m_holdFrames = 0;
    }
    m_rawTrigger = 0;
}

void QelTouchPanel::SetTouchRect(int x, int y, int w, int h, int id) {
    // Once all 32 places are taken, further rectangles are dropped until StartTouchRectCheck
    // resets the count.
    if (m_rectCount >= kRectCount) return;
    TouchRect& r = m_rects[m_rectCount++];
    r.id = id;
    r.x = x;
    r.y = y;
    r.w = w;
    r.h = h;
}

void QelTouchPanel::ReplaceTouchRect(int index, int x, int y, int w, int h, int id) {
    if (index < 0 || index >= m_rectCount) return;
    m_rects[index] = TouchRect{id, x, y, w, h};
}

int QelTouchPanel::GetHitTouchRectID(int i) const {
    if (i < 0 || i >= kPointCount) return -1;
    const Point p = GetPosition(i);
    // Runs backwards so that a rectangle registered later, usually drawn on top, wins where two
    // overlap.
    for (int k = m_rectCount - 1; k >= 0; --k) {
        const TouchRect& r = m_rects[k];
        if (r.x <= p.x && p.x <= r.x + r.w && r.y <= p.y && p.y <= r.y + r.h) return r.id;
    }
    return -1;
}

QelTouchPanel::Point QelTouchPanel::GetPosition(int i) const {
    Point p;
    if (i < 0 || i >= kPointCount) return p;
    p.x = toLogical(m_points[i].x, m_offsetX, m_scaleX);
    p.y = toLogical(m_points[i].y, m_offsetY, m_scaleY);
    return p;
}

QelTouchPanel::Point QelTouchPanel::GetScreenPosition(int i) const {
    if (i < 0 || i >= kPointCount) return Point();
    return m_points[i];
}

// Converts in place, and either pointer may be null. scaleOnly suits distances, which have no
// origin: with offset 40 and scale 2, 145 becomes 52 as a position but 72 as a distance. Unlike
// GetPosition, the result is whole at every scale.
void QelTouchPanel::lcd2pos(int* x, int* y, bool scaleOnly) const {
    const float ox = scaleOnly ? 0.0f : m_offsetX;
    const float oy = scaleOnly ? 0.0f : m_offsetY;
    if (x != nullptr) {
        const float sx = m_scaleX != 0.0f ? m_scaleX : 1.0f;
        *x = qelc_truncToInt((static_cast<float>(*x) - ox) / sx);
    }
    if (y != nullptr) {
        const float sy = m_scaleY != 0.0f ? m_scaleY : 1.0f;
        *y = qelc_truncToInt((static_cast<float>(*y) - oy) / sy);
    }
}

// Each axis is judged alone; a value that is not above zero keeps the scale that axis had.
void QelTouchPanel::SetScale(float x, float y) {
    // A zero scale (a view with no screen yet) would divide by zero later.
    if (x > 0.0f) m_scaleX = x;
    if (y > 0.0f) m_scaleY = y;
}

void QelTouchPanel::SetOffset(float x, float y) {
    m_offsetX = x;
    m_offsetY = y;
}
