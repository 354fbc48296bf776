/*
 * Turns the saved route into a chain of 3D points and supplies the colours and sprite numbers that
 * go with it. A segment's last point is the base of the next, so moving one node moves everything
 * behind it. The segment shapes are offsets from that base, and the track lookup blends between
 * neighbouring points of the finished chain.
 */
#include "menu/MenuRouteGeometry.h"

#include <algorithm>
#include <cmath>

#include "app/VeskSaveData.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// Each row is an x and z step. Rows 0 and 5 are both zero, so a straight segment with either drops
// vertically.
const float kDirections[kRouteShapeCount][2] = {
    {0, 0}, {-1, 1}, {0, 1}, {1, 1}, {-1, 0}, {0, 0}, {1, 0}, {-1, -1}, {0, -1}, {1, -1},
};

int clampByte(int v) {
    return std::min(255, std::max(0, v));
}

// Shapes 2 and 6: a vertical loop in the middle half.
vector3 loopOffset(float gx, float gz, int j, float sign) {
    const float t = static_cast<float>(j) / kRoutePointsPerStage;
    // The first quarter runs straight to (gx/4, -128, gz/4), where the loop starts and also ends.
    if (j < kRoutePointsPerStage / 4) return vector3(gx * t, -512.0f * t, gz * t);
    // Taking 0.5 off t resumes the straight line at the loop's start point. At j = 32 the offset
    // is (gx/2, -256, gz/2), half of what the other shapes cover.
    if (j >= 3 * kRoutePointsPerStage / 4)
        return vector3(gx * (t - 0.5f), -512.0f * (t - 0.5f), gz * (t - 0.5f));
    // The angle runs from 0 at j = 8 towards 2 pi at j = 24, one full turn. At j = 16 it is pi,
    // and x lies 128 units to the side chosen by sign.
    const float a = 4.0f * kPi * t - kPi;
    return vector3(gx / 4 + sign * 64.0f * (std::cos(a) - 1.0f), -128.0f - 64.0f * std::sin(a), gz / 4);
}

}  // namespace

vector3 MenuRouteDirection(int direction) {
    if (direction < 0 || direction >= kRouteShapeCount) direction = 0;
    return vector3(kDirections[direction][0], 0.0f, kDirections[direction][1]);
}

vector3 MenuRouteSegmentOffset(int shape, int direction, int j) {
    if (shape < 0 || shape >= kRouteShapeCount) shape = 0;
    const vector3 d = MenuRouteDirection(direction);
    const float gx = 256.0f * d.x;
    const float gz = 256.0f * d.z;
    const float t = static_cast<float>(j) / kRoutePointsPerStage;
    // Smoothstep: 0 at the base, 1 at the end and flat at both, so the sideways motion starts and
    // stops gently.
    const float e = 3.0f * t * t - 2.0f * t * t * t;
    // The bends are built on 1 - c, which is 0 at both ends, so they change the path but not the
    // end point (gx, -512, gz). At j = 16 it is 2, which shifts shape 5 by 128 units.
    const float c = std::cos(2.0f * kPi * t);
    const float w = std::sin(2.0f * kPi * t);
    const float y = -512.0f * t;
    switch (shape) {
        case 1:
            return vector3(gx * e, y, gz * e);
        case 2:
            return loopOffset(gx, gz, j, 1.0f);
        case 3:
            return vector3(gx * e + 64.0f * w * (1 - c), y, gz * e);
        case 4:
            return vector3(gx * e - 64.0f * (1 - c) * (1 - c), y, gz * e + 64.0f * w * (1 - c));
        case 5:
            return vector3(gx * e - 64.0f * (1 - c), y, gz * e);
        case 6:
            return loopOffset(gx, gz, j, -1.0f);
        case 7:
            return vector3(gx * e - 64.0f * w * (1 - c), y, gz * e);
        case 8:
            return vector3(gx * e + 64.0f * (1 - c) * (1 - c), y, gz * e + 64.0f * w * (1 - c));
        case 9:
            return vector3(gx * e + 64.0f * (1 - c), y, gz * e);
        default:
            return vector3(gx * t, y, gz * t);
    }
}

int MenuRoutePointCount(int stageCount, int routeCount) {
    // The extra route node leaves room for a pending entry. With 2 stages and 2 route entries
    // there are 3 nodes and 97 points.
    const int nodes = std::max({stageCount, routeCount + 1, 1});
    return kRoutePointsPerStage * std::min(nodes, kStageMax + 1) + 1;
}

void MenuBuildRoutePoints(const RouteSaveParam* entries, int entryCount, bool list, vector3* points,
                          int count) {
    if (points == nullptr || count < 1) return;
    points[0] = vector3();
    const int nodes = (count - 1) / kRoutePointsPerStage;
    for (int k = 1; k <= nodes; ++k) {
        // Entry k shapes the segment that leads from node k - 1 to node k, so the shape and
        // direction of entry 0 are not used.
        const int shape = entries != nullptr && k < entryCount ? entries[k].m_shape : 0;
        const int dir = entries != nullptr && k < entryCount ? entries[k].m_direction : 0;
        // Node k is point 32 * k, and the segments must be built in rising order because this base
        // was written by the one before.
        const vector3 base = points[kRoutePointsPerStage * (k - 1)];
        for (int j = 1; j <= kRoutePointsPerStage; ++j) {
            vector3 p = base;
            if (list) {
                const float s = 50.0f * j / kRoutePointsPerStage;
                p += vector3(0.0f, -s, s);
            } else {
                p += MenuRouteSegmentOffset(shape, dir, j);
            }
            points[kRoutePointsPerStage * (k - 1) + j] = p;
        }
    }
}

vector3 MenuRouteTrackPoint(const vector3* points, int count, float f) {
    if (points == nullptr || count < 1) return vector3();
    // Written as a negated test so that NaN also ends here and never reaches the integer cast.
    if (!(f > 0.0f)) return points[0];
    if (f >= static_cast<float>(count - 1)) return points[count - 1];
    const int i = static_cast<int>(f);
    const float r = f - static_cast<float>(i);
    vector3 d = points[i + 1];
    d -= points[i];
    d *= r;
    vector3 p = points[i];
    p += d;
    return p;
}

void MenuRouteNoiseRing(int pulse, int tr, int tg, int tb, uint8_t out[33][3]) {
    // Two generators are seeded from neighbouring blocks of 64 pulses and blended by the position
    // in the block. When the pulse passes from 63 to 64, the seed that was fading in becomes the
    // one fading out, so the colours drift without a jump.
    const uint32_t q = static_cast<uint32_t>(pulse) & ~63u;
    const int f = (pulse & 63) * 4;
    uint32_t a = q + 64;
    uint32_t b = q;
    // Both generators step on each call, so the order of the calls decides which colour gets which
    // value. The result is 0-255.
    auto next = [&]() {
        a = a * 1103515245u + 12345u;
        b = b * 1103515245u + 12345u;
        return static_cast<int>(((a >> 24) * f + (b >> 24) * (256 - f)) >> 8);
    };
    int c[33][3] = {};
    for (int i = 0; i < 32; i += 8)
        for (int ch = 0; ch < 3; ++ch) c[i][ch] = next() - 64;
    // The last colour repeats the first, which closes the ring without a seam.
    for (int ch = 0; ch < 3; ++ch) c[32][ch] = c[0][ch];
    // Midpoint displacement: each pass fills the gaps halfway and halves the random swing, with h
    // = 8 setting entry 4, h = 4 entries 2 and 6, and h = 2 the odd ones.
    for (int h = 8; h >= 2; h /= 2)
        for (int i = 0; i < 32; i += h)
            for (int ch = 0; ch < 3; ++ch) {
                const int mid = i + h / 2;
                c[mid][ch] = (c[i][ch] + c[i + h][ch]) / 2 + h * (next() - 128) / 4;
            }
    const int tint[3] = {tr, tg, tb};
    for (int i = 0; i <= 32; ++i) {
        const int mean = (c[i][0] + c[i][1] + c[i][2]) / 3;
        for (int ch = 0; ch < 3; ++ch) {
            // The tint follows the mean brightness and a quarter of the raw colour is added. The
            // raw values can leave 0-255, hence the clamp.
            const int v = tint[ch] * mean / 256 + c[i][ch] / 4;
            out[i][ch] = static_cast<uint8_t>(clampByte(v * 255 / 256));
        }
    }
}

MenuRatingSprites MenuRatingIconSprites(int rating) {
    MenuRatingSprites s;
    if (rating == kRatingNone) return s;
    // Bit 0x100 wins over 0x200 when both are set. Rating 0x102 gives badge 209 and main sprite
    // 103.
    if (rating & 0x100)
        s.badge = 209;
    else if (rating & 0x200)
        s.badge = 210;
    s.main = 101 + (rating & 0xFF);
    return s;
}
