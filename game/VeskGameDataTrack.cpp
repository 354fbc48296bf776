// Route, camera and 3D object tracks of a chart, and Build.
#include <cmath>
#include <cstdint>

#include "game/VeskGameData.h"
#include "game/VeskPlayTime.h"
#include "game/VeskTimeSearch.h"
#include "qelc/QelcLibUtil.h"

namespace {

constexpr float kDegToRad = 3.14159265358979f / 180.0f;

// The vector operations change their object in place, so the work is done on a copy of b: (b - a)
// * s + a.
vector3 lerp(const vector3& a, const vector3& b, float s) {
    vector3 d = b;
    d.Sub(a).Mul(s);
    d.Add(a);
    return d;
}

float lerp(float a, float b, float s) {
    return a + (b - a) * s;
}

// Fraction of t between times a and b; 0 when they coincide.
float fractionOf(float t, float a, float b) {
    return b > a ? (t - a) / (b - a) : 0.0f;
}

// Direction from point i to the next one. The last point has no next and repeats the final
// segment's direction; fewer than two points give a default vector.
vector3 routeDirectionAt(const std::vector<VeskRouteSplit>& s, size_t i) {
    const size_t n = s.size();
    if (n < 2) return vector3();
    const size_t a = i + 1 < n ? i : n - 2;
    vector3 d(s[a + 1].x - s[a].x, s[a + 1].y - s[a].y, s[a + 1].z - s[a].z);
    return d.Normalize();
}

vector3 splitPoint(const VeskRouteSplit& p) {
    return vector3(p.x, p.y, p.z);
}

// The scratch zig-zag: offsets of 0.2 across the route, the axis turned by 45
// degrees per point about the route direction.
void buildScratchArrays(VeskMarkData& m) {
    const size_t n = m.split.size();
    // Cleared before the length check, so a route too short for a direction leaves all three
    // arrays empty instead of holding earlier points.
    for (std::vector<vector3>& a : m.splitExtra) a.clear();
    if (n < 2) return;
    for (size_t i = 0; i < n; ++i) {
        const vector3 dir = routeDirectionAt(m.split, i);
        vector3 axis = dir;
        axis.Cross(vector3(0.0f, 1.0f, 0.0f));
        // A route running straight up or down is parallel to the y axis, and the cross product
        // vanishes. The x axis stands in, since a zero vector has no direction to normalise.
        if (axis.Length() < 1e-6f) axis = vector3(1.0f, 0.0f, 0.0f);
        axis.Normalize();
        matrix44 turn;
        turn.RotateRad(dir, 45.0f * kDegToRad * static_cast<float>(i));
        axis.Mul(turn);
        const vector3 p = splitPoint(m.split[i]);
        // Arrays 0 and 1 keep to opposite sides of the axis, while array 2 changes side at every
        // point and so forms the zig-zag between them.
        const float offsets[3] = {0.2f, -0.2f, (i % 2 == 0) ? 0.2f : -0.2f};
        for (int k = 0; k < 3; ++k) {
            vector3 q = axis;
            q.Mul(offsets[k]).Add(p);
            m.splitExtra[k].push_back(q);
        }
    }
}

// Puts each route point in the output twice in a row, so entries 2i and 2i + 1 both belong to
// split point i.
void doubledPoints(const VeskMarkData& m, std::vector<vector3>& out) {
    out.clear();
    for (const VeskRouteSplit& s : m.split) {
        out.push_back(splitPoint(s));
        out.push_back(splitPoint(s));
    }
}

}  // namespace

// Position on the route at time t, linear between neighbouring way points. Times before the first
// point or after the last are held at that end, and an empty route gives a default vector.
vector3 VeskGameData::GetWayPosition(float t) const {
    const int n = static_cast<int>(m_wayPoints.size());
    if (n == 0) return vector3();
    const int i = vesk_lastAtOrBefore(m_wayPoints, t, 0);
    if (i >= n - 1) return m_wayPoints[n - 1].position;
    const VeskWayPointData& a = m_wayPoints[i];
    const VeskWayPointData& b = m_wayPoints[i + 1];
    if (t <= static_cast<float>(a.time)) return a.position;
    return lerp(a.position, b.position,
                fractionOf(t, static_cast<float>(a.time), static_cast<float>(b.time)));
}

// Fills m_splitList with points spaced step apart along the route between times a and b. The list
// is shared scratch that every call clears first, so callers must copy what they want to keep.
// False means maxPoints was reached with points still to place; an empty route, a non-positive
// step or a start at or past the last way point gives true and an empty list.
bool VeskGameData::WaySplitCheck(float a, float b, float step, int maxPoints) {
    m_splitList.clear();
    const int n = static_cast<int>(m_wayPoints.size());
    if (n == 0 || !(step > 0.0f)) return true;
    const int last = n - 1;
    int i = vesk_lastAtOrBefore(m_wayPoints, std::max(a, 0.0f), 0);
    if (i >= last) return true;
    // Distance still to go before the next point is due, carried from one segment to the next so
    // that the spacing runs on across way points.
    float f = 0.0f;
    vector3 endPoint;
    float endTime = 0.0f;
    for (; i < last && b > static_cast<float>(m_wayPoints[i].time); ++i) {
        const VeskWayPointData& p = m_wayPoints[i];
        const VeskWayPointData& q = m_wayPoints[i + 1];
        const float ti = static_cast<float>(p.time);
        const float tj = static_cast<float>(q.time);
        vector3 s = p.position;
        vector3 e = q.position;
        float m = ti;
        float g = tj;
        // The first and last segments are cut to the range a to b, with the cut ends interpolated
        // in both position and time.
        if (a > ti) {
            s = lerp(p.position, q.position, fractionOf(a, ti, tj));
            m = a;
        }
        if (b < tj) {
            e = lerp(p.position, q.position, fractionOf(b, ti, tj));
            g = b;
        }
        vector3 d = e;
        d.Sub(s);
        const float len = d.Length();
        endPoint = e;
        endTime = g;
        // The segment ends before the next point is due: it only uses up part of the remaining
        // distance.
        if (len <= f) {
            f -= len;
            continue;
        }
        float lastDistance = f;
        for (int k = 0;; ++k) {
            // Multiplied out from k rather than summed, so rounding errors do not build up along a
            // long segment.
            const float dist = f + step * static_cast<float>(k);
            if (!(dist < len)) break;
            if (static_cast<int>(m_splitList.size()) >= maxPoints) return false;
            const float s01 = dist / len;
            const vector3 at = lerp(s, e, s01);
            m_splitList.push_back({at.x, at.y, at.z, m + (g - m) * s01});
            lastDistance = dist;
        }
        // What the next segment still owes. With a step of 0.2 and a segment of length 0.5 entered
        // at 0, points fall at 0, 0.2 and 0.4, and 0.2 - 0.1 leaves 0.1 before the next one.
        f = step - (len - lastDistance);
    }
    // Distance is still owed when the range runs out, so the end itself closes the list, at a
    // shorter spacing than step.
    if (f > 0.0f) {
        if (static_cast<int>(m_splitList.size()) >= maxPoints) return false;
        m_splitList.push_back({endPoint.x, endPoint.y, endPoint.z, endTime});
    }
    return true;
}

// Returns a copy, which a later WaySplitCheck cannot disturb. If the point limit stops the split,
// the copy holds the points placed up to then.
std::vector<VeskRouteSplit> VeskGameData::CreateRootSplitInfoList(float start, float end, float step,
                                                                  int* count) {
    WaySplitCheck(start, end, step);
    if (count) *count = static_cast<int>(m_splitList.size());
    return m_splitList;
}

// The number of keys serves as the recursion budget for cameraAt, which calls itself for blended
// cameras and for mode 2.
camera3D VeskGameData::GetCameraData(float t, bool blend) const {
    return cameraAt(t, blend, static_cast<int>(m_cameraKeys.size()));
}

// Camera from the last key at or before t. Interpolation 1 builds the complete cameras at both
// keys and blends the results; interpolation 2 blends the key's parameters and builds one camera
// from them. The mode then decides which of eye and target follow the route.
camera3D VeskGameData::cameraAt(float t, bool blend, int depth) const {
    camera3D cam;
    if (m_cameraKeys.empty()) {
        cam.up = vector3(0.0f, 1.0f, 0.0f);
        return cam;
    }
    const int index = vesk_lastAtOrBefore(m_cameraKeys, t, 0);
    const VeskCameraKeyData& key = m_cameraKeys[index];
    VeskCameraKeyData k = key;
    const float keyTime = static_cast<float>(key.time);
    const bool hasNext = index + 1 < static_cast<int>(m_cameraKeys.size());
    // An unknown interpolation blends nothing.
    if (blend && (key.interpolation == 1 || key.interpolation == 2) && t > keyTime && hasNext &&
        t < static_cast<float>(m_cameraKeys[index + 1].time)) {
        const VeskCameraKeyData& next = m_cameraKeys[index + 1];
        const float s = fractionOf(t, keyTime, static_cast<float>(next.time));
        if (key.interpolation == 1 && depth > 0) {
            // Each end is evaluated exactly at a key's time, where the t > keyTime test fails, so
            // the nested calls do not start blending again at that level.
            camera3D a = cameraAt(keyTime, true, depth - 1);
            camera3D b = cameraAt(static_cast<float>(next.time), true, depth - 1);
            // Both up vectors are rebuilt with a roll of 0, because the interpolated roll is
            // applied separately below, as a turn about the line of sight.
            a.BuildUpVector(0.0f);
            b.BuildUpVector(0.0f);
            cam.eye = lerp(a.eye, b.eye, s);
            cam.target = lerp(a.target, b.target, s);
            cam.up = lerp(a.up, b.up, s);
            cam.up.Normalize();
            const float roll = lerp(key.roll, next.roll, s);
            if (roll != 0.0f) {
                vector3 axis = cam.target;
                axis.Sub(cam.eye).Normalize();
                matrix44 turn;
                turn.RotateRad(axis, roll * kDegToRad);
                cam.up.Mul(turn);
            }
            cam.perspective = a.perspective;
            // The perspective flag switches only at the next key, but the factor moves gradually:
            // from 1 to 0, a quarter of the way gives 0.75.
            cam.perspectiveFactor = lerp(a.perspectiveFactor, b.perspectiveFactor, s);
            return cam;
        }
        if (key.interpolation == 2) {
            k.distance = lerp(key.distance, next.distance, s);
            k.heading = lerp(key.heading, next.heading, s);
            k.pitch = lerp(key.pitch, next.pitch, s);
            k.bank = lerp(key.bank, next.bank, s);
            k.roll = lerp(key.roll, next.roll, s);
            k.targetOffset = lerp(key.targetOffset, next.targetOffset, s);
            k.fixedEye = lerp(key.fixedEye, next.fixedEye, s);
            k.fixedTarget = lerp(key.fixedTarget, next.fixedTarget, s);
        }
    }
    int mode = key.mode >= 0 && key.mode <= 6 ? key.mode : 0;
    // Mode 2 refers back to an earlier camera, so it needs at least two keys before this one and
    // some depth left. Otherwise it falls back to mode 0.
    if (mode == 2 && (index < 2 || depth <= 0)) mode = 0;
    if (mode == 2) {
        // Takes eye and target from the camera one millisecond before this key, unblended. The up
        // vector, roll and perspective below still come from this key.
        cam = cameraAt(keyTime - 1.0f, false, depth - 1);
    } else {
        const vector3 dir = RotateHPB(k.heading, k.pitch, k.bank).ToVector_Deg(k.distance);
        vector3 routeNow = GetWayPosition(t);
        switch (mode) {
            // Modes 0 and 1 differ only in the route time: 0 moves along with t, while 1 stays
            // where the route was at the key's time.
            case 1:
            case 0: {
                cam.target = GetWayPosition(mode == 1 ? keyTime : t);
                cam.target.Add(k.targetOffset);
                cam.eye = cam.target;
                cam.eye.Add(dir);
                break;
            }
            // The eye stays at the key's route position while the target travels on, so the camera
            // turns to follow it.
            case 3:
                cam.target = routeNow;
                cam.target.Add(k.targetOffset);
                cam.eye = GetWayPosition(keyTime);
                cam.eye.Add(dir).Add(k.targetOffset);
                break;
            case 4:
                cam.eye = k.fixedEye;
                cam.target = k.fixedTarget;
                break;
            case 5:
                cam.target = routeNow;
                cam.target.Add(k.targetOffset);
                cam.eye = k.fixedEye;
                break;
            // Only mode 6 arrives here, since other values were mapped to 0 and mode 2 was handled
            // above.
            default:
                cam.target = k.fixedTarget;
                cam.eye = routeNow;
                cam.eye.Add(dir);
                break;
        }
    }
    cam.up = vector3(0.0f, 1.0f, 0.0f);
    cam.BuildUpVector(k.roll);
    cam.perspective = key.perspective;
    cam.perspectiveFactor = key.perspective ? 1.0f : 0.0f;
    return cam;
}

// Folds t back into a run of looping keys. The last key reached and the one before it must both
// loop; the run then extends over all adjoining looping keys. With looping keys at 0, 1000 and
// 2000, t = 2500 becomes 500. Before the second key, or outside such a run, t comes back
// unchanged.
float VeskGameData::CalcObjTrackTime(float t, int count, const VeskObj3DTimeData* keys) {
    if (count <= 0 || keys == nullptr) return t;
    for (int k = count - 1; k >= 1; --k) {
        if (t < static_cast<float>(keys[k].time)) continue;
        if (keys[k].loop && keys[k - 1].loop) {
            int first = k - 1;
            while (first > 0 && keys[first - 1].loop) --first;
            int last = k;
            while (last + 1 < count && keys[last + 1].loop) ++last;
            const float c = static_cast<float>(keys[first].time);
            const float e = static_cast<float>(keys[last].time);
            // A run whose keys all share one time has no length, and fmod by zero would give NaN.
            if (e != c) t = c + std::fmod(t - c, e - c);
        }
        break;
    }
    return t;
}

// Index of the key in effect at t, or -1 without keys or before the first one. The fraction
// towards the next key is 0 unless the key blends and has a successor. With no keys at all the
// fraction is not written, so callers should initialise it.
int VeskGameData::CalcObjTimeSetDataIndex(float t, int count, const VeskObj3DTimeData* keys,
                                          float* fraction) {
    if (count <= 0 || keys == nullptr) return -1;
    if (fraction) *fraction = 0.0f;
    // The search runs on the folded time, so a looping track can return to an earlier key although
    // t keeps growing.
    t = CalcObjTrackTime(t, count, keys);
    for (int i = count - 1; i >= 0; --i) {
        if (static_cast<float>(keys[i].time) > t) continue;
        if (keys[i].blend && i + 1 < count && fraction)
            *fraction = fractionOf(t, static_cast<float>(keys[i].time), static_cast<float>(keys[i + 1].time));
        return i;
    }
    return -1;
}

// Replaces the route with the given polyline and returns 1, or returns 0 and leaves the route
// alone. The new route keeps the old one's duration, the time of its last way point, and spreads
// it over the points by distance.
int VeskGameData::SetRootChange(const vector3* points, int count) {
    if (points == nullptr || count <= 0) return 0;
    if (m_wayPoints.empty() || count < 2) return 0;
    const float beat = firstBeat();
    const float c = static_cast<float>(m_wayPoints.back().time);
    const float d = m_routeSpeed;
    float total = 0.0f;
    for (int i = 0; i + 1 < count; ++i) {
        vector3 seg = points[i + 1];
        seg.Sub(points[i]);
        total += seg.Length();
    }
    // Without a length or a duration there is nothing to scale: keep the chart's route.
    if (!(total > 0.0f) || !(c > 0.0f) || !std::isfinite(total)) return 0;
    // Makes the route's length the speed times its number of beats: 60000 ms at 500 ms per beat
    // and speed 2 is 240 units, so a polyline of length 120 is scaled by 2.
    const float scale = d * (c / beat) / total;
    std::vector<VeskWayPointData> route(static_cast<size_t>(count));
    float before = 0.0f;
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            vector3 seg = points[i];
            seg.Sub(points[i - 1]);
            before += seg.Length();
        }
        // Turns the points so that their z becomes the route's height: (1, 2, 3) becomes (1, 3,
        // -2) before scaling.
        route[i].position = vector3(points[i].x, points[i].z, -points[i].y);
        route[i].position.Mul(scale);
        route[i].time = qelc_truncToInt(c * before / total);
    }
    m_wayPoints.swap(route);
    computeRouteLengths();
    return 1;
}

std::string VeskGameData::BGTextureFileName(const std::string& name, bool big) {
    return "bg/" + name + (big ? "_big" : "") + ".png";
}

// Cuts the route under every long mark into points, then loads and binds the assets.
// BuildTimingData must have run first, because longEndTime is read here. Without assets the route
// work is still done and the result is 1; a long mark over the point limit stops everything with 0
// and a reason in m_refusal.
int VeskGameData::Build(VeskChartAssets* assets) {
    VeskMarkSet* sets[2] = {&m_main, &m_second};
    for (VeskMarkSet* set : sets) {
        for (VeskMarkData& m : set->marks) {
            if (!m.IsMarkLongShot()) continue;
            const float step = m.kind == kMarkScratch ? 0.15f : m.kind == kMarkBeat ? 0.4f : 0.2f;
            if (!WaySplitCheck(static_cast<float>(m.time), m.longEndTime, step)) {
                m_refusal = "a long mark needs more route points than a chart may have";
                qelc_logPrint("chart refused: a long mark at %d ms needs more than %d route points", m.time,
                              kMaxSplitPoints);
                return 0;
            }
            // Copied now, because the next long mark's check clears the shared list.
            m.split = m_splitList;
            if (m.kind == kMarkScratch) {
                buildScratchArrays(m);
            } else if (m.kind == kMarkSlideHold) {
                doubledPoints(m, m.splitExtra[0]);
            } else if (m.kind == kMarkDualHold) {
                // A dual hold uses all three arrays: the doubled points twice, and one route
                // direction per split point, not doubled.
                doubledPoints(m, m.splitExtra[0]);
                doubledPoints(m, m.splitExtra[1]);
                m.splitExtra[2].clear();
                for (size_t i = 0; i < m.split.size(); ++i)
                    m.splitExtra[2].push_back(routeDirectionAt(m.split, i));
            }
        }
    }
    m_splitList.clear();
    if (assets == nullptr) return 1;
    m_assets = assets;
    const bool big = assets->useBigTextures();
    for (size_t i = 0; i < m_textures.size(); ++i)
        assets->loadBGTexture(static_cast<int>(i), BGTextureFileName(m_textures[i].name, big));
    for (size_t i = 0; i < m_models.size(); ++i)
        m_models[i].loaded = assets->loadModel(static_cast<int>(i), m_models[i].name + ".vkmo");
    for (size_t i = 0; i < m_scenes.size(); ++i)
        m_scenes[i].loaded = assets->loadScene(static_cast<int>(i), m_scenes[i].name + ".vksc");
    const int models = static_cast<int>(m_models.size());
    const int scenes = static_cast<int>(m_scenes.size());
    for (size_t i = 0; i < m_objects.size(); ++i) {
        const VeskObject3DData& o = m_objects[i];
        // An index that is out of range or whose model failed to load is passed on as -1. This
        // reads the loaded flags, so binding has to come after the model loop.
        const int model =
            o.modelIndex >= 0 && o.modelIndex < models && m_models[o.modelIndex].loaded ? o.modelIndex : -1;
        const int scene = o.sceneIndex >= 0 && o.sceneIndex < scenes ? o.sceneIndex : -1;
        assets->bindObject(static_cast<int>(i), o, model, scene);
    }
    return 1;
}
