#pragma once
// The static facade between the engine and the Java host: what the host hands
// over (VM, activity, directories, locale) and the calls into host methods.
#include <jni.h>

#include <cstdint>
#include <string>

class IGameBase;

class JNILib {
  public:
    enum PathSlot {
        kPathResource = 0,
        kPathSave = 1,
        kPathCache = 2,
        kPathObbMain = 3,
        kPathObbPatch = 4,
        kPathSlotCount = 5,
    };
    static constexpr int kPathSize = 260;
    static constexpr int kLocaleSize = 8;
    static constexpr int kShortTextSize = 32;
    static constexpr int kJoinedPathSize = 256;

    // The calling thread's environment (GetEnv, version 1.6), or null when the
    // thread is not attached. Never attaches.
    static JNIEnv* getJNIEnv();
    static JavaVM* getJavaVM();
    static void setJavaVM(JavaVM* vm);

    // The stored global reference to the host activity (may be null).
    static jobject getActivityObject();
    // Non-null: replaces the stored global reference; null: deletes it.
    static void setActivityObject(JNIEnv* env, jobject activity);

    static int getApiLevel();
    static void setApiLevel(int level);
    static int getPublisherType();
    static void setPublisherType(int type);

    static const char* getLanguage();
    static void setLocale(const char* code);

    static const char* getResourcePath();
    static const char* getSavePath();
    static const char* getCachePath();
    static const char* getObbMainPath();
    static const char* getObbPatchPath();
    // A null path leaves the slot unchanged.
    static void setResourcePath(const char* path);
    static void setSavePath(const char* path);
    static void setCachePath(const char* path);
    static void setObbPath(const char* mainPath, const char* patchPath);
    static void setPath(int slot, const char* path);

    // "%s%s" joins into one shared 256-byte buffer; the next call overwrites it.
    static const char* getResourceFilePath(const char* name);
    static const char* getSaveFilePath(const char* name);
    static const char* getCacheFilePath(const char* name);

    // Calls into the host. Without an environment or activity they do nothing
    // and return false, an empty string or 0.
    static void loadingDialogRequest(bool show);
    static bool isLoadingDialogShow();
    static void openBrowser(const char* url, bool flag);
    static void openMailer(const char* url, bool flag);
    static void callMethod_micAction(bool on);
    static void setEnableGC(bool on);
    static bool getBuildModelName(std::string& out);
    static bool getOsVersion(std::string& out);
    // The activity's push registration: "connectionRegister" with four texts, none of them encrypted.
    static void connectionRegister(const char* url, const char* appVersion, const char* deviceId,
                                   const char* terminalId);
    static int64_t currentTimeMillis();
    static bool checkSoundWeakDevice();
    static void callMethod_endActivityRequest();
    static const char* getMacAddress();
    static const char* getIpAddress();
    static const char* getAppVersion();

    // The one game object and the pending-resume byte of the natives.
    static IGameBase* getGame();
    static void setGame(IGameBase* game);
    static bool isResumePending();
    static void setResumePending(bool pending);
};

// "%s%s" of directory and name in the shared joined-path buffer.
const char* __getFilePath(const char* dir, const char* name);
