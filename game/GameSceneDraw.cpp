// The play scene's drawing: the camera and its projection for the logical
// view, the fixed order of a frame's layers from one snapshot of the camera,
// the route and the marks (each mark a one-shot effect placed in 3D and
// painted with the billboard matrix by the stage-effect layer).
#include <GLES/gl.h>

#include <algorithm>
#include <cmath>

#include "app/VeskAppMain.h"
#include "engine/framework/QelColor.h"
#include "engine/framework/QelEffectManager.h"
#include "engine/framework/QelGraphics3D.h"
#include "engine/framework/QelView.h"
#include "engine/host/veskViewController.h"
#include "game/GameScene.h"
#include "game/VeskDrawRules.h"
#include "game/VeskPlayEffects.h"
#include "qelc/QelcDevice.h"

namespace {

constexpr float kPi = 3.14159265f;

using VeskPlayEffects::colourOf;

// The packing is red in the top byte down to alpha in the lowest, so only the low byte is
// replaced. Alpha is clamped, so a pulse of 300 gives 255 instead of spilling into blue.
unsigned withAlpha(unsigned rgba, int alpha) {
    return (rgba & 0xFFFFFF00u) | static_cast<unsigned>(std::min(255, std::max(0, alpha)));
}

// The colour rebuilt through HSB with its brightness scaled, alpha given.
unsigned brightnessScaled(unsigned rgba, float factor, int alpha) {
    // Hue and saturation survive the scaling because only the brightness is touched. The input's
    // own alpha byte is ignored; callers pass the one they want.
    HSBColor h;
    h.SetRGBColor(static_cast<int>((rgba >> 24) & 0xFF), static_cast<int>((rgba >> 16) & 0xFF),
                  static_cast<int>((rgba >> 8) & 0xFF));
    // Capped at 255, so a factor above 1 cannot push a channel past its byte when the colour is
    // packed again.
    h.brightness = std::min(255.0f, std::max(0.0f, h.brightness * factor));
    h.BuildRGBColor();
    return (static_cast<unsigned>(h.r & 0xFF) << 24) | (static_cast<unsigned>(h.g & 0xFF) << 16) |
           (static_cast<unsigned>(h.b & 0xFF) << 8) |
           static_cast<unsigned>(std::min(255, std::max(0, alpha)));
}

// A factor of 1 sends the colour through the same HSB round trip as the scaled colours and keeps
// its alpha.
unsigned rebuilt(unsigned rgba) {
    return brightnessScaled(rgba, 1.0f, static_cast<int>(rgba & 0xFF));
}

// Returns a + b * s; a negative s steps the other way along b, which the two ribbons of a dual
// hold use.
vector3 plus(vector3 a, const vector3& b, float s = 1.0f) {
    return vector3(a.x + b.x * s, a.y + b.y * s, a.z + b.z * s);
}

// Must be asked with the kind as shown, after drawOneMark has mapped it: a flick simplified to a
// tap then takes the plain path with no arrow.
bool shownDirectional(int kind) {
    return kind == kMarkFlick || kind == kMarkSlideHold || kind == kMarkDualFlick;
}

}  // namespace

// Until the device reports a positive size, a width and height are chosen by aspect class, so the
// view shape never gets a zero side.
int GameScene::logicalWidth() {
    const int w = GetDrawScreenWidth();
    return w > 0 ? w : static_cast<int>(SwitchAspectValue(320.0f, 320.0f, 375.0f));
}

int GameScene::logicalHeight() {
    const int h = GetDrawScreenHeight();
    return h > 0 ? h : static_cast<int>(SwitchAspectValue(480.0f, 568.0f, 734.0f));
}

// Built anew on each call, so a change of screen size or aspect class reaches the next projection
// without any cache to refresh.
GameViewShape GameScene::viewShape() const {
    return GameViewShape::ForAspectClass(GetAspectClass(), logicalWidth(), logicalHeight());
}

// The camera argument is unused: the perspective depends on the view shape alone, while the other
// two projections also take the camera.
matrix44 GameScene::CalcGamePerspectiveMatrix(const camera3D&) const {
    return GameCamera::CalcGamePerspectiveMatrix(viewShape());
}

matrix44 GameScene::CalcGameOrthoMatrix(const camera3D& camera) const {
    return GameCamera::CalcGameOrthoMatrix(viewShape(), camera);
}

matrix44 GameScene::CalcGameProjectionMatrix(const camera3D& camera) const {
    return GameCamera::CalcGameProjectionMatrix(viewShape(), camera);
}

// Tests against the live projection and view, not the frame's snapshot; the overload below takes
// one ready matrix instead.
bool GameScene::IsPointView(const vector3& point, float limit, vector3* out) const {
    return GameCamera::IsPointView(point, m_projection, m_viewMatrix, limit, out);
}

bool GameScene::IsPointView(const vector3& point, const matrix44& matrix, float limit, vector3* out) const {
    return GameCamera::IsPointView(point, matrix, limit, out);
}

bool GameScene::Is3DObjView(const vector3& a, const vector3& b, const matrix44& matrix) const {
    return GameCamera::Is3DObjView(a, b, matrix);
}

vector3 GameScene::UnProject(const vector3& point, const matrix44& projection, const matrix44& view) const {
    return GameCamera::UnProject(viewShape(), point, projection, view);
}

// Takes a point of the scene to logical view coordinates: view, then projection, then the divide
// by w, which must not be zero. With a width of 320, an x / w of 0.5 gives 160 + 160 * 0.5 = 240.
// The halves are integer halves, so a width of 375 is centred on 187.
vector3 GameScene::UnProjectGameView(const vector3& point) const {
    vector4 v(point.x, point.y, point.z, 1.0f);
    v.Mul(m_viewMatrix);
    v.Mul(m_projection);
    const GameViewShape s = viewShape();
    const float hw = static_cast<float>(s.width / 2);
    const float hh = static_cast<float>(s.height / 2);
    return vector3(hw + hw * (v.x / v.w), hh + hh * (v.y / v.w), v.z / v.w);
}

int GameScene::GetFigureCnt(int n) {
    return VeskDrawRules::GetFigureCnt(n);
}

// Picks the drawing for the current state. In play the order of the calls matters: DrawGameStage
// takes the camera snapshot, DrawGameStageBGModel derives the billboard from it, and the later
// layers read both. Depth testing is switched off at the end whatever the state, so the next
// drawing does not inherit it.
bool GameScene::Paint(QelGraphics3D& g) {
    switch (m_state) {
        case kGameLoadStage:
        case kGameReStartStage:
            DrawLoadStage(g);
            break;
        case kGameStage:
            g.SetFixViewPort();
            DrawGameStage(g);
            DrawGameStageBGModel(g);
            DrawGameStageCharacter(g);
            if (!m_omitEffects) DrawGameStageFeverEffect(g);
            DrawGameStageEffect(g);
            DrawGameStageMenu(g);
            break;
        case kGameStageClear:
            DrawStageClear(g);
            break;
        case kGameStageFailed:
            DrawStageFailed(g);
            break;
        case kGameResultScene:
            DrawResultScene(g);
            break;
        case kGameExitScene:
            DrawExitScene(g);
            break;
        default:
            break;
    }
    // The event result draws nothing of its own: the menu scene takes over.
    qelc::QelcDevice::GL::setServerState(GL_DEPTH_TEST, false);
    return true;
}

void GameScene::loadSnapshot(QelGraphics3D& g) const {
    // Mode 1 holds the projection and mode 0 the view. Mode 0 is selected last, so the pushes and
    // transforms that follow act on the view matrix.
    g.SetMatrixMode(1);
    g.LoadMatrix(m_drawProjection);
    g.SetMatrixMode(0);
    g.LoadMatrix(m_drawView);
}

void GameScene::DrawGameStage(QelGraphics3D& g) {
    // Copied once per frame so that every later layer sees the same camera and route position. It
    // must run before any call to loadSnapshot.
    m_drawProjection = m_projection;
    m_drawView = m_viewMatrix;
    m_drawRoutePosition = m_routePosition;
    m_fogApplied = false;
    // With the depth test disabled GL writes no depth either, so the background leaves nothing in
    // the buffer to hide the models.
    qelc::QelcDevice::GL::setServerState(GL_DEPTH_TEST, false);
    drawBackground(g);
}

void GameScene::DrawGameStageBGModel(QelGraphics3D& g) {
    applyBGFog();
    loadSnapshot(g);
    // Has to follow loadSnapshot, since it is computed from the matrices held by g. The mark,
    // fever and effect layers reuse it to turn flat shapes towards the camera.
    m_billboard = g.CalcTransposeMatrix();
    // Depth testing stays on after this layer, so the route and guide lines drawn next are tested
    // against the models.
    qelc::QelcDevice::GL::setServerState(GL_DEPTH_TEST, true);
    g.ResetTexture();
    DrawObj3DModel(g, m_displayTime);
    // The fog covers the models only; it is released before the flow items are drawn.
    releaseBGFog();
    DrawFlowItem(g);
}

void GameScene::DrawGameStageCharacter(QelGraphics3D& g) {
    loadSnapshot(g);
    g.ResetTexture();
    if (m_staffRollStage) drawStaffRollDiscs(g);
    const float t = static_cast<float>(m_displayTime);
    float lookAhead = static_cast<float>(m_chart.m_routeLookAhead);
    // The keys must be in ascending time order: the last one at or before t wins and the first
    // later one ends the search. Before the first key the chart's own look-ahead holds.
    for (const VeskStyleKeyData& k : m_chart.m_styleKeys) {
        if (static_cast<float>(k.time) > t) break;
        lookAhead = k.lookAhead;
    }
    // The reference time is kept in seconds and the window works in milliseconds, hence the factor
    // of 1000.
    const VeskDrawRules::RouteWindow w = VeskDrawRules::routeWindow(
        t, m_beat, lookAhead, static_cast<int>(m_chart.m_scoreReferenceTime * 1000.0f));
    const unsigned a = rebuilt(m_chart.m_routeColourA);
    const unsigned b = rebuilt(m_chart.m_routeColourB);
    // A beat pulse of 0 gives 102 and a pulse of 1 gives 255, so the route dims between beats but
    // never goes out.
    const float pulse = (m_beatPulse * 0.6f + 0.4f) * 255.0f;
    const int alpha = static_cast<int>(pulse);
    const unsigned b1 = withAlpha(b, alpha);
    // The far end of the travelled part: a blend, at 0.4, between the full pulse alpha and a
    // quarter of it.
    const unsigned b0 = static_cast<unsigned>(CalcGradationColor(
        static_cast<int>(b1), static_cast<int>(withAlpha(b, static_cast<int>(pulse * 0.25f))), 0.4f));
    // Hiding the route drops its lines only; the marks and the avatar below are still drawn.
    if (!m_player.routeHidden) {
        g.SetBlendMode(2);
        const float fogEnd = m_chart.m_fogEndTime * 1000.0f;
        if (t < fogEnd) {
            // Until the fog ends the route is two pieces joined at the present: the travelled part
            // in colour B, and the part ahead in colour A, running down to half its alpha.
            DrawWay(g, w.start, static_cast<int>(t), static_cast<int>(b0), static_cast<int>(b1));
            DrawWay(g, static_cast<int>(t), w.end, static_cast<int>(withAlpha(a, alpha)),
                    static_cast<int>(withAlpha(a, static_cast<int>(pulse * 0.5f))));
        } else {
            // After that the whole route shows in one colour, faded in over 100 ms: 50 ms past the
            // fog's end k is 0.5 and the alpha is halved.
            const float k = std::min(1.0f, std::max(0.0f, (t - fogEnd) / 100.0f));
            DrawAllWay(g,
                       static_cast<int>(withAlpha(b0, static_cast<int>(static_cast<float>(b0 & 0xFF) * k))));
        }
        g.SetBlendMode(1);
    }
    // Marks keep their own colours at any distance, so fog is off from here on. DrawMark only
    // queues the sprites; DrawGameStageEffect paints them later, while guide lines and circles are
    // drawn at once.
    qelc::QelcDevice::GL::setServerState(GL_FOG, false);
    DrawMark(g, m_billboard, 0.3f + 0.35f * m_beatPulse);
    drawAvatarReactions(g);
    drawAvatar(g);
}

void GameScene::DrawGameStageEffect(QelGraphics3D& g) {
    loadSnapshot(g);
    // Without depth testing the painting order alone decides what covers what: 2 goes first, then
    // the staff roll items, then 1. These match the group numbers the marks give to Play, so
    // waiting marks lie over hit effects.
    qelc::QelcDevice::GL::setServerState(GL_DEPTH_TEST, false);
    g.SetBlendMode(1);
    qelc::QelcDevice::GL::setServerState(GL_FOG, false);
    // The 2D effects' y runs down; in the 3D view they are turned upright.
    g.m_effectFlip = true;
    QelEffectManager& e = m_app.GetEffectManager();
    e.Paint(g, 2, &m_billboard);
    if (m_staffRollStage) DrawStaffRollItem(g);
    e.Paint(g, 1, &m_billboard);
    // Must be cleared again before the menu layer, or its 2D effects would be drawn turned over as
    // well.
    g.m_effectFlip = false;
}

// Draws the route between two times as a line strip, its colour running from c0 at the first time
// to c1 at the second. Both ends are cut to the exact time inside their segment, so the line moves
// smoothly instead of jumping from way point to way point.
void GameScene::DrawWay(QelGraphics3D& g, int from, int to, int c0, int c1) {
    const std::vector<VeskWayPointData>& way = m_chart.m_wayPoints;
    const int n = static_cast<int>(way.size());
    // An empty or reversed interval ends here, which also keeps span above zero for the division
    // in colourAt.
    if (n < 2 || from > way.back().time || to <= from) return;
    const int key = std::max(from, 0);
    // Finds the first way point later than the start; the segment begins one before it. With
    // points at 0, 500 and 1000 and a start of 700, the search gives index 2 and i becomes 1. The
    // points must be sorted by time.
    auto it = std::upper_bound(way.begin(), way.end(), key,
                               [](int v, const VeskWayPointData& p) { return v < p.time; });
    // A start before the first way point falls back to segment 0.
    int i = it == way.begin() ? 0 : static_cast<int>(it - way.begin()) - 1;
    const float span = static_cast<float>(to - from);
    auto colourAt = [&](float time) {
        if (c0 == c1) return c0;
        return CalcGradationColor(c0, c1,
                                  std::min(1.0f, std::max(0.0f, (time - static_cast<float>(from)) / span)));
    };
    // Needs k + 1 to be a valid index, which the loop condition ensures. Two points sharing one
    // time give d of 0, and the first of them is returned instead of dividing.
    auto at = [&](int k, float time) {
        const VeskWayPointData& p = way[k];
        const VeskWayPointData& q = way[k + 1];
        const float d = static_cast<float>(q.time - p.time);
        const float f = d > 0.0f ? (time - static_cast<float>(p.time)) / d : 0.0f;
        return vector3(p.position.x + (q.position.x - p.position.x) * f,
                       p.position.y + (q.position.y - p.position.y) * f,
                       p.position.z + (q.position.z - p.position.z) * f);
    };
    struct V {
        vector3 p;
        int c;
    };
    // A false result is taken to mean the array is full; the callers then flush it and begin a new
    // strip.
    auto push = [&](const V& v) {
        return g.drawArray_pushVertex(v.p.x, v.p.y, v.p.z) && g.drawArray_pushColor(v.c);
    };
    g.drawArray_clear(3);
    bool first = true;
    for (int k = i; k + 1 < n && way[k].time < to; ++k) {
        float t0 = static_cast<float>(way[k].time);
        float t1 = static_cast<float>(way[k + 1].time);
        // Cuts the segment to the interval. For 700 to 900 inside a segment from 500 to 1000, the
        // ends become fractions 0.4 and 0.8 of its length, with colours c0 and c1. A segment lying
        // wholly inside keeps both ends.
        if (static_cast<float>(from) > t0 && static_cast<float>(from) < t1) t0 = static_cast<float>(from);
        if (static_cast<float>(to) > t0 && static_cast<float>(to) < t1) t1 = static_cast<float>(to);
        const V start{t0 == static_cast<float>(way[k].time) ? way[k].position : at(k, t0), colourAt(t0)};
        const V end{t1 == static_cast<float>(way[k + 1].time) ? way[k + 1].position : at(k, t1),
                    colourAt(t1)};
        // Only the first segment pushes its start; each later one continues from the end already
        // in the strip.
        if (first && !push(start)) {
            g.drawArray_flush(GL_LINE_STRIP);
            g.drawArray_clear(3);
            push(start);
        }
        first = false;
        // On a full array the strip is drawn and the new one begins again at this segment's start.
        // Beginning at its end would leave a gap in the route.
        if (!push(end)) {
            g.drawArray_flush(GL_LINE_STRIP);
            g.drawArray_clear(3);
            push(start);
            push(end);
        }
    }
    g.drawArray_flush(GL_LINE_STRIP);
}

// One colour and no time limits, so the way points are used as they are and nothing is
// interpolated.
void GameScene::DrawAllWay(QelGraphics3D& g, int colour) {
    const std::vector<VeskWayPointData>& way = m_chart.m_wayPoints;
    if (way.size() < 2) return;
    g.drawArray_clear(3);
    for (size_t k = 0; k < way.size(); ++k) {
        const vector3& p = way[k].position;
        // When the array is full the new strip repeats the previous point to stay joined. That
        // reads index k - 1, so the very first push after the clear has to succeed.
        if (!(g.drawArray_pushVertex(p.x, p.y, p.z) && g.drawArray_pushColor(colour))) {
            g.drawArray_flush(GL_LINE_STRIP);
            g.drawArray_clear(3);
            const vector3& q = way[k - 1].position;
            g.drawArray_pushVertex(q.x, q.y, q.z);
            g.drawArray_pushColor(colour);
            g.drawArray_pushVertex(p.x, p.y, p.z);
            g.drawArray_pushColor(colour);
        }
    }
    g.drawArray_flush(GL_LINE_STRIP);
}

// The time is a parameter, not taken from the display time, because the merry-go-round asks for
// each tick with the time shifted back by its lead.
float GameScene::calcMarkerAlpha(float t, const VeskMarkData& mark) const {
    return VeskDrawRules::calcMarkerAlpha(t, mark.appearTime, mark.disappearTime, m_beat);
}

// The second time is whichever moment is being judged: a mark's own time, a tick's time or the end
// of a long mark.
bool GameScene::checkMarkerDispSpEffect(float t, float time) const {
    return VeskDrawRules::checkMarkerDispSpEffect(t, time, m_player.vanishEarly, m_player.appearLate);
}

EffectData* GameScene::playMarkEffect(int bank, int effect, int group, int uvOffset) {
    // The pool may run dry on a dense frame: that mark is simply not drawn.
    EffectData* e = m_app.GetEffectManager().Play(bank, effect, EffectData::kOneShot, group, 0, uvOffset);
    // Shrinks effect units to scene units: a length of 40 in the effect covers 1 in the scene.
    if (e != nullptr) e->m_scale = vector3(0.025f, 0.025f, 1.0f);
    return e;
}

// The effect is a one-shot queued again on each frame, so its progress is set by hand from the
// fraction: 0.5 of a 30-frame effect shows frame 15.
void GameScene::drawHitMessagesEffect(int id, const vector3& position, float fraction) {
    QelEffectManager& m = m_app.GetEffectManager();
    EffectData* e = m.Play(0, id, EffectData::kOneShot, 1, 0, 0);
    if (e == nullptr) return;
    e->m_scale = vector3(0.04f, 0.04f, 1.0f);
    e->m_position = position;
    e->m_frame = static_cast<int>(fraction * static_cast<float>(m.CalcPlayFrame(0, id)));
    e->m_mirror = m_player.mirror;
}

void GameScene::drawMarkMessage(bool adlib, unsigned rank, int judgeTime, float lateBound, float beat) {
    const unsigned r = rankOf(rank);
    // An adlib mark has a message only when it is hit, an ordinary one only when its rank is 1;
    // otherwise the id is -1 and nothing is shown.
    const int id = adlib ? (r >= 2 ? 48 : -1) : (r == 1 ? 7 : -1);
    if (id < 0) return;
    const float t = static_cast<float>(m_displayTime);
    // A mark that passed without input has a negative judge time, so its message counts from the
    // end of the judging window.
    const float j = judgeTime >= 0 ? static_cast<float>(judgeTime) : lateBound;
    const int end = static_cast<int>(j + 2.0f * beat);
    // The message lasts two beats. With a beat of 500 ms it runs for 1000 ms and stands at 0.25
    // after 250 ms. The second test keeps the divisor below above zero when the beat is too short.
    if (t > static_cast<float>(end) || static_cast<float>(end) <= j) return;
    // Shown at the route position of this frame, so the message travels with the player and does
    // not stay at the mark.
    drawHitMessagesEffect(id, m_drawRoutePosition, (t - j) / (static_cast<float>(end) - j));
}

void GameScene::drawGuideLine(QelGraphics3D& g, const vector3& from, const vector3& to, unsigned colour,
                              float brightness) {
    g.SetBlendMode(2);
    // The brightness follows the beat through the caller, while the alpha stays fixed at 0xB0.
    const int c = static_cast<int>(brightnessScaled(colour, brightness, 0xB0));
    g.DrawLine(from, to, c, c);
    g.SetBlendMode(1);
}

void GameScene::drawHitTimingCircle(QelGraphics3D& g, const matrix44& billboard, const vector3& position,
                                    float size, float alpha) {
    // Written as a negated test so that a NaN from the caller's division is refused too.
    if (!(size > 0.0f) || !(alpha > 0.0f)) return;
    g.PushMatrix();
    // The push and pop confine this move to the mark's position; without them the next mark would
    // be placed relative to it.
    g.SetTransposeMatrix(position.x, position.y, position.z, billboard);
    g.SetBlendMode(2);
    g.m_color = withAlpha(0xFFFFFFFFu, static_cast<int>(alpha * 128.0f));
    // As size falls from 1 to 0 this argument shrinks from 0.7 to 0.2, and at 0 the early return
    // removes the circle.
    g.DrawBoldCircle(vector3(), size * 0.5f + 0.2f, static_cast<int>(g.m_color), 16, 0.05f);
    g.SetBlendMode(1);
    g.PopMatrix();
}

// Draws up to count points starting at an index, stopping early at the end of the vector or when
// the array is full. What has been pushed by then is still drawn, as one strip.
void GameScene::drawStrip(QelGraphics3D& g, const std::vector<vector3>& v, size_t from, size_t count,
                          unsigned colour, int primitive) {
    g.drawArray_clear(3);
    for (size_t k = from; k < from + count && k < v.size(); ++k) {
        if (!(g.drawArray_pushVertex(v[k].x, v[k].y, v[k].z) &&
              g.drawArray_pushColor(static_cast<int>(colour))))
            break;
    }
    g.drawArray_flush(primitive);
}

// Draws the body of a long mark, from the present or its start to its end, in a shape that depends
// on its kind; x is the mark's alpha. All the early returns come before the first change of blend
// mode, so none of them leaves g altered.
void GameScene::drawLongShotEffect(QelGraphics3D& g, const MarkInfo& info, VeskMarkData& m, float x) {
    const float t = static_cast<float>(m_displayTime);
    if (info.isEvaluated() || t >= m.longEndTime || m.split.empty() || t >= m.split.back().time) return;
    if (m_judge.getMarkerAnimeIndex(&m) < 0) return;
    float l = 0.0f;
    float h = m.longEndTime;
    // With both options on, no part of the body is left to show.
    if (m_player.vanishEarly && m_player.appearLate) return;
    if (m_player.vanishEarly) {
        // Take t = 1000 and a mark from 800 to 2000. Vanishing early shows 1200 to 2000, appearing
        // late shows 1000 to 1500, and with neither it is 1000 to 2000.
        l = std::max(static_cast<float>(m.time), t + 200.0f);
    } else {
        l = std::max(t, static_cast<float>(m.time));
        if (m_player.appearLate && m.longEndTime >= t + 500.0f) h = t + 500.0f;
    }
    // Happens in the last 200 ms when vanishing early, or when appearing late while the start is
    // still more than 500 ms away.
    if (l > h) return;
    // The split points inside [l, h].
    const int n = m.splitCount();
    // Split times must ascend. With splits every 200 ms from 800 to 1600, l = 1000 and h = 1500,
    // first is 2 (1200) and last is 3 (1400). The count can reach 0 but not go below it.
    int first = 0;
    while (first < n && !(m.split[first].time > l)) ++first;
    int last = n - 1;
    if (h < m.longEndTime)
        while (last >= first && m.split[last].time > h) --last;
    const int count = last - first + 1;
    const float s = m_beatFraction;
    // Over a beat the brightness factor rises from 0.25 to 0.625.
    const unsigned colour = brightnessScaled(m.colour, 0.25f + 0.375f * s, static_cast<int>(x * 255.0f));
    const int kind = m_judge.getMarkerHitType(&m);
    QelEffectManager& em = m_app.GetEffectManager();
    // Stays -1 for a kind that gets no closing sprite, or when its body could not be drawn.
    int endUv = -1;
    g.SetBlendMode(2);
    if (kind == kMarkHold) {
        g.SetLineWidth(s * 2.0f + 3.0f);
        // A hold lies on the route itself, so DrawWay can cut it at the exact times without using
        // the split points.
        DrawWay(g, static_cast<int>(l), static_cast<int>(h), static_cast<int>(colour),
                static_cast<int>(colour));
        endUv = 29;
    } else if (kind == kMarkScratch && count >= 2 && m.splitExtra[1].size() >= static_cast<size_t>(n)) {
        g.SetLineWidth(1.5f);
        drawStrip(g, m.splitExtra[0], static_cast<size_t>(first), static_cast<size_t>(count), colour,
                  GL_LINE_STRIP);
        // The second strand runs against the first: at the start of a beat the factors are 0.625
        // and 0.25, and they cross halfway.
        const unsigned second =
            brightnessScaled(m.colour, (1.0f - s) * 0.375f + 0.25f, static_cast<int>(x * 255.0f));
        drawStrip(g, m.splitExtra[1], static_cast<size_t>(first), static_cast<size_t>(count), second,
                  GL_LINE_STRIP);
        endUv = 30;
    } else if (kind == kMarkBeat && count >= 1) {
        const int frames = em.CalcPlayFrame(1, 3);
        for (int j = first; j <= last; ++j) {
            const VeskRouteSplit& p = m.split[j];
            if (EffectData* e = playMarkEffect(1, 3, 1, m_judge.getMarkerAnimeIndex(&m) - 1)) {
                e->m_position = vector3(p.x, p.y, p.z);
                // Each sprite runs two frames ahead of the one before. The offset uses the
                // absolute index, so a sprite keeps its phase when earlier splits drop out of the
                // range.
                e->m_frame = 2 * j + static_cast<int>(s * static_cast<float>(frames));
                e->m_color = colourOf(m.colour, x * x);
            }
        }
    } else if (kind == kMarkSlideHold && count >= 2 && m.splitExtra[0].size() >= 2 * static_cast<size_t>(n)) {
        // The camera's up vector turned about the view by the flick heading: the slide's side.
        vector3 up = m_camera.up;
        up.Normalize();
        matrix44 turn;
        // A screen angle of 90 leaves the up vector unturned; an angle of 0 turns it by a quarter
        // circle.
        turn.RotateRad(m_viewDirection, (90.0f - m.screenAngle) * kPi / 180.0f);
        up.Mul(turn);
        up.Mul(3.0f);
        for (int j = 0; j < count; ++j) {
            const VeskRouteSplit& p = m.split[first + j];
            // The extra array is refilled from index 0 on each frame with pairs of edge points, so
            // the strip starts at 0 and holds twice count points. The size test above leaves room
            // for all the splits.
            m.splitExtra[0][2 * j] = vector3(p.x, p.y, p.z);
            m.splitExtra[0][2 * j + 1] = vector3(p.x + up.x, p.y + up.y, p.z + up.z);
        }
        drawStrip(g, m.splitExtra[0], 0, 2 * static_cast<size_t>(count),
                  withAlpha(colour, static_cast<int>(x * 128.0f)), GL_TRIANGLE_STRIP);
        endUv = 41;
        if (EffectData* e = playMarkEffect(1, 39, 1, 10)) {
            e->m_position = m_chart.GetWayPosition(m.longEndTime);
            e->m_rotation = 90.0f - m.screenAngle;
            e->m_color = colourOf(m.colour, x * x);
        }
    } else if (kind == kMarkDualHold && count >= 2 && m.splitExtra[1].size() >= 2 * static_cast<size_t>(n) &&
               m.splitExtra[2].size() >= static_cast<size_t>(n)) {
        for (int j = 0; j < count; ++j) {
            const VeskRouteSplit& p = m.split[first + j];
            vector3 side = m.splitExtra[2][first + j];
            // The cross product is perpendicular to the view direction, so the two ribbons lie
            // side by side on the screen. Each spans 0.2 to 0.5 from the route, leaving a gap of
            // 0.4 between them.
            side.Cross(m_viewDirection);
            side.Normalize();
            const vector3 at(p.x, p.y, p.z);
            m.splitExtra[0][2 * j] = plus(at, side, 0.2f);
            m.splitExtra[0][2 * j + 1] = plus(at, side, 0.5f);
            m.splitExtra[1][2 * j] = plus(at, side, -0.2f);
            m.splitExtra[1][2 * j + 1] = plus(at, side, -0.5f);
        }
        drawStrip(g, m.splitExtra[0], 0, 2 * static_cast<size_t>(count), colour, GL_TRIANGLE_STRIP);
        drawStrip(g, m.splitExtra[1], 0, 2 * static_cast<size_t>(count), colour, GL_TRIANGLE_STRIP);
        endUv = 42;
    }
    // The closing sprite obeys the vanish and appear options at the end time, since the body's end
    // may be hidden while its start is shown.
    if (endUv >= 0 && checkMarkerDispSpEffect(t, m.longEndTime)) {
        if (EffectData* e = playMarkEffect(1, 3, 1, endUv)) {
            e->m_position = m_chart.GetWayPosition(m.longEndTime);
            e->m_frame = static_cast<int>(s * static_cast<float>(em.CalcPlayFrame(1, 3)));
            e->m_color = colourOf(m.colour, x * x);
        }
    }
    // Blend mode and line width belong to g, not to this mark, so both are put back for the lines
    // that follow.
    g.SetBlendMode(1);
    g.SetLineWidth(1.0f);
}

void GameScene::DrawMark(QelGraphics3D& g, const matrix44& billboard, float lineBrightness) {
    for (MarkInfo& info : m_judge.infos()) {
        drawOneMark(g, billboard, lineBrightness, info, *info.mark, false);
        // A DualFlick's second hand is drawn with the same judgement.
        if (info.mark->kind == kMarkDualFlick && info.mark->paired != nullptr)
            drawOneMark(g, billboard, lineBrightness, info, *info.mark->paired, true);
    }
}

// Draws the ticks of a mark as points circling a hub; each swings round to meet the route at its
// own time and is judged separately.
void GameScene::drawMerryGoRound(QelGraphics3D& g, const matrix44& billboard, MarkInfo& info,
                                 VeskMarkData& m) {
    const float t = static_cast<float>(m_displayTime);
    const float frameF = getGameCount(2);
    const float b = m_beat;
    QelEffectManager& em = m_app.GetEffectManager();
    const vector3 k = plus(m.routePosition, m.direction);
    const bool adlib = m.arrange != 0;
    bool played = false;
    for (int i = 0; i < info.subTickCount; ++i) {
        // With a beat of 500 ms and an interval of 0.5, tick 3 comes 750 ms after the mark's own
        // time.
        const float lead = b * m.subTickInterval * static_cast<float>(i);
        const float ti = static_cast<float>(m.time) + lead;
        vector3 q = m_chart.GetWayPosition(ti);
        q.Sub(k);
        matrix44 r;
        // The angle is 0 when t equals ti, so the tick sits exactly on the route when it is due.
        // One beat earlier it is a full orbitTurn behind.
        r.RotateRad(m.orbitAxis, (t - ti) / b * m.orbitTurn * kPi / 180.0f);
        q.Mul(r);
        const vector3 pi = plus(k, q);
        if (m.displayFlagB && !adlib)
            g.DrawLine(k, pi,
                       static_cast<int>(brightnessScaled(m.colour, 0.25f + 0.375f * m_beatFraction, 0xFF)),
                       static_cast<int>(brightnessScaled(m.colour, 0.25f + 0.375f * m_beatFraction, 0xFF)));
        // Shifting the time back by the lead lets every tick use the mark's single appear and
        // disappear window.
        const float ai = calcMarkerAlpha(t - lead, m);
        const bool vi = ai > 0.0f && checkMarkerDispSpEffect(t, lead + static_cast<float>(m.time));
        const int judgeTime = info.subTickTimes[i];
        const unsigned rank = rankOf(info.subTickRanks[i]);
        if ((m_player.circlesAll || (adlib && m_player.circlesAdlib)) && t < ti && judgeTime < 0 && vi) {
            // With the window opening 100 ms before the tick, span is 200: the circle is at half
            // size 100 ms ahead, closes at the tick and stays at 1 when further off.
            const float span = 2.0f * (ti - (m.earlyBound + lead));
            drawHitTimingCircle(g, billboard, pi, span > 0.0f ? std::min((ti - t) / span, 1.0f) : 1.0f, ai);
        }
        EffectData* e = nullptr;
        int effect = 3;
        if (rank == 1) {
            // The effect number is stored while it is passed, because the frame count below has to
            // be asked of the same effect.
            e = playMarkEffect(1, effect = 2, 1, 0);
        } else if (rank >= 2) {
            if (m.display2 >= 0 && (m.display4 >= 0 || m.display3 >= 0))
                e = playMarkEffect(1, effect = m.display4 >= 0 ? m.display4 : m.display3, 2, m.display2 - 14);
            if (e != nullptr) {
                e->m_color = colourOf(m.colour2);
                e->m_direction = info.hitDirection;
            }
        } else if (vi && m_judge.getMarkerAnimeIndex(&m) >= 0) {
            e = playMarkEffect(1, effect, 1, m_judge.getMarkerAnimeIndex(&m) - 1);
            if (e != nullptr) e->m_color = colourOf(m.colour);
        }
        if (e != nullptr) {
            // A waiting tick loops with the beat, while a judged one plays from its judge time:
            // the elapsed milliseconds turned into frames.
            e->m_frame =
                judgeTime < 0
                    ? static_cast<int>(m_beatFraction * static_cast<float>(em.CalcPlayFrame(1, effect)))
                    : static_cast<int>((frameF * kVeskFrameMs - static_cast<float>(judgeTime)) /
                                       kVeskFrameMs);
            e->m_position = pi;
            e->m_color.a *= ai;
        }
        if (rank == 1) drawMarkMessage(false, rank, judgeTime, m.lateBound + lead, b);
        if (rank != 0) played = true;
    }
    // The name stays at the hub until any tick has been judged.
    if (!played) postStaffName(m, k);
}

void GameScene::drawOneMark(QelGraphics3D& g, const matrix44& billboard, float lineBrightness, MarkInfo& info,
                            VeskMarkData& m, bool paired) {
    const float t = static_cast<float>(m_displayTime);
    const float frameF = getGameCount(2);
    const int frame = static_cast<int>(frameF);
    const float b = m_beat;
    QelEffectManager& em = m_app.GetEffectManager();
    // Simplified play changes only how the mark is drawn: directional kinds become their plain
    // counterparts here, and m.kind is left alone.
    const bool simplified = m_player.itemType == 4 && !m_micPlay;
    int kind = m.kind;
    if (simplified)
        kind = kind == kMarkFlick       ? kMarkTap
               : kind == kMarkSlideHold ? kMarkHold
               : kind == kMarkDualFlick ? kMarkDualTap
                                        : kind;
    const float alpha = calcMarkerAlpha(t, m);
    const bool visible = checkMarkerDispSpEffect(t, static_cast<float>(m.time)) && alpha > 0.0f;
    // Handled before everything else since its ticks have their own positions and results. The
    // paired pass is skipped, or the whole wheel would be drawn twice.
    if (m.kind == kMarkMerryGoRound) {
        if (frame >= m.appearFrame && frame <= m.disappearFrame && !paired)
            drawMerryGoRound(g, billboard, info, m);
        return;
    }
    if (frame < m.appearFrame || frame > m.disappearFrame) return;
    const bool adlib = m.arrange != 0;
    const bool judged = info.isEvaluated();
    const unsigned rank = rankOf(info.rank);

    const VeskDrawRules::GlideInput glide = VeskPlayEffects::markGlide(m, b, kVeskFrameMs);
    // Once judged, the glide is held at the judge time, so the mark stops where it was hit and
    // does not slide on.
    const float progress = VeskDrawRules::glideProgress(
        glide, judged ? static_cast<float>(info.judgeTime) / kVeskFrameMs : frameF);
    vector3 position = plus(m.routePosition, m.direction,
                            VeskDrawRules::glideOffsetFactor(progress, m.curveCount, m.curveFactor));
    vector3 lineFrom = plus(m.routePosition, m.direction);
    vector3 lineTo = m.routePosition;
    // A curved mark has its guide line start at the curve's beginning and end at the moving mark;
    // a straight one has a fixed line to the route.
    if (m.curveCount >= 1) {
        lineFrom = plus(m.routePosition, m.direction, VeskDrawRules::glideCurveStart(m.curveFactor));
        lineTo = position;
    }
    const bool isLong = m.IsMarkLongShot();
    if (isLong) {
        drawLongShotEffect(g, info, m, alpha);
        // The glide position no longer fits a long mark that is over: a judged one stays where it
        // was judged and an unjudged one rests at its end.
        if (judged)
            position = m_chart.GetWayPosition(static_cast<float>(info.judgeTime));
        else if (t > m.longEndTime)
            position = m_chart.GetWayPosition(m.longEndTime);
    }
    if ((m_player.circlesAll || (adlib && m_player.circlesAdlib)) && t < static_cast<float>(m.time) &&
        !judged && visible) {
        // With bounds of 900 and 1100, span is 400: the circle is full until 700, half size at 900
        // and a quarter at the mark's time of 1000.
        const float span = 2.0f * (m.lateBound - m.earlyBound);
        drawHitTimingCircle(g, billboard, position,
                            span > 0.0f ? std::min((m.lateBound - t) / span, 1.0f) : 1.0f, alpha);
    }
    const int anim = m_judge.getMarkerAnimeIndex(&m);
    const int spriteFrames = em.CalcPlayFrame(1, 3);
    // Reads position when called, so it may be used only after the long mark's adjustment above.
    auto sprite = [&](const vector3& extra) {
        if (EffectData* e = playMarkEffect(1, 3, 1, anim - 1)) {
            e->m_position = position;
            e->m_extraOffset = extra;
            e->m_frame = static_cast<int>(m_beatFraction * static_cast<float>(spriteFrames));
            e->m_color = colourOf(m.colour, alpha);
        }
    };
    // Captured by reference: moving it later also moves the start of the hit effect.
    float judgeFrom = static_cast<float>(info.judgeTime);
    // Rank 1 plays the fixed effect 2; other ranks play the mark's own hit effect, if it has one.
    // The null test covers both a mark without an effect and an exhausted pool.
    auto hitOrMiss = [&](const vector3& extra) {
        EffectData* e = nullptr;
        if (rank == 1) {
            e = playMarkEffect(1, 2, 1, 0);
        } else if (m.display2 >= 0 && (m.display4 >= 0 || m.display3 >= 0)) {
            e = playMarkEffect(1, m.display4 >= 0 ? m.display4 : m.display3, 2, m.display2 - 14);
            if (e != nullptr) {
                e->m_color = colourOf(m.colour2);
                e->m_direction = info.hitDirection;
                e->m_extraOffset = extra;
            }
        }
        if (e == nullptr) return;
        e->m_position = position;
        e->m_frame = static_cast<int>((frameF * kVeskFrameMs - judgeFrom) / kVeskFrameMs);
        e->m_color.a *= alpha;
    };
    if (shownDirectional(kind)) {
        const float a = m.screenAngle * kPi / 180.0f;
        const float f = judged && rank >= 2 ? VeskDrawRules::flyOffFraction(t, info.judgeTime, b) : 0.0f;
        // The y part is negated because effect coordinates run down. At an angle of 90 with f at
        // 0.5 the offset is (0, -64), halfway along the flight.
        const vector3 extra(std::cos(a) * 128.0f * f, -std::sin(a) * 128.0f * f, 0.0f);
        // A hit keeps its sprite for a quarter beat, 125 ms at a beat of 500, so that it can be
        // seen flying off. A miss skips this and goes straight to the other branch.
        if (!judged || (rank >= 2 && t - static_cast<float>(info.judgeTime) < b / 4.0f)) {
            if (m.displayFlagB) drawGuideLine(g, lineFrom, lineTo, m.colour, lineBrightness);
            if (visible && anim >= 0) sprite(extra);
            if (visible) {
                if (EffectData* e = playMarkEffect(1, 39, 1, kind == kMarkSlideHold ? 10 : 0)) {
                    e->m_position = position;
                    e->m_rotation = 90.0f - m.screenAngle;
                    e->m_frame =
                        static_cast<int>(m_beatFraction * static_cast<float>(em.CalcPlayFrame(1, 39)));
                    e->m_color = colourOf(m.colour, alpha);
                }
            }
        } else {
            // For a hit flick the effect begins only after the fly-off, so its start moves by the
            // same quarter beat; otherwise its first frames would be lost.
            if (kind == kMarkFlick || kind == kMarkDualFlick) judgeFrom += b / 4.0f;
            hitOrMiss(extra);
        }
    } else if (judged) {
        // A missed adlib mark shows nothing, and the branch below likewise keeps an unjudged one
        // hidden.
        if (!(rank == 1 && adlib)) hitOrMiss(vector3());
    } else if (!adlib) {
        if (m.displayFlagB) drawGuideLine(g, lineFrom, lineTo, m.colour, lineBrightness);
        // Once a long mark has started, its body takes over and the head sprite is no longer
        // drawn.
        if (!(isLong && t >= static_cast<float>(m.time)) && visible && anim >= 0) sprite(vector3());
    }
    // A name stays beside its mark until the mark turns into its hit or miss effect.
    if (!judged || (shownDirectional(kind) && rank >= 2 && t - static_cast<float>(info.judgeTime) < b / 4.0f))
        postStaffName(m, position);
    if (judged) drawMarkMessage(adlib, info.rank, info.judgeTime, m.lateBound, b);
}
