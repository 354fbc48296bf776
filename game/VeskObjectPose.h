#pragma once
// The pure half of the play scene's 3D background objects: an object's own
// transform and colour at a time from its base values and key tracks, its
// visibility with the fades before a visibility key, the fade-out after the
// fog end time, the composition with a parent (one level: a parent's own
// transform and colour, whether or not the parent itself is shown) and the
// colouring on the beat. Nothing here touches GL.
//
// Threads: free functions on plain data.
#include "engine/framework/QelMath.h"
#include "game/VeskChartData.h"

namespace VeskObjectPose {

// Visibility fades over this long before a key that shows or hides an object.
constexpr float kFadeMs = 250.0f;
// Objects fade out over this long after the fog end time.
constexpr float kFinaleFadeMs = 100.0f;

// The object's own transform at t (ms): base translation, position key, base
// rotation, rotation key, base scale, scale key, each multiplied on the right.
// An all-zero base rotation or scale adds nothing.
matrix44 localMatrix(const VeskObject3DData& object, float t);
// The object's own colour at t: the colour key in effect (blended towards the
// next), else the base colour.
color4f colour(const VeskObject3DData& object, float t);
// 0 to 1; below 0 when the object is hidden at t.
float visibility(const VeskObject3DData& object, float t);
// 1 up to the fog end time (seconds), then down to 0 over kFinaleFadeMs.
float finaleFade(float t, float fogEndSeconds);

struct Pose {
    matrix44 matrix;  // parent x own
    color4f colour;   // parent x own, alpha with the fades applied
};
// The object as drawn at t with the finale fade c: false when it is hidden,
// fully transparent, or its transform or colour is not finite.
bool pose(const VeskObject3DData& object, float t, float c, Pose& out);
// The colour on the beat: saturation x (0.5 + 0.5 pulse) and brightness x
// (0.6 + 0.4 pulse) through HSB, alpha kept.
color4f beatColour(const color4f& c, float pulse);

}  // namespace VeskObjectPose
