/*
 * Checks how UIDevice makes and keeps its ids, with the preference store and the UUID source
 * replaced by functions that work on globals of the test. SetUp resets those globals, installs the
 * functions and then loads, so each test starts from an empty store. TearDown takes the functions
 * out again, since the preferences instance outlives the test.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/host/UIDevice.h"
#include "engine/host/UserPreferences.h"

namespace {

std::string gStored;
bool gHasStored = false;
int gUuidCalls = 0;
bool gUuidFails = false;

bool loadStore(std::string& out) {
    out = gStored;
    return gHasStored;
}
bool saveStore(const std::string& text) {
    gStored = text;
    gHasStored = true;
    return true;
}
// The first call and the later ones give different values, so a test can tell which call supplied
// which half of an id.
bool fakeUuid(std::string& out) {
    ++gUuidCalls;
    if (gUuidFails) return false;
    out = gUuidCalls == 1 ? "0123abcd-4567-89ef-0123-456789abcdef" : "fedcba98-7654-3210-fedc-ba9876543210";
    return true;
}

class FilesUIDevice : public ::testing::Test {
  protected:
    void SetUp() override {
        gStored.clear();
        gHasStored = false;
        gUuidCalls = 0;
        gUuidFails = false;
        UserPreferences::HostIo io;
        io.load = loadStore;
        io.save = saveStore;
        UserPreferences::getInstance()->setHostIo(io);
        UserPreferences::getInstance()->load();  // the empty store of a first start
        UIDevice::setUuidSource(fakeUuid);
    }
    void TearDown() override {
        UIDevice::setUuidSource(nullptr);
        // Values left in the shared instance would otherwise be seen by the next test.
        UserPreferences::getInstance()->clear();
        UserPreferences::getInstance()->setHostIo(UserPreferences::HostIo());
    }
};

TEST_F(FilesUIDevice, DeviceIdIsMadeOnceFromTwoHostUuidsAndKept) {
    std::string id;
    ASSERT_TRUE(UIDevice::UUIDString(id));
    // Both UUIDs in call order with their dashes removed: 32 + 32 = 64 hex digits.
    EXPECT_EQ(id, "0123abcd456789ef0123456789abcdeffedcba9876543210fedcba9876543210");
    EXPECT_EQ(id.size(), 64u);
    EXPECT_EQ(gUuidCalls, 2);
    std::string stored;
    ASSERT_TRUE(UserPreferences::getInstance()->get("UUID", stored));
    EXPECT_EQ(stored, id);

    std::string again;
    ASSERT_TRUE(UIDevice::UUIDString(again));
    EXPECT_EQ(again, id);
    EXPECT_EQ(gUuidCalls, 2);  // not asked again
}

TEST_F(FilesUIDevice, NoHostUuidStoresNothing) {
    gUuidFails = true;
    std::string id = "old";
    EXPECT_FALSE(UIDevice::UUIDString(id));
    // A failed call empties the output instead of leaving the old value.
    EXPECT_EQ(id, "");
    std::string stored;
    // A missing key and an empty stored value are both accepted as nothing stored.
    EXPECT_FALSE(UserPreferences::getInstance()->get("UUID", stored) && !stored.empty());
}

TEST_F(FilesUIDevice, SessionIdRoundTrip) {
    // A value set beforehand shows that SIDString overwrites its argument even when there is no
    // session id.
    std::string sid = "x";
    UIDevice::SIDString(sid);
    EXPECT_EQ(sid, "");
    UIDevice::SetSIDString("s3ss10n");
    UIDevice::SIDString(sid);
    EXPECT_EQ(sid, "s3ss10n");
}

}  // namespace
