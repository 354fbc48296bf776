/*
 * Answers clock, random, language and screen density queries, and returns fixed values for the
 * version, address, time stamp and image calls. The clock and density values come from the qelc
 * library, the epoch time and language from JNILib. The SystemClass time stamps and the random
 * seed both rest on the elapsed-time counter, not on the wall clock.
 */
#include "engine/host/SystemClass.h"

#include <cstdlib>
#include <cstring>

#include "engine/host/JNILib.h"
#include "qelc/QelcDevice.h"
#include "qelc/QelcLibUtil.h"

int64_t GetEpochMilliSeconds() {
    return JNILib::currentTimeMillis();
}

int GetCurrentTimeNS() {
    // A reading of 2500 gives 2 here and 2.5 from GetCurrentTimeDoubleNS.
    return static_cast<int>(qelc_getElapsedMillisecond() / 1000);
}

double GetCurrentTimeDoubleNS() {
    return static_cast<double>(qelc_getElapsedMillisecond()) / 1000.0;
}

int64_t SystemClass::currentTimeMillis() {
    return GetCurrentTimeNS();
}

double SystemClass::currentTimeMillisDouble() {
    return GetCurrentTimeNS();
}

int GetRandNS() {
    static bool seeded = false;
    // Seeding on each call would repeat the same number while the clock reading stays the same.
    if (!seeded) {
        std::srand(static_cast<unsigned>(qelc_getElapsedMillisecond()));
        seeded = true;
    }
    return std::rand();
}

int GetRand() {
    return GetRandNS();
}

int GetRand(int n) {
    if (n == 0) return 0;
    // The mask clears the sign bit, so the result is never negative: 17 with n = 5 gives 2.
    return (GetRandNS() & 0x7FFFFFFF) % n;
}

const char* vesk_getAppVersion() {
    return "2.0.9";
}

const char* vesk_getMacAddress() {
    return "02:00:00:00:00:00";
}

// A fixed text, so that builds of the same sources are identical.
const char* vesk_getTimestamp() {
    return "2020/01/01 00:00:00";
}

int GetLanguageType() {
    const char* code = JNILib::getLanguage();
    if (!code) return 1;
    static const char* const kCodes[] = {"ja", "en", "fr", "it"};
    // The table position is the result, so the order of kCodes must not change.
    for (int i = 0; i < 4; ++i)
        if (std::strcmp(code, kCodes[i]) == 0) return i;
    return 1;
}

float vesk_dp2px(float v) {
    return v * qelc::QelcDevice::getDensity();
}

float vesk_px2dp(float v) {
    const float density = qelc::QelcDevice::getDensity();
    // A density of 0 returns v unchanged instead of dividing by zero.
    return density != 0.0f ? v / density : v;
}

int CGImageGetWidth(const void*) {
    return 0;
}
int CGImageGetHeight(const void*) {
    return 0;
}
int CGImageGetAlphaInfo(const void*) {
    return 0;
}
