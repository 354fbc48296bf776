#pragma once
// The geometry of the effects the play loop starts: the hold effects of a held
// long mark, the sparks of a flicked mark and the particles along the route.
// Kept apart from the effect starts so directions and choices can be checked
// as values; random inputs are passed in already drawn.
//
// Threads: any (no state).
#include <vector>

#include "engine/framework/QelMath.h"
#include "game/VeskChartData.h"
#include "game/VeskDrawRules.h"

struct MarkInfo;

namespace VeskPlayEffects {

// 0xRRGGBBAA as a colour.
color4f colourOf(unsigned rgba, float alphaScale = 1.0f);

// The interval i of the mark's route split around t (points i and i + 1), or -1
// when the split has fewer than two points.
int splitInterval(const VeskMarkData& mark, float t);
// The unit direction from split point i to i + 1 (zero for coincident points).
vector3 splitDirection(const VeskMarkData& mark, int i);

// Whether a mark starts hold effects at judge time t: a held, unjudged long mark
// (not ad-lib, not MerryGoRound) with both effect display indices set.
bool holdEffectActive(const MarkInfo& info, int t);
// Where the hold-effect scan starts: from the first mark near t, back over
// ad-lib marks and marks whose extended extra end lies before t (not below 0).
int holdScanStart(const std::vector<MarkInfo>& infos, int firstNear, int t);

// Hold and DualHold: 4 x the unit vector from split point i + 1 back to i.
vector3 holdDirection(const vector3& routeDirection);
// Scratch: (4, 0, 0) turned to the route direction and about it by i x 45 degrees,
// less 4 x the route direction.
vector3 scratchDirection(const vector3& routeDirection, int i);
// Beat: the offset (side x (r500 + 200) / 1000, 0, (r800 - 400) / 1000) turned to
// the route direction; side is +1 or -1.
vector3 beatOffset(const vector3& routeDirection, float side, int r500, int r800);
// Beat: the offset less the route direction, normalised.
vector3 beatDirection(const vector3& offset, const vector3& routeDirection);

// Whether a Flick sparks at this judge frame: ranked 2 or better, on screen, within
// half a beat after its judge time, with both effect display indices set.
bool flickSparkActive(const MarkInfo& info, int judgeFrame, int displayTime, float beat);
// The spark's offset on screen: along the mark's screen angle by 128 units as the
// quarter beat after the judge time passes.
vector3 flickSparkOffset(float screenAngleDeg, int t, int judgeTime, float beat);
// The approach glide of a mark, beat the beat length at the time drawn.
VeskDrawRules::GlideInput markGlide(const VeskMarkData& mark, float beat, float frameMs);
// The spark's place: the mark's route position plus its direction x (1 - G), G the
// plain approach glide at its judge time.
vector3 flickSparkPosition(const VeskMarkData& mark, int judgeTime, float beat, float frameMs);

// A route particle's direction: before and now are the route positions one frame
// apart; r100 in [0, 100), turnDeg the turn about the route, speed its length.
vector3 routeParticleDirection(const vector3& before, const vector3& now, int r100, float turnDeg,
                               float speed);

}  // namespace VeskPlayEffects
