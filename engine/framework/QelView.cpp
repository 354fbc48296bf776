/*
 * Chooses a logical screen size from the shape of the physical screen and maps it to a viewport.
 * The aspect class and retina flag are file-wide, so the free functions give their starting values
 * until a view is built, and the latest initWithCoder decides for everyone.
 */
#include "engine/framework/QelView.h"

#include "qelc/QelcDevice.h"

namespace {

int g_aspectClass = 0;
bool g_retina = false;

struct LogicalSize {
    int width;
    int height;
};
// Indexed by aspect class, so the order must match what CalcAspectClass returns.
const LogicalSize kLogicalSizes[3] = {{320, 480}, {320, 568}, {375, 734}};

}  // namespace

int CalcAspectClass(int width, int height) {
    if (width <= 0) return 0;
    const float r = static_cast<float>(height) / static_cast<float>(width);
    // The limits belong to the upper class: 568 / 320 is exactly 1.775 and gives class 1. A 768 x
    // 1024 screen has ratio 1.33 and gives 0.
    if (r < 1.775f) return 0;
    if (r < 1.9573333f) return 1;
    return 2;
}

bool CalcRetina(int width, int height) {
    // Whole-number division, so this needs at least 1280 x 1920; a width of 1080 gives 3 and
    // fails.
    return width / 320 >= 4 && height / 480 >= 4;
}

bool IsAspect3_2() {
    return g_aspectClass == 0;
}
bool IsAspect16_9() {
    return g_aspectClass == 1;
}
bool IsAspectIPX() {
    return g_aspectClass == 2;
}
int GetAspectClass() {
    return g_aspectClass;
}

float SwitchAspectValue(float a, float b, float c) {
    if (g_aspectClass == 1) return b;
    if (g_aspectClass == 2) return c;
    return a;
}

bool IsRetina() {
    return g_retina;
}
bool IsIPad() {
    return false;
}

QelView::QelView() {
    initWithCoder();
}

void QelView::initWithCoder() {
    m_touchPanel.Initialize();
    for (float& s : m_scale) s = 1.0f;
    const int sw = qelc::QelcDevice::getScreenWidth();
    const int sh = qelc::QelcDevice::getScreenHeight();
    g_retina = CalcRetina(sw, sh);
    g_aspectClass = CalcAspectClass(sw, sh);
    m_drawWidth = kLogicalSizes[g_aspectClass].width;
    m_drawHeight = kLogicalSizes[g_aspectClass].height;
    m_width = m_drawWidth;
    m_height = m_drawHeight;
}

void QelView::SetCenterViewPort() {
    const RECT_ r = qelc::QelcDevice::calcViewport(m_drawWidth, m_drawHeight, 31);
    qelc::QelcDevice::GL::setViewport(&r);
    // The touch panel gets the same rectangle as GL, so touches land where things are drawn. A
    // viewport 640 wide over a logical 320 gives scale 2.
    m_touchPanel.SetOffset(static_cast<float>(r.left), static_cast<float>(r.top));
    m_touchPanel.SetScale(static_cast<float>(r.right - r.left) / static_cast<float>(m_drawWidth),
                          static_cast<float>(r.bottom - r.top) / static_cast<float>(m_drawHeight));
}

void QelView::SetFixViewPort() {
    SetCenterViewPort();
}
