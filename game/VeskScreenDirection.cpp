#include "game/VeskScreenDirection.h"

#include <cmath>

namespace {

constexpr float kPi = 3.14159265f;

void project(const matrix44& view, const matrix44& proj, const vector3& p, float& x, float& y) {
    const float v[4] = {p.x, p.y, p.z, 1.0f};
    float e[4];
    float c[4];
    for (int r = 0; r < 4; ++r)
        e[r] = view.m[r] * v[0] + view.m[4 + r] * v[1] + view.m[8 + r] * v[2] + view.m[12 + r] * v[3];
    for (int r = 0; r < 4; ++r)
        c[r] = proj.m[r] * e[0] + proj.m[4 + r] * e[1] + proj.m[8 + r] * e[2] + proj.m[12 + r] * e[3];
    const float w = std::fabs(c[3]) > 1e-6f ? c[3] : 1.0f;
    x = c[0] / w;
    y = c[1] / w;
}

}  // namespace

float VeskScreenFlickAngle(const VeskGameData& chart, const VeskMarkData& m) {
    if (chart.m_cameraKeys.empty()) return 90.0f;
    const camera3D cam = chart.GetCameraData(static_cast<float>(m.time), true);
    matrix44 view;
    view.LookAt(cam);
    // The play view's projection, until the game camera brings its own.
    matrix44 proj;
    proj.Perspective(45.0f, 320.0f / 480.0f, 0.1f, 1000.0f);
    float x0, y0, x1, y1;
    project(view, proj, m.routePosition, x0, y0);
    const vector3 tip(m.routePosition.x + m.direction.x, m.routePosition.y + m.direction.y,
                      m.routePosition.z + m.direction.z);
    project(view, proj, tip, x1, y1);
    if (!std::isfinite(x0) || !std::isfinite(x1) || (x1 == x0 && y1 == y0)) return 90.0f;
    const float heading = std::atan2(x1 - x0, y1 - y0) * 180.0f / kPi;
    return 90.0f - heading;
}
