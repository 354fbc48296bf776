#pragma once
// The geometry of the stage route view: the ten segment shapes over the
// ten-row direction table, the straight steps of the list, the track point at
// a fractional index, and the colour pieces of the painters that are pure
// functions (the noise ring of the start node, the rating icon sprites).
//
// Threads: any; no state.
#include <cstdint>

#include "engine/framework/QelMath.h"

struct RouteSaveParam;

constexpr int kRoutePointsPerStage = 32;
constexpr int kRouteShapeCount = 10;

// Row d of the direction table (y always 0); a row outside 0-9 reads as row 0.
vector3 MenuRouteDirection(int direction);

// Offset from the segment's base of point j (1..32) of a segment of shape s
// towards direction row d; shapes and rows outside 0-9 read as 0.
vector3 MenuRouteSegmentOffset(int shape, int direction, int j);

// The number of points the view keeps: 32 per node of the larger of the
// stage table and the route with its pending entry, plus the origin; at least 33.
int MenuRoutePointCount(int stageCount, int routeCount);

// Fills points[0 .. count-1] (count from MenuRoutePointCount): the route
// geometry of the entries, or the straight list steps when list is true.
// Entries at or past entryCount (the route's array size) read as shape and row 0.
void MenuBuildRoutePoints(const RouteSaveParam* entries, int entryCount, bool list, vector3* points,
                          int count);

// The track point at fractional index f, clamped into [0, count-1].
vector3 MenuRouteTrackPoint(const vector3* points, int count, float f);

// The 33 colours (r, g, b, each 0-255) of the start node's noise ring for a
// pulse counter, tinted by (tr, tg, tb).
void MenuRouteNoiseRing(int pulse, int tr, int tg, int tb, uint8_t out[33][3]);

// The sprites of a rating mark in UV list 0: the main sprite (-1 for the '-'
// glyph of rating 6) and the badge beside it (-1 for none).
struct MenuRatingSprites {
    int main = -1;
    int badge = -1;
};
MenuRatingSprites MenuRatingIconSprites(int rating);
