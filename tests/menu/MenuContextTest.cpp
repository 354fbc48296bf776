/*
 * Checks the state the menus share: its unset values, the alert request, and the copying of the
 * two settings structs it carries. The alert test makes two requests on one context, so the second
 * has to replace texts the first one stored. The struct tests need no context: they assign play
 * and buy settings and read the handles' reference counts to see who still holds an object.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "menu/MenuContext.h"

namespace {

TEST(MenuContext, StartsWithNothingRequestedAndEveryIdUnset) {
    MenuContext c;
    // 255 is the unset mark for the menu ids, the scene and the parameter; the stage id, buy kind
    // and dialog id below use -1, so a check for unset has to match the field.
    EXPECT_EQ(c.nextMenuId, 255);
    EXPECT_EQ(c.currentMenuId, 255);
    EXPECT_EQ(c.prevMenuRing[0], 255);
    EXPECT_EQ(c.prevMenuRing[1], 255);
    EXPECT_EQ(c.prevMenuRing[2], 255);
    EXPECT_EQ(c.prevMenuIndex, 0);
    EXPECT_EQ(c.GetPrevMenu(), 255);
    EXPECT_EQ(c.nextScene, 255);
    EXPECT_EQ(c.menuParam, 255);
    EXPECT_EQ(c.playInfo.stageId, -1);
    EXPECT_TRUE(c.playInfo.product.IsNull() && c.playInfo.stageProduct.IsNull() && c.playInfo.event.IsNull());
    EXPECT_EQ(c.buySetting.kind, -1);
    EXPECT_TRUE(c.buySetting.product.IsNull() && c.buySetting.stageProduct.IsNull());
    const unsigned char requests[] = {c.reqSceneChange, c.reqTouchRect,   c.reqDialog,  c.reqPurchase,
                                      c.reqAlert,       c.reqProductInfo, c.reqRestore, c.reqPressEffect};
    for (unsigned char r : requests) EXPECT_EQ(r, 0);
    EXPECT_EQ(c.alertId, 0);
    EXPECT_EQ(c.alertTitle, nullptr);
    EXPECT_EQ(c.alertButton2, nullptr);
    EXPECT_EQ(c.dialogId, -1);
    EXPECT_EQ(c.dialog, nullptr);
}

TEST(MenuContext, AlertViewKeepsNullTextsAndReplacesEarlierCopies) {
    MenuContext c;
    char title[] = "Buy";
    c.ReqAlertView(2, nullptr, "Buy this stage?", "Yes", nullptr);
    EXPECT_EQ(c.reqAlert, 1);
    EXPECT_EQ(c.alertId, 2);
    EXPECT_EQ(c.alertTitle, nullptr);
    EXPECT_STREQ(c.alertMessage, "Buy this stage?");
    EXPECT_STREQ(c.alertButton1, "Yes");
    EXPECT_EQ(c.alertButton2, nullptr);

    // Passing the context's own texts: copied before the old ones go (ASan sees a read after free).
    c.reqAlert = 0;
    c.ReqAlertView(3, title, c.alertMessage, c.alertButton1, "No");
    // Both texts take four bytes with the terminator, so the overwrite fits the array.
    std::strcpy(title, "???");
    EXPECT_EQ(c.reqAlert, 1);
    EXPECT_EQ(c.alertId, 3);
    EXPECT_STREQ(c.alertTitle, "Buy");
    EXPECT_STREQ(c.alertMessage, "Buy this stage?");
    EXPECT_STREQ(c.alertButton1, "Yes");
    EXPECT_STREQ(c.alertButton2, "No");
}

TEST(MenuContext, PlayInfoAssignmentSharesReleasesOrKeepsTheHandles) {
    SmartPtr<VLProduct> a(new VLProduct());
    SmartPtr<VLProduct> b(new VLProduct());
    SmartPtr<EventInfo> event(new EventInfo());
    struct Row {
        const char* name;
        bool sourceHolds;  // false: the source is empty
        bool sameObject;   // the source holds what the target holds
        int countOfA;      // a's count afterwards (a, the target's, and the rows' copies)
        int countOfB;
        bool targetHoldsB;
    };
    // Worked counts: with the same object, the local, the target and the source hold a, so 3. An
    // empty source makes the target drop it, leaving 1. With b in the source, a falls to 1 and b
    // rises to 3.
    const Row rows[] = {
        {"same objects", true, true, 3, 1, false},
        {"empty source", false, false, 1, 1, false},
        {"other objects", true, false, 1, 3, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        MenuPlayInfo target;
        target.stageId = 4;
        target.product = a;
        target.event = event;
        MenuPlayInfo source;
        source.stageId = 9;
        if (r.sourceHolds) {
            source.product = r.sameObject ? a : b;
            source.event = event;
        }
        target = source;
        EXPECT_EQ(target.stageId, 9);
        EXPECT_EQ(a.GetCount(), r.countOfA);
        EXPECT_EQ(b.GetCount(), r.countOfB);
        EXPECT_EQ(target.product.get(), r.sourceHolds ? source.product.get() : nullptr);
        EXPECT_EQ(target.product.get() == b.get(), r.targetHoldsB);
        EXPECT_EQ(target.event.IsNull(), !r.sourceHolds);
    }
    // Targets and sources end with their row, so more than 1 here would mean a copy that did not
    // release its event.
    EXPECT_EQ(event.GetCount(), 1);

    MenuPlayInfo copy;
    copy.product = b;
    const MenuPlayInfo second(copy);
    EXPECT_EQ(b.GetCount(), 3);
    EXPECT_EQ(second.product.get(), b.get());
}

TEST(MenuContext, BuySettingAssignmentCopiesTheKindAndSharesBothHandles) {
    BuyMenuSetting from;
    from.kind = 1;
    from.stageProduct = SmartPtr<StageProduct>(new StageProduct());
    BuyMenuSetting to;
    to.product = SmartPtr<VLProduct>(new VLProduct());
    to = from;
    EXPECT_EQ(to.kind, 1);
    // An empty handle in the source clears the target's; the product set above must not survive.
    EXPECT_TRUE(to.product.IsNull());
    EXPECT_EQ(to.stageProduct.get(), from.stageProduct.get());
    EXPECT_EQ(from.stageProduct.GetCount(), 2);
}

}  // namespace
