#pragma once
// The device id and the server session id, kept in the preference store.
#include <string>

class UIDevice {
  public:
    // One random UUID text from the host (java.util.UUID), true on success.
    typedef bool (*UuidSource)(std::string& out);

    // The preference "UUID"; when missing, two host UUIDs joined without
    // dashes (64 hexadecimal characters), stored and returned. False (out
    // empty, nothing stored) when the host gives no UUID.
    static bool UUIDString(std::string& out);
    static void SetSIDString(const char* text);
    // Empty when missing.
    static void SIDString(std::string& out);

    // Replaces the host call (tests); null restores it.
    static void setUuidSource(UuidSource source);
};

// java.util.UUID.randomUUID().toString() through the calling thread's JNI
// environment.
bool vesk_hostRandomUUID(std::string& out);
