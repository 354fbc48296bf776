#pragma once
// The record the menus and the play scene hand each other: what to play, the
// route copy picked in the stage route view, the event being played and the
// menu to open on the way back. One static instance outlives every scene.
//
// Threads: rendering thread only.
#include "app/EventInfo.h"
#include "app/SmartPtr.h"
#include "engine/framework/QelMath.h"

class MenuOutsideData {
  public:
    MenuOutsideData() = default;
    ~MenuOutsideData();
    MenuOutsideData(const MenuOutsideData&) = delete;
    MenuOutsideData& operator=(const MenuOutsideData&) = delete;

    // Every field but the event to its value at load (the route copy freed).
    void Initialize();
    // Selection back to none; the route copy and the event stay.
    void Reset();
    // Keeps an owned copy of count points; nothing when count < 1 or points is null.
    void SetRouteData(int count, const vector3* points, int pointsPerStage, int stageCount);
    void ResetRouteData();

    int m_stageId = -1;
    int m_difficulty = -1;
    bool m_replay = false;
    int m_avatarId = -1;
    int m_itemId = -1;
    int m_skinId = -1;
    int m_routePointCount = 0;
    vector3* m_routePoints = nullptr;  // owned, m_routePointCount entries
    int m_pointsPerStage = 0;
    int m_routeStageCount = 0;
    SmartPtr<EventInfo> m_event;
    int m_startMenu = 0;
};

MenuOutsideData* GetMenuOutsideData();
