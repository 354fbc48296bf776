#pragma once
// The play tab's stage route: every opened stage as a node on a track through
// space (or on a straight diagonal list that the hub's sort buttons reorder),
// grown a node at a time by the new-stage sequence, scrolled in nodes by
// drags, and picked by a tap on a node's projected position (result 3 with
// the picked stage in GetPlayInfo()).
//
// The route comes from the save and is outside input: entries whose stage is
// not in the master table draw and pick as empty, shapes and direction rows
// outside 0-9 read as 0, and the point array covers the longer of the stage
// table and the route, so no index reaches past it.
//
// Threads: rendering thread only.
#include <vector>

#include "app/VeskSaveData.h"
#include "engine/framework/QelMath.h"
#include "menu/MenuContext.h"
#include "menu/MenuPlaylistSort.h"
#include "menu/MenuWidget.h"

class QelGraphics3D;
class VeskAppMain;

class MenuRouteView : public MenuWidget {
  public:
    enum State { kStateIdle = 0, kStateHold = 1, kStateMove = 2, kStateFade = 3, kStateIntro = 4 };
    static constexpr int kMessageStartNode = 214;
    static constexpr int kMessageNewStage = 284;
    static constexpr int kHandOverNodes = 12;

    MenuRouteView();
    ~MenuRouteView() override = default;

    using MenuWidget::OnTouch;
    using MenuWidget::Run;

    void Setup();
    void ChangeRoute(int kind, bool sort);
    void Run(int value);
    void Paint(QelGraphics3D& g) override;
    void OnMove(int id, int x, int y, int dx, int dy) override;
    void OnTouch(int id, int x, int y, bool down, int value);
    void SetSortKind(int kind);
    int GetSortKind() const;
    void CalcMatrix(matrix44& projection, matrix44& view, vector3& target);

    // The screen position of route node k under the current camera; false
    // when it is behind the camera or faded out (the test picking uses).
    bool ProjectNode(int k, float& x, float& y) const;

    int GetState() const { return m_state; }
    bool IsAnimating() const { return m_animating; }
    bool IsDragging() const { return m_dragging; }
    bool IsIdle() const { return m_state == kStateIdle && !m_animating; }
    int GetPhase() const { return m_phase; }
    float GetScroll() const { return m_scroll; }
    void SetScroll(float s) { m_scroll = s; }
    float GetMaxScroll() const { return m_maxScroll; }
    float GetVelocity() const { return m_velocity; }
    int GetFlashAlpha() const { return m_flash; }
    uint32_t GetListColour() const { return m_listColour; }
    float GetListOffset() const { return m_listOffset; }
    float GetFadeFactor() const { return m_fade; }
    bool GetSkipAnimation() const { return m_skipAnimation; }
    const MenuPlayInfo& GetPlayInfo() const { return m_playInfo; }
    const vector2& GetPickedPosition() const { return m_pickedPos; }
    int GetPointCount() const { return static_cast<int>(m_points.size()); }
    const vector3* GetPoints() const { return m_points.data(); }
    // Display slot i's stage (-1 empty).
    int GetDisplayStage(int i) const { return i >= 0 && i < kStageMax ? m_display[i].m_stageId : -1; }
    int GetAnnounceCount() const { return m_announceCount; }

  private:
    // The camera of CalcMatrix, without storing it.
    void camera(matrix44& projection, matrix44& view, vector3& target, vector3& eye) const;
    // Screen position of route node k's point, lifted by `lift` in clip units; false behind the camera.
    bool project(const matrix44& projection, const matrix44& view, int k, float lift, float& x,
                 float& y) const;
    // The camera and the background of a painter; returns the nodes' base colour.
    uint32_t beginPaint(QelGraphics3D& g, matrix44& projection, matrix44& view);
    int routeCount() const;
    RouteSaveParam* route() const;
    bool isOpened(int stage) const;
    // Whether stage index s names a master record.
    bool isStage(int stage) const;
    // Writes the pending entry of the next queued stage past the route (state 1); false when none.
    bool takeQueuedStage();
    void copyDisplay();
    void runIdle();
    void runScrolling();
    void pick(int x, int y);
    float nodeAlpha(int k) const;

    // Painters.
    void paintRoute(QelGraphics3D& g);
    void paintList(QelGraphics3D& g);
    void paintChange(QelGraphics3D& g);
    void paintBackground(QelGraphics3D& g, const vector3& target);
    void paintRouteLine(QelGraphics3D& g, int xOffset, bool cut);
    void paintGlow(QelGraphics3D& g, int colour, int alpha);
    void paintBeginning(QelGraphics3D& g, int stage);
    void paintNodeArt(QelGraphics3D& g, int slot, int stage, int colour, bool list, bool glow);
    void paintRouteTexts(QelGraphics3D& g, float fade, float scrollRef);
    void paintListTexts(QelGraphics3D& g, float fade, float scrollRef);
    void paintTitleMiddle(QelGraphics3D& g, const char* text, int length, int x, int y);
    void paintDifficultyLine(QelGraphics3D& g, int colour, int x, int y, int stage, int anchor);
    void paintRatingIcon(QelGraphics3D& g, int colour, int x, int y, int rating);
    void paintFlash(QelGraphics3D& g) const;
    void paintScrollBar(QelGraphics3D& g) const;
    // The change animation's step for this painted frame.
    void stepChange();
    void nextPhase();
    void skipChange();
    void startChange(int pending);

    // Change animation.
    bool m_animating = false;
    int m_phase = 0;
    const int* m_sequence = nullptr;
    int m_sequenceIndex = 0;
    int m_phaseFrame = 0;
    int m_pendingKind = 0;
    std::vector<float> m_scales;
    float m_savedScroll = 0.0f;
    vector3 m_eye;
    vector3 m_target;
    bool m_skipAnimation = false;
    bool m_skipNewStage = false;
    uint32_t m_listColour = 0;
    float m_listOffset = 0.0f;
    float m_fade = 1.0f;
    vector3 m_startPoint;
    vector3 m_endPoint;
    vector3 m_direction;
    int m_reachedFrames = 0;

    RouteSaveParam m_display[kStageMax];
    int m_moveCounter = 0;
    int m_queueCursor = 0;
    int m_announce[kStageMax] = {};
    int m_announceCount = 0;
    int m_announceCursor = 0;
    std::vector<vector3> m_points;
    float m_maxScroll = 0.0f;
    float m_scroll = 0.0f;
    float m_drag = 0.0f;
    float m_velocity = 0.0f;
    bool m_dragging = false;
    bool m_touching = false;
    MenuPlayInfo m_playInfo;
    int m_state = kStateIdle;
    int m_stateFrame = 0;
    int m_pulse = 0;
    int m_flash = 0;
    vector2 m_pickedPos;
    int m_blink = 0;
};
