#pragma once
// The avatar's tint from the style keys and its turn along the route. Pure.
//
// Threads: free functions on plain data.
#include <vector>

#include "engine/framework/QelMath.h"
#include "game/VeskChartData.h"

namespace VeskAvatarPose {

constexpr int kBillboard = 0x01;
constexpr int kFaceRoute = 0x02;
constexpr int kFlipEffect = 0x04;
constexpr int kReverse = 0x08;
constexpr int kPitchUp = 0x20;
constexpr int kAlphaTest = 0x40;

// The route colour of the style key in effect at t, blended towards the next
// key's when the key asks for it; white without a key.
color4f tint(const std::vector<VeskStyleKeyData>& keys, float t);
// The rotation that turns the model along the route from q to r (flag 0x02),
// the other way round under flag 0x08; identity without flag 0x02.
matrix44 routeTurn(int flags, const vector3& q, const vector3& r);

}  // namespace VeskAvatarPose
