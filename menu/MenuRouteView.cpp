/*
 * Runs the stage route screen, where the nodes lie along a 3D track or in a straight list. The
 * save record holds the route, m_display holds the order shown, and m_points holds the track that
 * camera, projection and picking share. Setup must come first, as it repairs the route and builds
 * both. Touch handlers then only gather input, and Run applies it once per call. A newly won stage
 * waits in the slot past the route while Run passes through hold, move and fade, and joins the
 * route at the end of the move.
 */
#include "menu/MenuRouteView.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/MenuOutsideData.h"
#include "app/VeskAppMain.h"
#include "app/VeskMessageFormat.h"
#include "engine/framework/QelView.h"
#include "engine/host/SystemClass.h"
#include "engine/host/veskViewController.h"
#include "menu/MenuPlayNode.h"
#include "menu/MenuRouteGeometry.h"

namespace {

constexpr int kSeNewStage = 17;
constexpr int kFlagIntroPending = 115;
constexpr int kFlagIntroDone = 103;

bool isDifficultySort(int kind) {
    // Relies on the difficulty kinds being one unbroken run of the enum, 24 to 35.
    return kind >= kSortEasyAsc && kind <= kSortAcHardDesc;
}

}  // namespace

MenuRouteView::MenuRouteView() {
    // -1 marks an empty slot. 0 would not do, because it is the index of a real stage.
    for (RouteSaveParam& e : m_display) e.m_stageId = -1;
}

int MenuRouteView::routeCount() const {
    VeskAppMain* app = VeskAppMain::GetMain();
    if (app == nullptr) return 0;
    // The saved count is clamped here because it is used to index the route and display arrays,
    // which hold kStageMax entries.
    return std::min(std::max(app->GetSaveData().m_routeCount, 0), kStageMax);
}

RouteSaveParam* MenuRouteView::route() const {
    VeskAppMain* app = VeskAppMain::GetMain();
    // This points into the save data itself, so writing through it changes the save record.
    return app != nullptr ? app->GetSaveData().m_route : nullptr;
}

bool MenuRouteView::isStage(int stage) const {
    return MenuStageParam(stage) != nullptr;
}

bool MenuRouteView::isOpened(int stage) const {
    const StageSaveParam* s = MenuStageSave(stage);
    return s != nullptr && (s->m_flags & kFlagUnlocked) != 0;
}

int MenuRouteView::GetSortKind() const {
    VeskAppMain* app = VeskAppMain::GetMain();
    // Without an app the answer 0 equals kSortRoute3D, the track view.
    return app != nullptr ? app->GetSaveData().m_sortKind : 0;
}

void MenuRouteView::copyDisplay() {
    const RouteSaveParam* r = route();
    const int n = routeCount();
    // All slots are rewritten, so those past the route go back to -1. A pending entry is left out
    // as well, since routeCount does not include it.
    for (int i = 0; i < kStageMax; ++i) {
        m_display[i] = RouteSaveParam();
        m_display[i].m_stageId = -1;
        if (r != nullptr && i < n) m_display[i] = r[i];
    }
}

bool MenuRouteView::takeQueuedStage() {
    VeskAppMain* app = VeskAppMain::GetMain();
    if (app == nullptr) return false;
    if (m_queueCursor >= app->GetAddStageCount()) return false;
    const int stage = app->GetAddStageList()[m_queueCursor];
    // The cursor moves on before the checks, so a refused stage is not tried again on the next
    // call.
    ++m_queueCursor;
    const int n = routeCount();
    // The pending entry lives in the slot past the route, which a full route does not have.
    if (!isStage(stage) || app->isExistRouteSaveParam(stage) || n >= kStageMax) return false;
    // The entry is written but m_routeCount is not raised. Until the move state commits it, the
    // track can show the new segment while lists and picking still end at the old last node.
    RouteSaveParam& e = app->GetSaveData().m_route[n];
    e.m_stageId = static_cast<int16_t>(stage);
    e.m_direction = static_cast<uint8_t>(GetRand(10));
    e.m_shape = static_cast<uint8_t>(GetRand(10));
    return true;
}

void MenuRouteView::Setup() {
    m_queueCursor = 0;
    m_scroll = 0.0f;
    m_drag = 0.0f;
    m_velocity = 0.0f;
    m_dragging = false;
    m_touching = false;
    m_state = kStateIdle;
    m_stateFrame = 0;
    m_pulse = 0;
    m_blink = 0;
    m_moveCounter = 0;
    m_announceCount = 0;
    m_announceCursor = 0;
    std::fill(std::begin(m_announce), std::end(m_announce), -1);

    VeskAppMain* app = VeskAppMain::GetMain();
    if (app == nullptr) return;
    VeskSaveData& save = app->GetSaveData();
    // Stores the clamped count back, because the loop below uses it directly as the write index.
    save.m_routeCount = routeCount();
    const int stages = std::min(app->GetMasterData().m_stageCount, kStageMax);
    for (int i = 0; i < stages && save.m_routeCount < kStageMax; ++i) {
        if (!app->GetMasterData().m_stages[i].isAvailable()) continue;
        // Stage 0 is added even while it is still locked; every other stage must be unlocked
        // first.
        if (i != 0 && !isOpened(i)) continue;
        if (app->isExistRouteSaveParam(i)) continue;
        RouteSaveParam& e = save.m_route[save.m_routeCount];
        e.m_stageId = static_cast<int16_t>(i);
        e.m_direction = static_cast<uint8_t>(GetRand(10));
        e.m_shape = static_cast<uint8_t>(GetRand(10));
        ++save.m_routeCount;
        app->SaveGameData();
        // Run later shows one message for each stage noted here.
        if (m_announceCount < kStageMax) m_announce[m_announceCount++] = i;
    }
    // Set before a queued stage is taken, so the camera holds on the last node that is already
    // part of the route.
    m_maxScroll = static_cast<float>(std::max(routeCount() - 1, 0));

    if (takeQueuedStage()) {
        m_state = kStateHold;
        // The arrival of a new stage is shown on the track, whatever order was saved.
        save.m_sortKind = kSortRoute3D;
    }
    m_animating = false;
    m_phase = 0;
    m_phaseFrame = 0;
    m_sequenceIndex = 0;
    copyDisplay();
    if (save.m_sortKind == kSortRoute3D) {
        m_listColour = 0;
        m_listOffset = 0.0f;
    } else {
        m_listColour = 0xFFFFFFFFu;
        // The list is shifted sideways by a share of the screen width. A factor of 0.9 on a width
        // of 640 gives 180.
        m_listOffset = SwitchAspectValue(1.05f, 0.9f, 0.9f) * GetScreenWidth() * 0.3125f;
    }
    // Comes after takeQueuedStage so that the points include the pending segment.
    ChangeRoute(save.m_sortKind, true);
}

void MenuRouteView::ChangeRoute(int kind, bool sort) {
    VeskAppMain* app = VeskAppMain::GetMain();
    const int stages = app != nullptr ? app->GetMasterData().m_stageCount : 0;
    const int n = MenuRoutePointCount(stages, routeCount());
    m_points.assign(static_cast<size_t>(n), vector3());
    // The whole route array is passed, not just the counted part, so that the pending entry's
    // shape and direction are read too.
    MenuBuildRoutePoints(route(), route() != nullptr ? kStageMax : 0, kind != kSortRoute3D, m_points.data(),
                         n);
    if (!sort || app == nullptr) return;
    PlaylistEntry entries[kStageMax];
    const int count = routeCount();
    MenuSortPlaylist(kind, route(), count, app->GetMasterData(), entries);
    copyDisplay();
    // Only the stage indices are reordered. Shape and direction stay with their position, so the
    // track keeps its form whatever order is shown.
    for (int i = 0; i < count; ++i) m_display[i].m_stageId = entries[i].stageId;
}

void MenuRouteView::SetSortKind(int kind) {
    VeskAppMain* app = VeskAppMain::GetMain();
    if (app == nullptr) return;
    VeskMenuKeep& keep = app->GetMenuKeep();
    const int saved = GetSortKind();
    // Leaving a difficulty order remembers it, and coming back to any difficulty order from
    // another kind restores it. After going from 27 to 22, choosing 24 brings back 27. Between two
    // difficulty orders the choice is taken as given.
    if (isDifficultySort(saved))
        keep.lastDifficultySort = saved;
    else if (isDifficultySort(kind) && isDifficultySort(keep.lastDifficultySort))
        kind = keep.lastDifficultySort;
    // Track to track or list to list keeps the layout, so the change is immediate. Only a switch
    // between the two goes through startChange.
    if ((kind == kSortRoute3D) == (saved == kSortRoute3D)) {
        app->GetSaveData().m_sortKind = kind;
        ChangeRoute(kind, true);
        return;
    }
    startChange(kind);
}

void MenuRouteView::camera(matrix44& projection, matrix44& view, vector3& target, vector3& eye) const {
    const float w = static_cast<float>(GetScreenWidth());
    const float h = static_cast<float>(std::max(GetScreenHeight(), 1));
    projection.Perspective(SwitchAspectValue(60.0f, 68.5f, 75.0f), w / h, 1.0f, 4000.0f);
    const vector3 up(0.0f, 0.0f, 1.0f);
    // During a layout change the stored camera is used instead of one derived from the scroll
    // position.
    if (m_animating) {
        target = m_target;
        eye = m_eye;
        view.LookAt(eye, target, up);
        return;
    }
    // With one node the maximum scroll is 0: the camera stays on the first segment.
    const float f = m_scroll * kRoutePointsPerStage;
    // The last usable segment starts one point before the end. With m_maxScroll and m_scroll both
    // 2, f is 64, i is 63 and the remainder of 1 lands exactly on point 64.
    const int last = std::max(0, static_cast<int>(m_maxScroll * kRoutePointsPerStage) - 1);
    int i = std::min(std::max(static_cast<int>(f), 0), last);
    i = std::min(i, std::max(GetPointCount() - 2, 0));
    target = MenuRouteTrackPoint(m_points.data(), GetPointCount(), static_cast<float>(i));
    if (GetPointCount() > i + 1) {
        vector3 d = m_points[static_cast<size_t>(i) + 1];
        d -= m_points[static_cast<size_t>(i)];
        // The remainder is not clamped, so scrolling past an end continues along the end segment's
        // line. At scroll -0.5, f is -16 and the target lies 16 point steps before the origin.
        d *= f - static_cast<float>(i);
        target += d;
    }
    eye = target;
    eye += vector3(0.0f, 256.0f, 256.0f);
    view.LookAt(eye, target, up);
}

void MenuRouteView::CalcMatrix(matrix44& projection, matrix44& view, vector3& target) {
    vector3 eye;
    camera(projection, view, target, eye);
    // Keeps the computed camera in the members that camera reads back while animating. camera
    // itself is const, so ProjectNode can call it without disturbing them.
    m_target = target;
    m_eye = eye;
}

bool MenuRouteView::project(const matrix44& projection, const matrix44& view, int k, float lift, float& x,
                            float& y) const {
    const size_t idx = static_cast<size_t>(k) * kRoutePointsPerStage;
    if (k < 0 || idx >= m_points.size()) return false;
    vector3 p = m_points[idx];
    p.Mul(view);
    p.Mul(projection);
    // Rejects points behind or very near the camera before p.z is used as a divisor.
    if (p.z <= 1.0f) return false;
    const float wh = GetScreenWidth() / 2.0f;
    const float hh = GetScreenHeight() / 2.0f;
    // lift is applied before the division, so its effect on the screen shrinks with distance.
    y = hh - hh * (p.y - lift) / p.z;
    x = wh + wh * p.x / p.z;
    return true;
}

float MenuRouteView::nodeAlpha(int k) const {
    const float d = std::fabs(m_scroll - static_cast<float>(k));
    // On the track a node is opaque up to about 1 node from the scroll position and gone at 1.5;
    // in the list the limits are about 2 and 3. The result can be negative, so callers must test
    // it.
    const float a = GetSortKind() == kSortRoute3D ? 768.0f - d * 512.0f : 768.0f - d * 256.0f;
    return std::min(a, 255.0f);
}

bool MenuRouteView::ProjectNode(int k, float& x, float& y) const {
    matrix44 proj;
    matrix44 view;
    vector3 target;
    vector3 eye;
    camera(proj, view, target, eye);
    // A node that has faded out counts as not projected, which also keeps it from being picked.
    if (!project(proj, view, k, 0.0f, x, y) || static_cast<int>(nodeAlpha(k)) <= 0) return false;
    x += m_listOffset;
    return true;
}

void MenuRouteView::pick(int tx, int ty) {
    const bool list = GetSortKind() != kSortRoute3D;
    const int h = GetScreenHeight();
    const int n = routeCount();
    // The first match in display order wins when nodes overlap on the screen.
    for (int k = 0; k < n; ++k) {
        const int stage = m_display[k].m_stageId;
        if (!isStage(stage)) continue;
        float x = 0.0f;
        float y = 0.0f;
        if (!ProjectNode(k, x, y)) continue;
        // In the list any x will do, but rows within 80 units of the top or bottom edge take no
        // taps. On the track the tap must also lie within 32 units sideways.
        if (list && !(y > 80.0f && y < h - 80.0f)) continue;
        if (!list && !(x - 32.0f <= tx && tx < x + 32.0f)) continue;
        if (!(y - 32.0f <= ty && ty < y + 32.0f)) continue;
        m_pickedPos = vector2(x, y);
        m_playInfo = MenuPlayInfo();
        m_playInfo.stageId = stage;
        MenuOutsideData* out = GetMenuOutsideData();
        // Cleared for every stage, so that route data from an earlier pick of stage 0 does not
        // stay behind.
        out->ResetRouteData();
        if (stage == 0) {
            // A locked start stage swallows the tap: the search ends and no result is set.
            if (!isOpened(0)) return;
            const int nodes = std::min(n, kHandOverNodes);
            // At most kHandOverNodes nodes are handed over. Three nodes pass 64 as the index of
            // the last node's point.
            out->SetRouteData((nodes - 1) * kRoutePointsPerStage, m_points.data(), kRoutePointsPerStage,
                              nodes);
        }
        result = kResultActivated;
        return;
    }
}

void MenuRouteView::OnMove(int, int, int, int, int dy) {
    ++m_moveCounter;
    // The first four moves are ignored unless one is at least 16 units, so a slightly shaky tap
    // stays a tap. A large move lifts the counter past the limit, and smaller ones then count as
    // well.
    if (m_moveCounter < 5) {
        if (std::abs(dy) < 16) return;
        m_moveCounter += 5;
    }
    // Moves add up until runScrolling uses them. 256 units make one node.
    m_drag += static_cast<float>(dy) / 256.0f;
    m_dragging = true;
}

void MenuRouteView::OnTouch(int, int x, int y, bool down, int) {
    // A press during the new stage sequence only asks Run to shorten it.
    if (m_state >= kStateHold && m_state <= kStateFade && down) m_skipNewStage = true;
    if (m_state != kStateIdle) return;
    m_touching = down;
    if (down) {
        // A press while the view is still gliding counts as a drag, so its release stops there and
        // picks nothing.
        m_dragging = m_velocity != 0.0f;
        return;
    }
    if (m_dragging) {
        m_dragging = false;
        m_moveCounter = 0;
        return;
    }
    if (!m_animating) pick(x, y);
}

void MenuRouteView::runScrolling() {
    const float m = static_cast<float>(std::max(routeCount() - 1, 0));
    if (m_scroll < 0.0f) {
        // Past an end the view is pulled back by a tenth of the overshoot, and the return speed is
        // capped at that same value. At scroll -1 with velocity -0.3, k is 0.1 and the velocity
        // becomes -0.2.
        const float k = -0.1f * m_scroll;
        m_velocity = std::min(m_velocity + k, k);
    }
    if (m_scroll > m) {
        const float k = -0.1f * (m_scroll - m);
        m_velocity = std::max(m_velocity + k, k);
    }
    if (!m_touching) {
        m_scroll += m_velocity;
        m_velocity *= 0.98f;
    } else {
        // List nodes lie closer together, so the same finger travel covers 2.75 times as many.
        if (GetSortKind() != kSortRoute3D) m_drag *= 2.75f;
        m_scroll += m_drag;
        // Averaging the drag into the velocity leaves a smoothed speed that carries on after
        // release.
        m_velocity = (m_drag + m_velocity) * 0.5f;
    }
    // The decay alone would never reach zero, and OnTouch compares with exactly 0 to tell a
    // resting view from a gliding one.
    if (m_velocity > -0.001f && m_velocity < 0.001f) m_velocity = 0.0f;
    m_drag = 0.0f;
}

void MenuRouteView::runIdle() {
    VeskAppMain* app = VeskAppMain::GetMain();
    if (app->GetTutorialFlag(kFlagIntroPending)) {
        // Eases back to the start node before the intro begins and blocks normal scrolling
        // meanwhile. From scroll 1.0 this takes about 72 calls.
        m_scroll *= 15.0f / 16.0f;
        if (m_scroll < 0.01f) {
            m_state = kStateIntro;
            m_stateFrame = 0;
        }
        return;
    }
    if (!m_animating) runScrolling();
    if (takeQueuedStage()) {
        m_state = kStateHold;
        m_stateFrame = 0;
        // Only the track needs new points for the pending segment. List steps are the same for
        // every entry, and the point count already includes one more node.
        if (GetSortKind() == kSortRoute3D) ChangeRoute(kSortRoute3D, true);
    }
}

void MenuRouteView::Run(int) {
    VeskAppMain* app = VeskAppMain::GetMain();
    if (app == nullptr) return;
    // Messages go out one per call, and the early return holds back scrolling and the state
    // machine until all have been started.
    if (m_announceCursor < m_announceCount) {
        const StageParam* s = MenuStageParam(m_announce[m_announceCursor]);
        char text[512];
        vesk_formatMessage(text, sizeof text, app->GetSystemMessage(kMessageNewStage),
                           {s != nullptr ? s->m_title : ""});
        app->StartMsgWindow(text);
        ++m_announceCursor;
        return;
    }
    ++m_pulse;
    ++m_blink;
    VeskSaveData& save = app->GetSaveData();
    const int f = m_stateFrame + 1;
    switch (m_state) {
        case kStateIdle:
            runIdle();
            break;
        case kStateHold:
            m_stateFrame = m_skipNewStage ? 60 : f;
            // Pins the view to the old last node, so the move always starts from there.
            m_scroll = m_maxScroll;
            m_savedScroll = m_maxScroll;
            if (m_stateFrame >= 60) {
                m_state = kStateMove;
                m_stateFrame = 0;
            }
            break;
        case kStateMove: {
            m_stateFrame = m_skipNewStage ? 60 : f;
            const int n = routeCount();
            // The scroll limit grows by one node over 60 frames, and the view closes an eighth of
            // the gap each time. With 5 nodes the limit is 4.5 at frame 30.
            m_maxScroll = static_cast<float>(n - 1) + m_stateFrame / 60.0f;
            m_scroll = (7.0f * m_scroll + m_maxScroll) / 8.0f;
            if (m_stateFrame < 60) break;
            app->PlaySE(kSeNewStage);
            m_flash = 255;
            m_scroll = m_maxScroll;
            save.m_routeView = m_maxScroll;
            if (n < kStageMax) {
                // The new stage is unlocked while n still names its slot. Raising the count then
                // makes it a regular part of the route, and both changes precede the save.
                if (StageSaveParam* ss = MenuStageSave(save.m_route[n].m_stageId))
                    ss->m_flags |= kFlagUnlocked;
                save.m_routeCount = n + 1;
            }
            app->SaveGameData();
            // A sorted list falls back to route order, because only there is the new stage the
            // last node, where the camera has just arrived.
            save.m_sortKind = save.m_sortKind != kSortRoute3D ? kSortRouteOrder : kSortRoute3D;
            ChangeRoute(save.m_sortKind, true);
            copyDisplay();
            m_maxScroll = static_cast<float>(std::max(routeCount() - 1, 0));
            m_state = kStateFade;
            m_stateFrame = 0;
            break;
        }
        case kStateFade:
            m_stateFrame = m_skipNewStage ? 120 : f;
            // Starts above 255 so the flash stays full for the first 24 frames, then fades: frame
            // 60 gives 160.
            m_flash = std::min(320 - m_stateFrame * 320 / 120, 255);
            if (m_stateFrame < 120) break;
            m_flash = 0;
            m_skipNewStage = false;
            m_stateFrame = 0;
            if (takeQueuedStage()) {
                m_state = kStateHold;
                if (GetSortKind() == kSortRoute3D) ChangeRoute(kSortRoute3D, true);
            } else {
                m_state = kStateIdle;
                // The list and the cursor that indexes it are reset together.
                app->ClearAddStages();
                m_queueCursor = 0;
            }
            break;
        case kStateIntro:
            m_stateFrame = f;
            // The flash rises to full at frame 30, where stage 0 is unlocked behind it. It stays
            // full until frame 60 and then falls, with 127 at frame 90.
            if (f < 30) {
                m_flash = f * 255 / 30;
            } else if (f == 30) {
                m_flash = 255;
                app->PlaySE(kSeNewStage);
                if (StageSaveParam* ss = MenuStageSave(0)) ss->m_flags |= kFlagUnlocked;
            } else if (f < 120) {
                m_flash = std::min((120 - f) * 255 / 60, 255);
            } else if (f >= 180) {
                m_flash = 0;
                app->SetTutorialFlag(kFlagIntroDone, true);
                m_state = kStateIdle;
                m_stateFrame = 0;
            }
            break;
        default:
            m_state = kStateIdle;
            break;
    }
    // Drops touches during the first frames of a phase, so a finger still down from the tap that
    // started the change does not skip it. Only a new press after frame 29 does.
    if (m_phaseFrame >= 1 && m_phaseFrame <= 29) m_touching = false;
    if (m_animating && m_phase != 0 && m_touching && m_phaseFrame > 29) m_skipAnimation = true;
}
