#include "app/MenuOutsideData.h"

MenuOutsideData::~MenuOutsideData() {
    delete[] m_routePoints;
}

void MenuOutsideData::Initialize() {
    Reset();
    // The route copy is freed rather than dropped, so that it cannot leak.
    ResetRouteData();
}

void MenuOutsideData::Reset() {
    m_stageId = -1;
    m_difficulty = -1;
    m_replay = false;
    m_avatarId = -1;
    m_itemId = -1;
    m_skinId = -1;
    m_startMenu = 0;
}

void MenuOutsideData::SetRouteData(int count, const vector3* points, int pointsPerStage, int stageCount) {
    if (count < 1 || points == nullptr) return;
    vector3* copy = new vector3[count];
    for (int i = 0; i < count; ++i) copy[i] = points[i];
    delete[] m_routePoints;
    m_routePoints = copy;
    m_routePointCount = count;
    m_pointsPerStage = pointsPerStage;
    m_routeStageCount = stageCount;
}

void MenuOutsideData::ResetRouteData() {
    delete[] m_routePoints;
    m_routePoints = nullptr;
    m_routePointCount = 0;
    m_pointsPerStage = 0;
    m_routeStageCount = 0;
}

MenuOutsideData* GetMenuOutsideData() {
    // Built on first use and destroyed after everything made before it; the
    // event and the route copy use only operator new, so nothing here
    // outlives what it frees with.
    static MenuOutsideData data;
    return &data;
}
