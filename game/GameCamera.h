#pragma once
// The play camera's projection and view tests: the perspective view, the
// orthographic view of the same extent at the target's distance and their
// blend by the camera's perspective factor, the in-view tests of points and
// boxes, and world points projected to logical screen coordinates.
//
// Pure functions of the camera, the matrices and the logical view; the play
// scene passes its own view shape.
//
// Threads: any (no state).
#include "engine/framework/QelMath.h"

// The logical view the projection is made for.
struct GameViewShape {
    float fovDegrees = 60.0f;  // vertical
    int width = 320;
    int height = 480;

    float aspect() const { return static_cast<float>(width) / static_cast<float>(height); }
    // 60, 68.5 or 75 degrees by aspect class 0, 1, 2 (320x480, 320x568, 375x734).
    static GameViewShape ForAspectClass(int aspectClass, int width, int height);
};

namespace GameCamera {

constexpr float kNear = 1.0f;
constexpr float kFar = 1000.0f;

matrix44 CalcGamePerspectiveMatrix(const GameViewShape& view);
matrix44 CalcGameOrthoMatrix(const GameViewShape& view, const camera3D& camera);
// Perspective at factor >= 1, orthographic at <= 0, else O + (P - O) x f^3.
matrix44 CalcGameProjectionMatrix(const GameViewShape& view, const camera3D& camera);

// matrix x (point, 1), x, y and z divided by |w| into out (may be null); in view
// when 1 <= w <= 1000 and |x|, |y| <= limit.
bool IsPointView(const vector3& point, const matrix44& matrix, float limit, vector3* out);
// As above with projection x view; x, y and z divided by w itself.
bool IsPointView(const vector3& point, const matrix44& projection, const matrix44& view, float limit,
                 vector3* out);
// The axis-aligned box spanned by two opposite corners under a combined matrix.
bool Is3DObjView(const vector3& a, const vector3& b, const matrix44& matrix);
// The extents part of that test: the smallest and largest projected x, y and z
// of a shape whose corners all missed the screen.
bool ExtentsInView(const vector3& lo, const vector3& hi);

// World to logical screen (x, y growing upwards, depth), dividing by |w|.
vector3 UnProject(const GameViewShape& view, const vector3& point, const matrix44& projection,
                  const matrix44& view_);
// The screen angle in degrees (0 right, 90 up) of the direction from a projected
// point a to b; 90 when the direction has no length or is not finite (a point at
// the eye plane), so a flick there still matches an upward stroke.
float ScreenAngleDeg(const vector3& a, const vector3& b);

}  // namespace GameCamera
