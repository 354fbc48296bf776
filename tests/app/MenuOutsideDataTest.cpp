/*
 * Pins down what each way of clearing MenuOutsideData leaves in place. SetRouteData stores a copy
 * of the caller's points; Reset clears the selection but leaves route and event alone,
 * ResetRouteData frees the route, and Initialize clears selection and route and keeps the event.
 */
#include "app/MenuOutsideData.h"

#include <gtest/gtest.h>

namespace {

TEST(MenuOutsideData, ZeroCountOrNoPointsKeepThePreviousRoute) {
    MenuOutsideData d;
    const vector3 first[2] = {vector3(1, 2, 3), vector3(4, 5, 6)};
    d.SetRouteData(2, first, 2, 2);
    const vector3 second[1] = {vector3(9, 9, 9)};
    // Both calls are ignored as a whole: the 4 and the 1 leave no trace in m_pointsPerStage
    // either.
    d.SetRouteData(0, second, 4, 1);
    d.SetRouteData(1, nullptr, 4, 1);
    ASSERT_EQ(d.m_routePointCount, 2);
    EXPECT_EQ(d.m_routePoints[1].z, 6.0f);
    EXPECT_EQ(d.m_pointsPerStage, 2);
    // A new route replaces the old copy (which is freed: LeakSanitizer watches).
    d.SetRouteData(1, second, 1, 1);
    EXPECT_EQ(d.m_routePoints[0].x, 9.0f);
    // The points are copied, so the caller's array need not outlive the call.
    EXPECT_NE(d.m_routePoints, second);
}

TEST(MenuOutsideData, ResetKeepsRouteAndEventWhileResetRouteDataFreesTheCopy) {
    MenuOutsideData d;
    const vector3 points[3] = {};
    d.SetRouteData(3, points, 3, 2);
    d.m_event = MakeSmartPtr<EventInfo>();
    d.m_stageId = 5;
    d.m_replay = true;
    d.m_startMenu = 11;
    d.Reset();
    EXPECT_EQ(d.m_stageId, -1);
    EXPECT_FALSE(d.m_replay);
    EXPECT_EQ(d.m_startMenu, 0);
    EXPECT_EQ(d.m_routePointCount, 3);
    EXPECT_FALSE(d.m_event.IsNull());
    d.ResetRouteData();
    EXPECT_EQ(d.m_routePoints, nullptr);
    EXPECT_EQ(d.m_routePointCount, 0);
    EXPECT_EQ(d.m_routeStageCount, 0);
}

TEST(MenuOutsideData, TheStaticRecordStartsWithTheLoadValues) {
    MenuOutsideData* d = GetMenuOutsideData();
    ASSERT_EQ(d, GetMenuOutsideData());
    // The record is shared by the whole process, so it is put back to its starting values before
    // they are checked.
    d->Initialize();
    EXPECT_EQ(d->m_stageId, -1);
    EXPECT_EQ(d->m_difficulty, -1);
    EXPECT_EQ(d->m_avatarId, -1);
    EXPECT_EQ(d->m_itemId, -1);
    EXPECT_EQ(d->m_skinId, -1);
    EXPECT_EQ(d->m_routePointCount, 0);
}

TEST(MenuOutsideData, InitializeKeepsOnlyTheEvent) {
    MenuOutsideData d;
    const vector3 points[2] = {};
    d.SetRouteData(2, points, 2, 1);
    d.m_event = MakeSmartPtr<EventInfo>();
    d.m_replay = true;
    d.m_startMenu = 16;
    d.m_itemId = 3;
    d.Initialize();
    EXPECT_FALSE(d.m_event.IsNull());
    EXPECT_FALSE(d.m_replay);
    EXPECT_EQ(d.m_startMenu, 0);
    EXPECT_EQ(d.m_itemId, -1);
    EXPECT_EQ(d.m_routePoints, nullptr);
    EXPECT_EQ(d.m_routePointCount, 0);
    EXPECT_EQ(d.m_pointsPerStage, 0);
    EXPECT_EQ(d.m_routeStageCount, 0);
}

}  // namespace
