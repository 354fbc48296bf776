/*
 * Keeps a fixed pool of name slots and builds coloured triangle lists and route positions for a
 * staff roll. Names are posted with SetStaffRollItem, then drawn and aged in one pass, which frees
 * their slots for the next frame. routeDiscs picks the discs, discInView tests one under given
 * matrices, and stageDisc and sun each replace the contents of the mesh they are given. The
 * animations depend only on the frame number passed in and repeat after 64 frames, apart from the
 * noise, which comes from VeskScenery.
 */
#include "game/VeskStaffRoll.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979f;

struct Rgba {
    int r = 0, g = 0, b = 0, a = 0;
};

// A ring of n segments between radii r0 and r1; colour(k, edge) gives point k's
// colour at the inner (edge 0) or outer (edge 1) radius.
template <class Colour>
void band(VeskSceneryMesh& out, int n, float r0, float r1, Colour colour) {
    // Each segment is two triangles, 0-1-2 and 0-2-3. The last one asks for colour(n, edge), so a
    // table behind colour needs n + 1 entries. With r0 at 0 the inner points meet and the second
    // triangle has no area.
    for (int k = 0; k < n; ++k) {
        const float t0 = 2.0f * kPi * static_cast<float>(k) / static_cast<float>(n);
        const float t1 = 2.0f * kPi * static_cast<float>(k + 1) / static_cast<float>(n);
        const float c0 = std::cos(t0), s0 = std::sin(t0), c1 = std::cos(t1), s1 = std::sin(t1);
        const float pts[4][2] = {
            {c0 * r0, s0 * r0}, {c0 * r1, s0 * r1}, {c1 * r1, s1 * r1}, {c1 * r0, s1 * r0}};
        const Rgba col[4] = {colour(k, 0), colour(k, 1), colour(k + 1, 1), colour(k + 1, 0)};
        for (int i : {0, 1, 2, 0, 2, 3})
            out.vertex(pts[i][0], pts[i][1], col[i].r, col[i].g, col[i].b, col[i].a);
    }
}

int within64(int frame) {
    // C++ gives a negative remainder for a negative frame, so 64 is added before the second one:
    // -1 becomes 63.
    return ((frame % 64) + 64) % 64;
}

int clamp255(int v) {
    return std::min(255, std::max(0, v));
}

}  // namespace

void StaffRollItemInfo::Init() {
    framesLeft = 0;
    text = nullptr;
    position = vector3();
}

void VeskStaffRoll::clear() {
    for (StaffRollItemInfo& s : m_slots) s.Init();
}

bool VeskStaffRoll::SetStaffRollItem(const char* text, const vector3& position) {
    for (StaffRollItemInfo& s : m_slots) {
        if (s.framesLeft > 0) continue;
        s.framesLeft = 1;
        // Only the pointer is kept, so the text must stay alive until the slot has been drawn or
        // cleared.
        s.text = text;
        s.position = position;
        return true;
    }
    return false;
}

int VeskStaffRoll::postedCount() const {
    return static_cast<int>(std::count_if(m_slots, m_slots + kSlotCount,
                                          [](const StaffRollItemInfo& s) { return s.framesLeft >= 1; }));
}

int VeskStaffRoll::nameMessage(int index) {
    return index >= 1 && index <= kNameCount ? kNameMessageBase + index : -1;
}

void VeskStaffRoll::routeDiscs(int routeStages, int perStage, const std::vector<VeskWayPointData>& way,
                               const std::vector<int>& routeStageIds, int stageCount,
                               std::vector<Disc>& out) {
    out.clear();
    const int n = std::min(routeStages, kMaxDiscStages);
    // The last stage counted gets no disc: with routeStages 5, j runs from 0 to 3. Skipped entries
    // leave no gap in out, so a position in out need not equal j.
    for (int j = 0; j + 1 < n; ++j) {
        // Multiplied in 64 bits so that a large perStage cannot overflow before the range test.
        const long long point = static_cast<long long>(j) * perStage;
        if (point < 0 || point >= static_cast<long long>(way.size())) continue;
        if (j >= static_cast<int>(routeStageIds.size())) continue;
        const int stage = routeStageIds[static_cast<size_t>(j)];
        if (stage < 0 || stage >= stageCount) continue;
        out.push_back({way[static_cast<size_t>(point)].position, stage});
    }
}

bool VeskStaffRoll::discInView(const matrix44& projection, const matrix44& modelview,
                               const GameViewShape& view) {
    const float w = static_cast<float>(view.width);
    const float h = static_cast<float>(view.height);
    const float big = 3.40282e38f;
    // The extents start inside out, so the first corner replaces both ends.
    vector3 lo(big, big, big);
    vector3 hi(-big, -big, -big);
    for (int i = 0; i < 4; ++i) {
        // Bit 0 of i picks the side in x and bit 1 the side in y, which visits all four corners.
        const vector3 corner((i & 1) ? 100.0f : -100.0f, (i & 2) ? 100.0f : -100.0f, 0.0f);
        const vector3 s = GameCamera::UnProject(view, corner, projection, modelview);
        const vector3 uv((s.x - w / 4.0f) / (w / 2.0f), (s.y - h / 4.0f) / (h / 2.0f), s.z);
        if (std::fabs(uv.x) <= 1.0f && std::fabs(uv.y) <= 1.0f) return true;
        lo = vector3(std::fmin(lo.x, uv.x), std::fmin(lo.y, uv.y), std::fmin(lo.z, uv.z));
        hi = vector3(std::fmax(hi.x, uv.x), std::fmax(hi.y, uv.y), std::fmax(hi.z, uv.z));
    }
    // A square can cross the view with all its corners outside, so the box around them gets a
    // second test.
    return GameCamera::ExtentsInView(lo, hi);
}

void VeskStaffRoll::stageDisc(unsigned colour, int frame, VeskSceneryMesh& out) {
    out.clear();
    const int r = static_cast<int>((colour >> 24) & 0xFF);
    const int g = static_cast<int>((colour >> 16) & 0xFF);
    const int b = static_cast<int>((colour >> 8) & 0xFF);
    // One sine wave takes 64 frames and swings between 112 and 144. With a colour alpha of 255,
    // frame 0 gives 128 and frame 16 gives 144.
    const float pulse = 16.0f * std::sin(static_cast<float>(within64(frame)) * kPi / 32.0f) + 128.0f;
    const int a = static_cast<int>(pulse * static_cast<float>(colour & 0xFF) / 255.0f);
    for (int k = 0; k < 16; ++k) {
        const float t0 = static_cast<float>(k) * kPi / 8.0f;
        const float t1 = static_cast<float>(k + 1) * kPi / 8.0f;
        out.vertex(0.0f, 0.0f, r, g, b, a);
        out.vertex(80.0f * std::cos(t0), 80.0f * std::sin(t0), r, g, b, 0);
        out.vertex(80.0f * std::cos(t1), 80.0f * std::sin(t1), r, g, b, 0);
    }
}

void VeskStaffRoll::sun(int frame, VeskSceneryMesh& out) {
    out.clear();
    // 33 points close a ring of 32 segments, as band also asks for point 32.
    int noise[3][33];
    VeskScenery::sunNoise(frame, noise);
    Rgba colour[33];
    for (int p = 0; p < 33; ++p) {
        const int sum = noise[0][p] + noise[1][p] + noise[2][p];
        // The sum gives brightness shared by the channels, and each noise row tints its own. If
        // all three rows held 255, the colour would be (189, 157, 125).
        colour[p].r = clamp255((sum / 6 + noise[0][p] / 4) * 255 / 256);
        colour[p].g = clamp255((sum / 3 * 96 / 256 + noise[1][p] / 4) * 255 / 256);
        colour[p].b = clamp255((sum / 12 + noise[2][p] / 4) * 255 / 256);
    }
    const float radii[3] = {0.0f, 96.0f, 192.0f};
    // Neighbouring rings share the middle entry, so alpha falls without a step from 255 at the
    // centre to 128 at radius 96 and 0 at 192.
    const int alphas[3] = {255, 128, 0};
    for (int ring = 0; ring < 2; ++ring)
        band(out, 32, radii[ring], radii[ring + 1], [&](int k, int edge) {
            Rgba c = colour[k];
            c.a = alphas[ring + edge];
            return c;
        });
    for (int i = 0; i < 8; ++i)
        band(out, 16, 18.0f * static_cast<float>(i), 18.0f * static_cast<float>(i + 1), [&](int, int edge) {
            // The glow halves with each 18 units of radius: step 0 saturates to white, step 3 has
            // x = 255 and gives (127, 95, 63). Step 8 is set to 0, so the edge at radius 144 ends
            // in black while alpha stays 255.
            const int x = i + edge < 8 ? 2040 >> (i + edge) : 0;
            return Rgba{std::min(x / 2, 255), std::min(x * 96 / 256, 255), std::min(x / 4, 255), 255};
        });
    const int f = within64(frame);
    const float y = 0.375f * static_cast<float>(f);
    // The halo grows as it fades: at frame 0 its bright line lies at radius 30 with alpha 15, at
    // frame 32 at radius 42 with alpha 7. From frame 60 alpha is 0, which hides the jump back to
    // the start.
    const int peak = (63 - f) / 4;
    for (int ring = 0; ring < 2; ++ring)
        band(out, 32, y + 24.0f + 6.0f * static_cast<float>(ring),
             y + 30.0f + 6.0f * static_cast<float>(ring), [&](int, int edge) {
                 // Only the radius shared by the two rings is visible, and both outer edges fade
                 // to nothing.
                 return Rgba{255, 255, 255, (ring + edge) == 1 ? peak : 0};
             });
}
