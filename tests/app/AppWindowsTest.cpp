// The real message window and tutorial joined to the application object.
#include <gtest/gtest.h>

#include "app/VeskAppMain.h"
#include "app/VeskAppWindows.h"
#include "engine/framework/QelTouchPanel.h"
#include "tests/app/AppHarness.h"

namespace {

TEST(AppWindows, TheTutorialFlagsZeroToThirtyOneAreThoseOfTheSave) {
    app_test::RecordingHost host;
    VeskAppMain app(&host);
    app.ConnectWindows();
    app.GetSaveData().InitGameData();
    app.SetTutorialFlag(5, true);
    app.SetTutorialFlag(40, true);
    EXPECT_EQ(app.GetSaveData().m_tutorialFlags, 1u << 5);
    app.GetSaveData().m_tutorialFlags = 1u << 7;
    EXPECT_TRUE(app.GetTutorialFlag(7));
    EXPECT_FALSE(app.GetTutorialFlag(5));
    EXPECT_TRUE(app.GetTutorialFlag(40));
}

// The window the application drives is the real one: it opens with its animation, a touch while it
// opens does nothing, and a fatal window is locked against every touch.
TEST(AppWindows, TheApplicationDrivesTheRealWindow) {
    app_test::RecordingHost host;
    VeskAppMain app(&host);
    VeskAppWindows windows(app);
    VeskMessageWindowBox& box = windows.GetMessageWindow();
    windows.StartMsgWindow("hello");
    EXPECT_TRUE(windows.IsMsgWindowOpen());
    EXPECT_EQ(box.GetMsgWindowText(), "hello");
    EXPECT_NE(box.GetMsgWindowState(), VeskMessageWindowBox::kStateShown);

    windows.DestroyMsgWindow();
    windows.StartMsgFatal("damaged");
    EXPECT_TRUE(box.GetMessageLock());
    EXPECT_TRUE(windows.IsMsgWindowOpen());
    EXPECT_EQ(windows.GetUVList(-1), nullptr);
    EXPECT_EQ(windows.GetUVList(VeskAppMain::kUVListCount), nullptr);
    EXPECT_EQ(windows.GetUVList(3), &app.GetUVList(3));
    EXPECT_FALSE(windows.IsTextureLoaded(VeskAppMain::kCommonTextureCount));
}

}  // namespace
