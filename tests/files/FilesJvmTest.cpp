/*
 * Checks against a real Java VM that the host hands out fresh UUIDs and that the device id is 64
 * hex digits. The VM has to be registered with JNILib before any host call.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "engine/host/JNILib.h"
#include "engine/host/UIDevice.h"
#include "engine/host/UserPreferences.h"
#include "tests/support/TestJvm.h"

namespace {

TEST(FilesJvm, DeviceIdComesFromTheHostsUuids) {
    JavaVM* vm = vesk::test::javaVM();
    ASSERT_NE(vm, nullptr);
    JNILib::setJavaVM(vm);
    vesk::test::resetHost();

    std::string a, b;
    ASSERT_TRUE(vesk_hostRandomUUID(a));
    ASSERT_TRUE(vesk_hostRandomUUID(b));
    EXPECT_EQ(a.size(), 36u);
    EXPECT_NE(a, b);
    EXPECT_FALSE(vesk::test::takeJavaException());

    UserPreferences::HostIo memory;  // keep the store away from the host's file
    // A load that reports false means nothing is stored, so no id from an earlier run is picked
    // up.
    memory.load = [](std::string&) { return false; };
    memory.save = [](const std::string&) { return true; };
    UserPreferences::getInstance()->setHostIo(memory);
    UserPreferences::getInstance()->load();
    std::string id;
    ASSERT_TRUE(UIDevice::UUIDString(id));
    ASSERT_EQ(id.size(), 64u);
    for (char c : id) EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(c))) << id;
    UserPreferences::getInstance()->setHostIo(UserPreferences::HostIo());
}

}  // namespace
