#pragma once
// The per-frame one-finger snapshot of the touch lines and the hit rectangles
// that the screens register anew every frame.

class QelTouchPanel {
  public:
    static constexpr int kPointCount = 6;
    static constexpr int kRectCount = 32;

    struct Point {
        float x = 0.0f;
        float y = 0.0f;
    };
    struct TouchRect {
        int id = 0;
        int x = 0;
        int y = 0;
        int w = 0;
        int h = 0;
    };

    void Initialize();
    // Forgets the snapshot and invalidates every touch line, so that a finger
    // still down is not taken again.
    void Clear();
    void Update();

    void StartTouchRectCheck() { m_rectCount = 0; }
    void SetTouchRect(int x, int y, int w, int h, int id);
    // Rewrites registered rectangle `index` (nothing outside the registered ones).
    void ReplaceTouchRect(int index, int x, int y, int w, int h, int id);
    // Id of the last-registered rectangle holding point i (edges included), or -1.
    int GetHitTouchRectID(int i) const;
    // Point i in logical units; (0, 0) for an index outside the points.
    Point GetPosition(int i) const;
    void lcd2pos(int* x, int* y, bool scaleOnly) const;

    void SetScale(float x, float y);
    void SetOffset(float x, float y);
    float GetScaleX() const { return m_scaleX; }
    float GetScaleY() const { return m_scaleY; }
    float GetOffsetX() const { return m_offsetX; }
    float GetOffsetY() const { return m_offsetY; }

    int GetTouchCount() const { return m_count; }
    bool IsTrigger() const { return m_trigger != 0; }
    bool IsPress() const { return m_press != 0; }
    int GetHoldFrames() const { return m_holdFrames; }
    bool IsRelease() const { return m_release != 0; }
    int GetCurrentLineId() const { return m_currentLineId; }
    int GetTouchRectCount() const { return m_rectCount; }
    // Registered rectangle `index`, or null outside the registered ones.
    const TouchRect* GetTouchRect(int index) const {
        return index >= 0 && index < m_rectCount ? &m_rects[index] : nullptr;
    }
    // Point i in screen pixels.
    Point GetScreenPosition(int i) const;

  private:
    int m_count = 0;
    unsigned char m_trigger = 0;
    unsigned char m_press = 0;
    int m_holdFrames = 0;
    unsigned char m_release = 0;
    Point m_points[kPointCount];
    int m_rawCount = 0;
    unsigned char m_rawTrigger = 0;
    unsigned char m_rawDown = 0;
    Point m_rawPoints[kPointCount];
    int m_rectCount = 0;
    TouchRect m_rects[kRectCount];
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;
    float m_offsetX = 0.0f;
    float m_offsetY = 0.0f;
    int m_currentLineId = -1;
};
