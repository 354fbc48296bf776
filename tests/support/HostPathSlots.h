#pragma once
// The five directories the host hands to the library, as TempDir slots. Only for tests that link the host
// bridge.
#include "engine/host/JNILib.h"
#include "tests/support/TempDir.h"

namespace vesk {
namespace test {

inline constexpr TempDir::Slot kResourceSlot{JNILib::getResourcePath, JNILib::setResourcePath};
inline constexpr TempDir::Slot kSaveSlot{JNILib::getSavePath, JNILib::setSavePath};
inline constexpr TempDir::Slot kCacheSlot{JNILib::getCachePath, JNILib::setCachePath};
inline constexpr TempDir::Slot kObbMainSlot{JNILib::getObbMainPath,
                                            [](const char* p) { JNILib::setPath(JNILib::kPathObbMain, p); }};
inline constexpr TempDir::Slot kObbPatchSlot{
    JNILib::getObbPatchPath, [](const char* p) { JNILib::setPath(JNILib::kPathObbPatch, p); }};

}  // namespace test
}  // namespace vesk
