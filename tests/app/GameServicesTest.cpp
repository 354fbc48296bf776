/*
 * Checks that purchase answers travel through the manager to one installed delegate, and that the
 * game center manager tracks sign-in while reporting itself unavailable. RecordingDelegate turns
 * the callbacks into strings, and callEvery sends one fixed sequence of eight answers, so a whole
 * run can be compared with one expected vector. The sequence runs before a delegate is set, while
 * it is set and after it is removed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/QelGameCenterManager.h"
#include "app/QelPurchaseNewManager.h"

namespace {

class RecordingDelegate : public QelPurchaseDelegate {
  public:
    void DidGetNewProducts(NSArray*) override { m_calls.push_back("products"); }
    void DidCompletePurchase(char* id, int* error) override { record("complete", id, error); }
    void DidCancelPurchase(char* id, int* error) override { record("cancel", id, error); }
    void DidReceiveProductResponse(NSArray*, int* error) override { record("response", nullptr, error); }
    void DidRestore(char* id) override { record("restore", id, nullptr); }
    void DidCompleteRestore() override { m_calls.push_back("restored"); }
    void DidCancelRestore() override { m_calls.push_back("restoreCancelled"); }

    std::vector<std::string> m_calls;

  private:
    // Builds "what:id:error", with "-" for a null id and "ok" for a null error, so cancelling
    // coin_1 with error 3 gives "cancel:coin_1:3".
    void record(const char* what, const char* id, const int* error) {
        m_calls.push_back(std::string(what) + ":" + (id != nullptr ? id : "-") + ":" +
                          (error != nullptr ? std::to_string(*error) : "ok"));
    }
};

void callEvery(QelPurchaseNewManager& m) {
    // A writable array, because the callbacks take a non-const char*.
    char id[] = "coin_1";
    int error = 3;
    m.DidGetNewProducts(nullptr);
    m.DidCompletePurchase(id, nullptr);
    m.DidCancelPurchase(id, &error);
    m.DidReceiveProductResponse(nullptr, &error);
    m.DidReceiveProductResponse(nullptr, nullptr);
    m.DidRestore(id);
    m.DidCompleteRestore();
    m.DidCancelRestore();
}

TEST(PurchaseNewManager, ForwardsEachAnswerToTheInstalledDelegateOnly) {
    QelPurchaseNewManager manager;
    RecordingDelegate delegate;
    callEvery(manager);  // nothing installed yet: nothing to reach
    manager.Initialize();
    manager.SetDelegate(&delegate);
    callEvery(manager);
    EXPECT_EQ(delegate.m_calls, (std::vector<std::string>{
                                    "products", "complete:coin_1:ok", "cancel:coin_1:3", "response:-:3",
                                    "response:-:ok", "restore:coin_1:ok", "restored", "restoreCancelled"}));
    manager.SetDelegate(nullptr);
    // The size has to stay at the eight entries of the second run; a ninth would mean the removed
    // delegate was still being called.
    callEvery(manager);
    EXPECT_EQ(delegate.m_calls.size(), 8u);
}

TEST(GameCenterManager, IsNeverAvailableAndSignsInOnlyWithoutAnError) {
    QelGameCenterManager gc;
    EXPECT_FALSE(gc.IsGameCenterAvailable());
    EXPECT_FALSE(gc.IsAuthenticated());
    gc.AuthenticateLocalUser();
    EXPECT_FALSE(gc.IsAuthenticated());
    EXPECT_EQ(gc.GetAchievementCount(), 0);
    char name[] = "a1";
    EXPECT_EQ(gc.GetAchievement(name), nullptr);
    gc.ProcessGameCenterAuth(nullptr);
    EXPECT_TRUE(gc.IsAuthenticated());
    int error = 1;
    // An error undoes the sign-in gained just before, so the latest answer decides.
    gc.ProcessGameCenterAuth(&error);
    EXPECT_FALSE(gc.IsAuthenticated());
}

}  // namespace
