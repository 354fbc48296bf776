#pragma once
// Platform answers kept under their old names: clocks, random numbers, the
// language, fixed version and address texts, and the image stubs.
#include <cstdint>

// The host's wall clock in milliseconds since 1970.
int64_t GetEpochMilliSeconds();
// Whole seconds (or the fraction) of the process's processor time.
int GetCurrentTimeNS();
double GetCurrentTimeDoubleNS();

class SystemClass {
  public:
    // Diagnostic time stamps: GetCurrentTimeNS() as an integer or a double.
    static int64_t currentTimeMillis();
    static double currentTimeMillisDouble();
};

// rand(), seeded once per process with the processor clock. Game logic only:
// nothing secret may come from here.
int GetRandNS();
int GetRand();
// 0 when n is 0, else (GetRandNS() & 0x7FFFFFFF) mod n.
int GetRand(int n);

const char* vesk_getAppVersion();
const char* vesk_getMacAddress();
const char* vesk_getTimestamp();
// 0 "ja", 1 "en", 2 "fr", 3 "it"; anything else 1.
int GetLanguageType();

// v times the screen density, and back.
float vesk_dp2px(float v);
float vesk_px2dp(float v);

int CGImageGetWidth(const void* image);
int CGImageGetHeight(const void* image);
int CGImageGetAlphaInfo(const void* image);
