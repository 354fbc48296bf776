#pragma once
// The logical view: picks the logical screen size from the screen's shape,
// fits it onto the physical screen and owns the touch panel.
#include "engine/framework/QelTouchPanel.h"

// Aspect class: 0 (320 x 480), 1 (320 x 568) or 2 (375 x 734); set when a
// view is made.
bool IsAspect3_2();
bool IsAspect16_9();
bool IsAspectIPX();
float SwitchAspectValue(float a, float b, float c);
bool IsRetina();
bool IsIPad();
int GetAspectClass();
// Class from a screen size in pixels (0 for a screen without width).
int CalcAspectClass(int width, int height);
bool CalcRetina(int width, int height);

class QelView {
  public:
    QelView();
    virtual ~QelView() = default;

    // Reads the screen size from the device layer and sets the aspect class,
    // the retina flag and the logical size.
    void initWithCoder();
    // Virtual so that the graphics facade, in an area below this one, reaches
    // them through the view it is given.
    virtual void SetCenterViewPort();
    virtual void SetFixViewPort();

    int GetDrawScreenWidth() const { return m_drawWidth; }
    int GetDrawScreenHeight() const { return m_drawHeight; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    float GetScaleX() const { return m_scale[0]; }
    float GetScaleY() const { return m_scale[1]; }
    QelTouchPanel& GetTouchPanel() { return m_touchPanel; }

  private:
    int m_drawWidth = 320;
    int m_drawHeight = 480;
    int m_width = 320;
    int m_height = 480;
    float m_scale[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    QelTouchPanel m_touchPanel;
};
