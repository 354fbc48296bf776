/*
 * Projects the mark and the tip of its direction with one camera, so only their offset on screen
 * sets the angle.
 */
#include "game/VeskScreenDirection.h"

float VeskScreenFlickAngle(const VeskGameData& chart, const VeskMarkData& m, const GameViewShape& view) {
    // With no camera keys there is nothing to project with, and the answer is straight up.
    if (chart.m_cameraKeys.empty()) return 90.0f;
    const camera3D cam = chart.GetCameraData(static_cast<float>(m.time), true);
    matrix44 lookAt;
    lookAt.LookAt(cam);
    const matrix44 proj = GameCamera::CalcGameProjectionMatrix(view, cam);
    const vector3 tip(m.routePosition.x + m.direction.x, m.routePosition.y + m.direction.y,
                      m.routePosition.z + m.direction.z);
    return GameCamera::ScreenAngleDeg(GameCamera::UnProject(view, m.routePosition, proj, lookAt),
                                      GameCamera::UnProject(view, tip, proj, lookAt));
}
