// The bridge in a real JVM with -Xcheck:jni: the natives are bound to the
// reference host's classes and called through Java, the host calls reach the
// host's recorder.
#include <gtest/gtest.h>
#include <jni.h>

#include <GLES/gl.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "engine/framework/QelSceneBase.h"
#include "engine/framework/QelView.h"
#include "engine/framework/VeskMicrophone.h"
#include "engine/framework/VeskTouchLine.h"
#include "engine/host/CGame.h"
#include "engine/host/GameMain.h"
#include "engine/host/IGameBase.h"
#include "engine/host/JNILib.h"
#include "engine/host/veskAppDelegate.h"
#include "engine/host/veskViewController.h"
#include "tests/host_bridge/RecordingApplication.h"
#include "qelc/QelcSoundCore.h"
#include "tests/support/TestGlContext.h"
#include "tests/support/TestJvm.h"

extern "C" {
// C linkage drops the parameter types from the symbol names, so the linker cannot notice a
// declaration here that differs from its definition. A changed native needs the same change here
// and in the signature tables below.
jint JNI_OnLoad(JavaVM* vm, void*);
jboolean Java_jp_co_kelmo_velloway_JNILib_isLibraryLoaded(JNIEnv*, jclass);
void Java_jp_co_kelmo_velloway_JNILib_setApiLevel(JNIEnv*, jclass, jint);
void Java_jp_co_kelmo_velloway_JNILib_setPublisherType(JNIEnv*, jclass, jint);
void Java_jp_co_kelmo_velloway_JNILib_onCreate(JNIEnv*, jclass, jint, jint, jint);
void Java_jp_co_kelmo_velloway_JNILib_onInitialize(JNIEnv*, jclass);
void Java_jp_co_kelmo_velloway_JNILib_onSuspend(JNIEnv*, jclass, jboolean);
void Java_jp_co_kelmo_velloway_JNILib_onDestroy(JNIEnv*, jclass);
void Java_jp_co_kelmo_velloway_JNILib_setDensity(JNIEnv*, jclass, jfloat);
void Java_jp_co_kelmo_velloway_JNILib_onSurfaceChanged(JNIEnv*, jclass, jint, jint);
void Java_jp_co_kelmo_velloway_JNILib_onSurfaceCreated(JNIEnv*, jclass);
void Java_jp_co_kelmo_velloway_JNILib_onTouchEvent(JNIEnv*, jclass, jint, jint, jfloat, jfloat);
void Java_jp_co_kelmo_velloway_JNILib_onTouchEvents(JNIEnv*, jclass, jintArray);
void Java_jp_co_kelmo_velloway_JNILib_onDrawFrame(JNIEnv*, jclass, jlong);
void Java_jp_co_kelmo_velloway_JNILib_onFrameMove(JNIEnv*, jclass, jlong);
void Java_jp_co_kelmo_velloway_JNILib_onFrameDraw(JNIEnv*, jclass);
void Java_jp_co_kelmo_velloway_JNILib_onReceiveActionHeadsetPlug(JNIEnv*, jclass, jboolean);
void Java_jp_co_kelmo_velloway_JNILib_setResourcePath(JNIEnv*, jclass, jstring);
void Java_jp_co_kelmo_velloway_JNILib_setSavePath(JNIEnv*, jclass, jstring);
void Java_jp_co_kelmo_velloway_JNILib_setCachePath(JNIEnv*, jclass, jstring);
void Java_jp_co_kelmo_velloway_JNILib_setObbPath(JNIEnv*, jclass, jstring, jstring);
void Java_jp_co_kelmo_velloway_JNILib_setLocale(JNIEnv*, jclass, jstring);
void Java_jp_co_kelmo_velloway_JNILib_setMicVolume(JNIEnv*, jclass, jfloat, jfloat);
void Java_jp_co_kelmo_velloway_MainActivity_setInstanceToJNI(JNIEnv*, jobject, jobject);
jint Java_jp_co_kelmo_velloway_MainActivity_onDispatchBackKeyEvent(JNIEnv*, jobject, jint);
}

namespace {

// Builds one table row from a bare method name: #name gives the Java name as text and ## pastes
// the same name onto the exported symbol, so the two cannot drift apart. The casts are there
// because the JNI struct may declare its text fields as plain char*.
#define NATIVE(name, sig)                                                    \
    {                                                                        \
        const_cast<char*>(#name), const_cast<char*>(sig),                    \
            reinterpret_cast<void*>(Java_jp_co_kelmo_velloway_JNILib_##name) \
    }

// Each signature has to agree with the C parameters after the environment and the class: "(IIFF)V"
// stands for two jint, two jfloat and no result. The function pointers are cast to void*, so the
// compiler cannot check that agreement.
const JNINativeMethod kJniLibNatives[] = {
    NATIVE(isLibraryLoaded, "()Z"),
    NATIVE(setApiLevel, "(I)V"),
    NATIVE(setPublisherType, "(I)V"),
    NATIVE(onCreate, "(III)V"),
    NATIVE(onInitialize, "()V"),
    NATIVE(onSuspend, "(Z)V"),
    NATIVE(onDestroy, "()V"),
    NATIVE(setDensity, "(F)V"),
    NATIVE(onSurfaceChanged, "(II)V"),
    NATIVE(onSurfaceCreated, "()V"),
    NATIVE(onTouchEvent, "(IIFF)V"),
    NATIVE(onTouchEvents, "([I)V"),
    NATIVE(onDrawFrame, "(J)V"),
    NATIVE(onFrameMove, "(J)V"),
    NATIVE(onFrameDraw, "()V"),
    NATIVE(onReceiveActionHeadsetPlug, "(Z)V"),
    NATIVE(setResourcePath, "(Ljava/lang/String;)V"),
    NATIVE(setSavePath, "(Ljava/lang/String;)V"),
    NATIVE(setCachePath, "(Ljava/lang/String;)V"),
    NATIVE(setObbPath, "(Ljava/lang/String;Ljava/lang/String;)V"),
    NATIVE(setLocale, "(Ljava/lang/String;)V"),
    NATIVE(setMicVolume, "(FF)V"),
};

// These two are instance methods, so their second C parameter is the activity object itself and
// not a class. That is why they do not go through NATIVE, which also pastes the JNILib prefix.
const JNINativeMethod kActivityNatives[] = {
    {const_cast<char*>("setInstanceToJNI"), const_cast<char*>("(Ljp/co/kelmo/velloway/MainActivity;)V"),
     reinterpret_cast<void*>(Java_jp_co_kelmo_velloway_MainActivity_setInstanceToJNI)},
    {const_cast<char*>("onDispatchBackKeyEvent"), const_cast<char*>("(I)I"),
     reinterpret_cast<void*>(Java_jp_co_kelmo_velloway_MainActivity_onDispatchBackKeyEvent)},
};

// Calls the natives through Java, as the host does.
class Host {
  public:
    // FindClass gives a local reference; the global one made from it is what later calls use and
    // what the destructor releases. A class that is not found leaves lib_ null, which the
    // destructor allows for.
    explicit Host(JNIEnv* env) : env_(env) {
        lib_ = static_cast<jclass>(env->NewGlobalRef(env->FindClass("jp/co/kelmo/velloway/JNILib")));
    }
    ~Host() {
        if (lib_ != nullptr) env_->DeleteGlobalRef(lib_);
    }
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Looks up a static void method by name and signature and passes the arguments on through C
    // varargs. Nothing converts them, so each must already have the width the signature names: a
    // "J" parameter needs a jlong, not a plain int. A failed assertion leaves only this helper,
    // and the test goes on.
    template <class... A>
    void call(const char* name, const char* sig, A... args) {
        jmethodID m = env_->GetStaticMethodID(lib_, name, sig);
        ASSERT_NE(m, nullptr) << name;
        env_->CallStaticVoidMethod(lib_, m, args...);
        // Checked after each call because a pending exception would make most later JNI calls on
        // this thread invalid.
        ASSERT_FALSE(env_->ExceptionCheck()) << name;
    }
    // A null value crosses as a Java null, which lets tests see how a native treats it. The local
    // reference is deleted by hand, since a thread that entered Java from native code has no
    // returning Java frame to free it.
    void string(const char* name, const char* value) {
        jstring s = value != nullptr ? env_->NewStringUTF(value) : nullptr;
        call(name, "(Ljava/lang/String;)V", s);
        if (s != nullptr) env_->DeleteLocalRef(s);
    }
    void obb(const char* mainPath, const char* patchPath) {
        jstring m = mainPath != nullptr ? env_->NewStringUTF(mainPath) : nullptr;
        jstring p = patchPath != nullptr ? env_->NewStringUTF(patchPath) : nullptr;
        call("setObbPath", "(Ljava/lang/String;Ljava/lang/String;)V", m, p);
        if (m != nullptr) env_->DeleteLocalRef(m);
        if (p != nullptr) env_->DeleteLocalRef(p);
    }
    void touch(int action, int id, float x, float y) { call("onTouchEvent", "(IIFF)V", action, id, x, y); }
    // The first number is the record count, followed by four numbers for each record: action, id,
    // x, y. The data goes over as given, so a test can send a count that does not fit the array.
    void touches(const std::vector<jint>& data) {
        jintArray a = env_->NewIntArray(static_cast<jsize>(data.size()));
        env_->SetIntArrayRegion(a, 0, static_cast<jsize>(data.size()), data.data());
        call("onTouchEvents", "([I)V", a);
        env_->DeleteLocalRef(a);
    }
    void frame(jlong ms) { call("onDrawFrame", "(J)V", ms); }
    void suspend(bool on) { call("onSuspend", "(Z)V", static_cast<jboolean>(on)); }
    // The native is an instance method, so a receiver is needed even when the aim is to store
    // null. In that case the test activity is the receiver and null goes over only as the
    // argument.
    void setActivity(jobject activity) {
        jobject target = activity != nullptr ? activity : vesk::test::activity();
        jclass cls = env_->GetObjectClass(target);
        jmethodID m = env_->GetMethodID(cls, "setInstanceToJNI", "(Ljp/co/kelmo/velloway/MainActivity;)V");
        env_->CallVoidMethod(target, m, activity);
        EXPECT_FALSE(env_->ExceptionCheck());
        env_->DeleteLocalRef(cls);
    }
    // Goes through the activity instance and hands back the native's own integer, which Host::call
    // could not do as it only makes static void calls.
    int backKey(int flag) {
        jobject a = vesk::test::activity();
        jclass cls = env_->GetObjectClass(a);
        jmethodID m = env_->GetMethodID(cls, "onDispatchBackKeyEvent", "(I)I");
        const int r = env_->CallIntMethod(a, m, flag);
        EXPECT_FALSE(env_->ExceptionCheck());
        env_->DeleteLocalRef(cls);
        return r;
    }

  private:
    JNIEnv* env_ = nullptr;
    jclass lib_ = nullptr;
};

class BridgeJvm : public ::testing::Test {
  protected:
    // The derived fixtures inherit this, so it runs once for each suite that uses them, and
    // registering the same natives again has to succeed. Without a JVM it returns early and bound_
    // keeps its value, which SetUp turns into a skip.
    static void SetUpTestSuite() {
        JNIEnv* env = vesk::test::jniEnv();
        if (env == nullptr) return;
        ASSERT_EQ(JNI_OnLoad(vesk::test::javaVM(), nullptr), 0x10006);
        // The second registration is tried only if the first succeeded, so bound_ is true only
        // when both classes have their natives.
        bound_ = vesk::test::registerNatives("jp/co/kelmo/velloway/JNILib", kJniLibNatives,
                                             sizeof kJniLibNatives / sizeof kJniLibNatives[0]) &&
                 vesk::test::registerNatives("jp/co/kelmo/velloway/MainActivity", kActivityNatives,
                                             sizeof kActivityNatives / sizeof kActivityNatives[0]);
    }
    // The calls are cleared last because storing the activity is part of the preparation; each
    // test body then starts with an empty record. A skip leaves only this function, so derived
    // fixtures must check IsSkipped() after calling it.
    void SetUp() override {
        env_ = vesk::test::jniEnv();
        if (env_ == nullptr || !bound_) GTEST_SKIP() << "no JVM with the host classes";
        vesk::test::resetHost();
        host_ = new Host(env_);
        host_->setActivity(vesk::test::activity());
        vesk::test::clearHostCalls();
    }
    // Also runs after a skip, hence the null checks. A game that still exists is destroyed first,
    // while the activity is stored and host_ can still make the call; only then are the activity
    // and the helper let go.
    void TearDown() override {
        if (host_ != nullptr) {
            if (JNILib::getGame() != nullptr) host_->call("onDestroy", "()V");
            host_->setActivity(nullptr);
            delete host_;
        }
        // Drops a factory that a derived fixture installed, so the next test's onCreate does not
        // build that fixture's game.
        GameMain::setGameFactory(nullptr);
        if (env_ != nullptr) {
            EXPECT_FALSE(vesk::test::takeJavaException());
        }
    }
    // The names of the recorded host calls in the order they came, without arguments, so one
    // comparison covers both order and count.
    std::vector<std::string> methods() const {
        std::vector<std::string> m;
        for (const auto& c : vesk::test::hostCalls()) m.push_back(c.method);
        return m;
    }

    // Static because the binding belongs to the JVM's classes and not to one test; the derived
    // suites share it.
    static bool bound_;
    JNIEnv* env_ = nullptr;
    Host* host_ = nullptr;
};

bool BridgeJvm::bound_ = false;

// The recorder keeps Java method names, which often differ from the C++ ones: openBrowser arrives
// as "toBrowser" and setEnableGC as "setPeriodicGC".
TEST_F(BridgeJvm, HostCallsReachTheHostWithTheirArguments) {
    JNILib::loadingDialogRequest(true);
    EXPECT_TRUE(JNILib::isLoadingDialogShow());
    JNILib::openBrowser("https://example.invalid/a?b=1", false);
    JNILib::openMailer("mailto:someone@example.invalid", false);
    JNILib::callMethod_micAction(true);
    JNILib::setEnableGC(false);
    JNILib::callMethod_endActivityRequest();
    JNILib::checkSoundWeakDevice();
    JNILib::getMacAddress();
    JNILib::getIpAddress();
    // Comparing the whole list also proves that no call was doubled and that none brought an extra
    // host call with it.
    EXPECT_EQ(methods(),
              (std::vector<std::string>{"loadingDialogRequest", "isLoadingDialogShow", "toBrowser",
                                        "toMailer", "micActionRequest", "setPeriodicGC", "endActivityRequest",
                                        "checkSoundWeakDevice", "getMacAddress", "getIpAddress"}));
    const auto browser = vesk::test::hostCalls("toBrowser");
    ASSERT_EQ(browser.size(), 1u);
    EXPECT_EQ(browser[0].args, (std::vector<std::string>{"https://example.invalid/a?b=1", "false"}));
    EXPECT_EQ(vesk::test::hostCalls("micActionRequest")[0].args, (std::vector<std::string>{"true"}));
    EXPECT_EQ(vesk::test::hostCalls("getMacAddress")[0].args.size(), 1u);  // the activity as the Context

    // Text that is not modified UTF-8 (a character outside the BMP, a stray byte) still crosses safely.
    JNILib::openBrowser("https://example.invalid/\xF0\x9F\x98\x80\xFF", false);
    // The two are this call and the plain one above. Only the arrival is checked, not what the
    // text turned into on the way.
    EXPECT_EQ(vesk::test::hostCalls("toBrowser").size(), 2u);
}

// Model and OS version come back through a std::string, the app version as a C string that is cut:
// an answer of 40 characters is returned as its first 31.
TEST_F(BridgeJvm, StringAnswersAreCopiedAndCut) {
    ASSERT_TRUE(vesk::test::setHostAnswer("model", "Model-7"));
    ASSERT_TRUE(vesk::test::setHostAnswer("osVersion", "9.1"));
    ASSERT_TRUE(vesk::test::setHostAnswer("versionName", std::string(40, 'v')));
    std::string model, os;
    EXPECT_TRUE(JNILib::getBuildModelName(model));
    EXPECT_EQ(model, "Model-7");
    EXPECT_TRUE(JNILib::getOsVersion(os));
    EXPECT_EQ(os, "9.1");
    EXPECT_EQ(std::string(JNILib::getAppVersion()), std::string(31, 'v'));
    const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    // Both sides count milliseconds from the Unix epoch. A minute of slack absorbs a slow machine,
    // yet would still expose a wrong unit or a value cut to 32 bits.
    EXPECT_LT(std::llabs(JNILib::currentTimeMillis() - now), 60000);
}

// Each case makes one host method throw and then asks three things of the bridge: it returns its
// failure value, it leaves no Java exception pending, and it called the method exactly once.
TEST_F(BridgeJvm, ThrowingHostMethodsFailCleanly) {
    struct Case {
        const char* method;
        // A plain function pointer is enough since the lambdas capture nothing. True means that
        // the failure value did not come back; calls without a result return false so that they
        // fit the same shape.
        bool (*call)();
    };
    const Case cases[] = {
        {"isLoadingDialogShow", [] { return JNILib::isLoadingDialogShow(); }},
        {"getBuildModelName",
         [] {
             // Starts with text in it to prove that a failed call empties the output. The case
             // yields true, and so fails, if either the call reports success or "old" is still
             // there.
             std::string s = "old";
             return JNILib::getBuildModelName(s) || !s.empty();
         }},
        {"getVersionOS",
         [] {
             std::string s;
             return JNILib::getOsVersion(s);
         }},
        {"checkSoundWeakDevice", [] { return JNILib::checkSoundWeakDevice(); }},
        {"getVersionName", [] { return *JNILib::getAppVersion() != '\0'; }},
        {"getMacAddress", [] { return *JNILib::getMacAddress() != '\0'; }},
        {"toBrowser",
         [] {
             JNILib::openBrowser("x", false);
             return false;
         }},
        {"endActivityRequest",
         [] {
             JNILib::callMethod_endActivityRequest();
             return false;
         }},
    };
    // Marks the dialog as shown first, so that a false from isLoadingDialogShow can only come from
    // the exception and not from the dialog's real state.
    JNILib::loadingDialogRequest(true);
    for (const Case& c : cases) {
        ASSERT_TRUE(vesk::test::setHostAnswer("throw", c.method));
        EXPECT_FALSE(c.call()) << c.method;
        EXPECT_FALSE(vesk::test::takeJavaException()) << c.method << " left an exception pending";
        // One recorded call shows that the host method was really reached. Without this check a
        // lookup that failed early would pass too, since it gives the same failure value.
        EXPECT_EQ(vesk::test::hostCalls(c.method).size(), 1u) << c.method;
        vesk::test::setHostAnswer("throw", "");
    }
}

// An activity whose class lacks the host methods: each lookup fails, the
// error is cleared and the call gives its failure value.
TEST_F(BridgeJvm, MissingHostMethodsFailCleanly) {
    // A bare Context is a valid Java object but has none of the activity's methods, so the
    // instance lookups fail at the method and not at a null object.
    jclass contextClass = env_->FindClass("android/content/Context");
    ASSERT_NE(contextClass, nullptr);
    jobject context = env_->NewObject(contextClass, env_->GetMethodID(contextClass, "<init>", "()V"));
    ASSERT_NE(context, nullptr);
    JNILib::setActivityObject(env_, context);
    // The bridge keeps using the object after this, so setActivityObject must have taken a
    // reference of its own. If it had stored the local one, the calls below would go through a
    // dead reference.
    env_->DeleteLocalRef(context);
    env_->DeleteLocalRef(contextClass);

    JNILib::loadingDialogRequest(true);
    EXPECT_FALSE(JNILib::isLoadingDialogShow());
    EXPECT_FALSE(vesk::test::takeJavaException());
    JNILib::openBrowser("https://example.invalid/", false);
    JNILib::callMethod_micAction(true);
    EXPECT_STREQ(JNILib::getAppVersion(), "");
    EXPECT_FALSE(vesk::test::takeJavaException());
    EXPECT_TRUE(vesk::test::hostCalls().empty());

    // The static calls still reach the host, with the stand-in object as the Context.
    EXPECT_STREQ(JNILib::getMacAddress(), "02:00:00:00:00:00");
    // The record was empty before, so this single entry also confirms that none of the instance
    // calls got through.
    EXPECT_EQ(methods(), (std::vector<std::string>{"getMacAddress"}));
    EXPECT_FALSE(vesk::test::takeJavaException());
}

TEST_F(BridgeJvm, UnattachedThreadsAndAMissingActivityDoNothing) {
    // The starting values are the opposite of what is expected, so a result that was never written
    // cannot pass as a correct one.
    bool shown = true, model = true;
    int64_t ms = -1;
    // A std::thread is unknown to the JVM until something attaches it. The bridge is expected to
    // give its failure values there, not to attach the thread and carry on: false for the queries,
    // 0 for the time.
    std::thread t([&] {
        shown = JNILib::isLoadingDialogShow();
        std::string s;
        model = JNILib::getBuildModelName(s);
        ms = JNILib::currentTimeMillis();
        JNILib::openBrowser("x", false);
        JNILib::callMethod_micAction(true);
    });
    // The thread writes to locals of this function through references, so they may be read only
    // after the join.
    t.join();
    EXPECT_FALSE(shown);
    EXPECT_FALSE(model);
    EXPECT_EQ(ms, 0);
    EXPECT_TRUE(vesk::test::hostCalls().empty());

    host_->setActivity(nullptr);
    EXPECT_EQ(JNILib::getActivityObject(), nullptr);
    host_->setActivity(nullptr);  // nothing stored: nothing to delete
    JNILib::loadingDialogRequest(true);
    EXPECT_FALSE(JNILib::isLoadingDialogShow());
    EXPECT_STREQ(JNILib::getAppVersion(), "");
    EXPECT_TRUE(vesk::test::hostCalls().empty());
    host_->setActivity(vesk::test::activity());
    host_->setActivity(vesk::test::activity());  // replacing keeps one reference
    EXPECT_NE(JNILib::getActivityObject(), nullptr);
    // JNI references to one object can have different pointer values, so identity has to be asked
    // of the JVM and not tested with ==.
    EXPECT_TRUE(env_->IsSameObject(JNILib::getActivityObject(), vesk::test::activity()));
}

TEST_F(BridgeJvm, PathAndLocaleNatives) {
    EXPECT_STREQ(JNILib::getLanguage(), "jp");
    host_->string("setResourcePath", "/data/res");
    host_->string("setSavePath", "/data/save");
    host_->string("setCachePath", "/data/cache");
    host_->string("setResourcePath", nullptr);  // unchanged
    EXPECT_STREQ(JNILib::getResourcePath(), "/data/res");
    EXPECT_STREQ(JNILib::getSavePath(), "/data/save");
    EXPECT_STREQ(JNILib::getCachePath(), "/data/cache");
    EXPECT_STREQ(JNILib::getSaveFilePath("/a.bin"), "/data/save/a.bin");

    host_->obb("/obb/main", "/obb/patch");
    // The two paths are handled one by one: the null leaves the main path at "/obb/main" while the
    // patch path in the same call changes to "x".
    host_->obb(nullptr, "x");
    EXPECT_STREQ(JNILib::getObbMainPath(), "/obb/main");
    EXPECT_STREQ(JNILib::getObbPatchPath(), "x");

    // 259 characters is the longest path shown here to survive whole. The 300 further down are cut
    // to 258, one less than that limit.
    const std::string exact(259, 'p');
    host_->string("setCachePath", exact.c_str());
    EXPECT_EQ(std::string(JNILib::getCachePath()), exact);
    const std::string longer(300, 'q');
    host_->string("setCachePath", longer.c_str());
    EXPECT_EQ(std::string(JNILib::getCachePath()), std::string(258, 'q'));
    // The cache path now holds 258 characters, and "/f" would make 260, more than the 259 that
    // fit. The join gives an empty string and not a shortened name.
    EXPECT_STREQ(JNILib::getCacheFilePath("/f"), "");  // a cut join would name another file

    host_->string("setLocale", "en");
    EXPECT_STREQ(JNILib::getLanguage(), "en");
    host_->string("setLocale", nullptr);
    EXPECT_STREQ(JNILib::getLanguage(), "en");
    // Ten characters go in and the first seven are kept.
    host_->string("setLocale", "abcdefghij");
    EXPECT_STREQ(JNILib::getLanguage(), "abcdefg");
    // Returns the language to the value that the first line of this test expects.
    host_->string("setLocale", "jp");

    host_->call("setApiLevel", "(I)V", 28);
    host_->call("setPublisherType", "(I)V", 3);
    EXPECT_EQ(JNILib::getApiLevel(), 28);
    EXPECT_EQ(JNILib::getPublisherType(), 3);
    // Called directly, since Host::call handles only void methods and this one returns a boolean.
    jclass lib = env_->FindClass("jp/co/kelmo/velloway/JNILib");
    EXPECT_TRUE(env_->CallStaticBooleanMethod(lib, env_->GetStaticMethodID(lib, "isLibraryLoaded", "()Z")));
    EXPECT_FALSE(env_->ExceptionCheck());
    env_->DeleteLocalRef(lib);
    // This fixture creates no game, so the 1 is the bridge's own answer and not an application's.
    EXPECT_EQ(host_->backKey(1), 1);
}

// Records what the bridge asks of the game object.
std::vector<std::string>* g_log = nullptr;

// Entries go to a log outside the object because the bridge deletes the game, and "deleted",
// written by the destructor, has to remain readable afterwards.
class RecordingGame : public IGameBase {
  public:
    // note() returns nothing, so the comma operator records the call first and then yields the
    // method's result; the other overrides with a result do the same.
    bool onCreateResource() override { return note("create"), true; }
    void onDestroyResource() override { note("destroy"); }
    void onSurfaceCreated() override { note("surface"); }
    void onInitialize() override { note("init"); }
    int onFrameMove(long ms) override { return note("move " + std::to_string(ms)), 1; }
    bool onFrameDraw() override { return note("draw"), true; }
    bool onTouchEvent(float x, float y, int type, int id) override {
        // Coordinates are cut to whole numbers for the text, so 10.7 and 20.2 show as "10,20".
        note("touch " + std::to_string(type) + " " + std::to_string(id) + " " +
             std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y)));
        return true;
    }
    void onLostDevice() override { note("lost"); }
    void onRestoreDevice() override { note("restore"); }
    void onReceiveActionHeadsetPlug(bool on) override { note(on ? "headset 1" : "headset 0"); }
    void onPauseAction__(bool on) override { note(on ? "paused" : "unpaused"); }
    ~RecordingGame() override { note("deleted"); }

  private:
    void note(const std::string& s) {
        // g_log is null outside a BridgeLifecycle test, and a game that is called or deleted then
        // simply records nothing.
        if (g_log != nullptr) g_log->push_back(s);
    }
};

class BridgeLifecycle : public BridgeJvm {
  protected:
    void SetUp() override {
        BridgeJvm::SetUp();
        // The base SetUp may have skipped, which leaves host_ null; going on would install a
        // factory and a log for a test that never runs.
        if (IsSkipped()) return;
        g_log = &log_;
        // Must be in place before a test calls onCreate, which is when the game is made.
        GameMain::setGameFactory([]() -> IGameBase* { return new RecordingGame(); });
        vesk_test::TestGlContext::shared();  // glFlush goes to a real context when there is one
    }
    void TearDown() override {
        // The base goes first because it may destroy the game, whose last entries still go through
        // g_log.
        BridgeJvm::TearDown();
        g_log = nullptr;
    }
    // Hands over the entries and empties the log, so each expectation covers only what happened
    // since the previous take().
    std::vector<std::string> take() {
        std::vector<std::string> l;
        l.swap(log_);
        return l;
    }
    using Log = std::vector<std::string>;
    Log log_;
};

TEST_F(BridgeLifecycle, NothingReachesAGameBeforeCreateOrAfterDestroy) {
    host_->touch(0, 0, 1, 1);
    host_->frame(16);
    host_->suspend(true);
    host_->call("onInitialize", "()V");
    host_->call("onDestroy", "()V");
    EXPECT_TRUE(take().empty());

    host_->call("onCreate", "(III)V", 1, 2, 3);
    host_->call("onInitialize", "()V");
    host_->call("onDestroy", "()V");
    // The resources are destroyed before the object is deleted. The three numbers given to
    // onCreate do not reach the game.
    EXPECT_EQ(take(), (Log{"create", "init", "destroy", "deleted"}));
    host_->touch(0, 0, 1, 1);
    host_->frame(16);
    host_->call("onReceiveActionHeadsetPlug", "(Z)V", JNI_TRUE);
    EXPECT_TRUE(take().empty());
}

// The type is the action plus one: 0 to 3 become 1 to 4. Actions outside that range, here 4 and
// -1, are dropped, while the id passes unchanged even when it is negative.
TEST_F(BridgeLifecycle, TouchActionsBecomeTypesOneToFour) {
    host_->call("onCreate", "(III)V", 0, 0, 0);
    take();
    host_->touch(0, 1, 10.7f, 20.2f);
    host_->touch(1, 2, 0, 0);
    host_->touch(2, 3, 0, 0);
    host_->touch(3, 4, 0, 0);
    host_->touch(4, 5, 0, 0);
    host_->touch(-1, 6, 0, 0);
    host_->touch(0, -7, 0, 0);
    EXPECT_EQ(take(),
              (Log{"touch 1 1 10,20", "touch 2 2 0,0", "touch 3 3 0,0", "touch 4 4 0,0", "touch 1 -7 0,0"}));
}

TEST_F(BridgeLifecycle, TouchBatchesReadOnlyInsideTheArray) {
    host_->call("onCreate", "(III)V", 0, 0, 0);
    take();
    struct Case {
        const char* name;
        std::vector<jint> data;
        Log expected;
    };
    // The number of records read is bounded by both the count and the array. In "count beyond the
    // array" five are promised, but six numbers follow the count: one full record, giving "touch 4
    // 9 1,2", and two left over that are ignored. The huge count would overflow 32 bits if
    // multiplied by four, so the limit cannot rest on such a product.
    const Case cases[] = {
        {"count zero", {0, 0, 1, 5, 5}, {}},
        {"negative count", {-3, 0, 1, 5, 5}, {}},
        {"empty array", {}, {}},
        {"two records", {2, 0, 1, 5, 6, 1, 1, 7, 8}, {"touch 1 1 5,6", "touch 2 1 7,8"}},
        {"bad actions are skipped mid-batch", {3, 4, 1, 0, 0, 2, 2, 3, 3, -1, 3, 0, 0}, {"touch 3 2 3,3"}},
        {"count beyond the array", {5, 3, 9, 1, 2, 0, 9}, {"touch 4 9 1,2"}},
        {"a huge count", {0x7fffffff, 0, 8, 4, 4}, {"touch 1 8 4,4"}},
    };
    for (const Case& c : cases) {
        host_->touches(c.data);
        EXPECT_EQ(take(), c.expected) << c.name;
    }
}

// One onDrawFrame makes the game move and then draw. Resuming only reports "unpaused"; the device
// is restored later, by the next frame.
TEST_F(BridgeLifecycle, FramesSuspendAndResume) {
    host_->call("onCreate", "(III)V", 0, 0, 0);
    host_->call("onSurfaceChanged", "(II)V", 640, 960);
    host_->call("onInitialize", "()V");
    take();
    host_->frame(16);
    EXPECT_EQ(take(), (Log{"move 16", "draw"}));

    host_->suspend(true);
    // Both come at once on suspend, the pause before the lost device.
    EXPECT_EQ(take(), (Log{"paused", "lost"}));
    host_->suspend(false);
    host_->suspend(false);
    EXPECT_EQ(take(), (Log{"unpaused"}));
    host_->frame(17);
    host_->frame(17);
    EXPECT_EQ(take(),
              (Log{"restore", "move 17", "draw", "move 17", "draw"}));  // restored once, before the move

    // The game is already running, so no second "unpaused" comes, but the call still asks for a
    // restore. onFrameMove leaves that request alone and the first onFrameDraw serves it, which
    // puts "restore" after "move 5" here and before the move in onDrawFrame.
    host_->suspend(false);
    host_->call("onFrameMove", "(J)V", static_cast<jlong>(5));
    host_->call("onFrameDraw", "()V");
    host_->call("onFrameDraw", "()V");
    EXPECT_EQ(take(), (Log{"move 5", "restore", "draw", "draw"}));

    host_->suspend(true);
    host_->suspend(true);
    host_->suspend(false);
    // A repeated suspend reports the lost device again but not the pause: "paused" and "unpaused"
    // mark changes of state, "lost" follows each suspend.
    EXPECT_EQ(take(), (Log{"paused", "lost", "lost", "unpaused"}));
    host_->call("onReceiveActionHeadsetPlug", "(Z)V", JNI_FALSE);
    EXPECT_EQ(take(), (Log{"headset 0"}));
}

TEST_F(BridgeLifecycle, MicrophoneLevelsReachTheRingWhenItExists) {
    host_->call("setMicVolume", "(FF)V", 1.0f, 5.0f);  // no ring: nothing happens
    VeskMicrophone::createGlobal(20);
    host_->call("setMicVolume", "(FF)V", 99.0f, 12.0f);
    host_->call("setMicVolume", "(FF)V", 0.0f, NAN);
    host_->call("setMicVolume", "(FF)V", 0.0f, INFINITY);
    ASSERT_NE(gpMicrophone, nullptr);
    // Of the three calls made while the ring exists only the first counts: NaN and infinity are
    // rejected. The 5 sent before the ring was made is not kept for later either.
    EXPECT_EQ(gpMicrophone->getFilledCount(), 1);
    // The rate is 12, so the level is the second argument; the 99 in the first has no effect on
    // it.
    EXPECT_DOUBLE_EQ(gpMicrophone->getCurrentRate(), 12.0);
    VeskMicrophone::destroyGlobal();
    host_->call("setMicVolume", "(FF)V", 0.0f, 3.0f);
    EXPECT_EQ(gpMicrophone, nullptr);
}

// The real shell behind the natives.
class ShellJvm : public BridgeJvm {
  protected:
    // No game factory is installed here, so onCreate builds the bridge's own game, and the cast
    // confirms that it is a CGame. Size and initialisation follow in this order, but no frame is
    // run, so the view does not exist yet.
    void SetUp() override {
        BridgeJvm::SetUp();
        if (IsSkipped()) return;
        gl_ = vesk_test::TestGlContext::shared();
        host_->call("onCreate", "(III)V", 0, 0, 0);
        host_->call("onSurfaceChanged", "(II)V", 640, 960);
        host_->call("onInitialize", "()V");
        game_ = dynamic_cast<CGame*>(JNILib::getGame());
        ASSERT_NE(game_, nullptr);
    }
    // Usable only after a first frame, since the root view controller is null until then.
    QelTouchPanel& panel() { return gpRootViewController->getView()->GetTouchPanel(); }
    // The first frame builds the view and shows the first stage; the second starts running.
    void boot() {
        host_->frame(16);
        host_->frame(17);
        ASSERT_NE(gpRootViewController, nullptr);
        ASSERT_EQ(gpRootViewController->getFrameStage(), veskViewController::kStageRunning);
    }
    // There may be no real GL context; a test that reads GL state or pixels must go through
    // VESK_REQUIRE_GL first.
    vesk_test::TestGlContext* gl_ = nullptr;
    CGame* game_ = nullptr;
};

TEST_F(ShellJvm, StartUpLoadsThePreferencesAndBuildsTheViewOnTheFirstFrame) {
    // The base fixture cleared the record before onCreate, so the one read happened during create,
    // size or initialise, before any frame.
    EXPECT_EQ(vesk::test::hostCalls("getString").size(), 1u);
    EXPECT_EQ(game_->getState(), CGame::kStateInitialized);
    EXPECT_NE(gpTouchLine, nullptr);
    EXPECT_NE(gpMicrophone, nullptr);
    // The global points at a member of the game's core, so it is valid only as long as the game
    // and has to be null after onDestroy.
    EXPECT_EQ(VeskOptionSetting::getInstance(), &game_->getCore()->optionSettings);
    host_->frame(16);
    EXPECT_EQ(game_->getState(), CGame::kStateRunning);
    ASSERT_NE(gpRootViewController, nullptr);
    EXPECT_EQ(gpRootViewController->getFrameStage(), veskViewController::kStageConnecting);
    // The surface is 640 wide while the game draws in 320 units, half of it.
    EXPECT_EQ(GetDrawScreenWidth(), 320);
    host_->call("onDestroy", "()V");
    EXPECT_EQ(gpRootViewController, nullptr);
    EXPECT_EQ(gpTouchLine, nullptr);
    EXPECT_EQ(gpMicrophone, nullptr);
    EXPECT_EQ(VeskOptionSetting::getInstance(), nullptr);
}

// What the game lays out with.
struct Layout {
    int drawWidth = 0;
    int drawHeight = 0;
    int screenWidth = 0;
    int screenHeight = 0;
    // Starts at -1, the width and height at 0, so a Layout that was never filled in does not pass
    // for one read from a running view.
    int baseOffsetY = -1;
    float scaleX = 0.0f;
    bool operator==(const Layout& o) const {
        // The exact float comparison is meant: both sides are read from the same getter, and an
        // unchanged view must give the same value.
        return drawWidth == o.drawWidth && drawHeight == o.drawHeight && screenWidth == o.screenWidth &&
               screenHeight == o.screenHeight && baseOffsetY == o.baseOffsetY && scaleX == o.scaleX;
    }
};
// The values are matched to the members by position. Most are int, so a swapped pair would compile
// without a complaint.
Layout currentLayout() {
    return {GetDrawScreenWidth(), GetDrawScreenHeight(), GetScreenWidth(),
            GetScreenHeight(),    GetBaseOffsetY(),      GetViewScaleX()};
}

// The application may still ask for sizes while it finalises, so the view has to go after it. The
// hook takes the layout during Finalize, and it must equal the 320 by 480 one from before the
// tear-down.
TEST_F(ShellJvm, TearDownFinalizesTheApplicationWhileTheViewStillExists) {
    boot();
    const Layout running = currentLayout();
    ASSERT_EQ(running.drawWidth, 320);
    ASSERT_EQ(running.drawHeight, 480);
    std::vector<std::string> log;
    Layout seen;
    auto* app = new RecordingApplication(log);
    app->m_onFinalize = [&seen] { seen = currentLayout(); };
    // Replaces the global application pointer with the recorder. The test never deletes it; after
    // onDestroy the pointer is expected to be null.
    m_GameMain = app;
    host_->call("onDestroy", "()V");
    // The host's tear-down suspends first, then the controller finalises.
    EXPECT_EQ(log, (std::vector<std::string>{"Suspend", "SuspendSound", "Finalize"}));
    EXPECT_TRUE(seen == running);
    EXPECT_EQ(m_GameMain, nullptr);
    EXPECT_EQ(GetDrawScreenWidth(), 0);  // nothing left to lay out with
}

TEST_F(ShellJvm, OptionSettingsSetTheSoundCoresBufferDivisor) {
    ASSERT_NE(gpSoundCore, nullptr);
    EXPECT_EQ(gpSoundCore->getBufferDivisor(), 0);
    // Starts from a copy of the current settings, so that only the divisor changes when the whole
    // struct is put back.
    SOptionSetting v = game_->getCore()->optionSettings.current;
    v.soundBufferDivisor = 4;
    VeskOptionSetting::getInstance()->setToCurrent(v);
    EXPECT_EQ(gpSoundCore->getBufferDivisor(), 4);
    VeskOptionSetting::getInstance()->loadFromPreferences();  // no preset file: the built-in divisor 0
    EXPECT_EQ(gpSoundCore->getBufferDivisor(), 0);
}

// The host passes elapsed milliseconds, and the shell works out how many logic frames are due.
// Input is taken over only by a logic run, and one host frame makes at most one run, however many
// are due.
TEST_F(ShellJvm, TouchesWaitForADueFrameAndOneRunPerHostFrame) {
    boot();
    host_->touch(0, 0, 100, 200);
    host_->frame(0);  // no logic frame due: the touch stays queued
    EXPECT_EQ(gpTouchLine->getLine(0)->status, QelcTouchLine::kIdle);
    EXPECT_FALSE(panel().IsPress());
    host_->frame(17);
    EXPECT_TRUE(panel().IsTrigger());
    // The hold count goes up once for each logic run, so it serves as a run counter: 1 after this
    // frame, and 2 after the 100 ms one, not 7.
    EXPECT_EQ(panel().GetHoldFrames(), 1);
    EXPECT_FLOAT_EQ(panel().GetScreenPosition(0).x, 100.0f);
    host_->frame(100);  // six frames due, one run
    EXPECT_EQ(panel().GetHoldFrames(), 2);
    host_->frame(10);
    host_->frame(10);
    // Action 1 is the release. Like the press, it shows on the panel only after the next due
    // frame.
    host_->touch(1, 0, 100, 200);
    host_->frame(17);
    EXPECT_TRUE(panel().IsRelease());
}

TEST_F(ShellJvm, SuspendBeforeTheFirstFrameAndSoundResume) {
    host_->suspend(true);  // no delegate yet
    // The sound is suspended even though no view exists yet, so that part does not depend on the
    // delegate.
    EXPECT_TRUE(game_->isSoundSuspended());
    host_->suspend(false);
    host_->frame(16);
    EXPECT_TRUE(game_->isSoundSuspended());  // the first frame builds the view and runs nothing else
    host_->frame(17);
    EXPECT_FALSE(game_->isSoundSuspended());

    host_->touch(0, 0, 1, 1);
    host_->suspend(true);  // queued touches are dropped with the lost device
    EXPECT_TRUE(game_->isSoundSuspended());
    host_->suspend(false);
    host_->frame(17);
    // One frame is enough this time because the view already exists; after the start it took two.
    EXPECT_FALSE(game_->isSoundSuspended());
    EXPECT_EQ(gpTouchLine->getLine(0)->status, QelcTouchLine::kIdle);
}

// Each host transition reaches the delegate: active from the first frame, not
// after a suspend, active again on the frame that restores, not at tear-down.
TEST_F(ShellJvm, DelegateFollowsTheHostLifecycle) {
    veskAppDelegate::setActive(false);  // the flag is process-wide
    host_->suspend(true);               // before the first frame: no delegate to tell
    host_->suspend(false);
    EXPECT_FALSE(veskAppDelegate::isActive());
    host_->frame(16);
    EXPECT_TRUE(veskAppDelegate::isActive());
    host_->suspend(true);
    EXPECT_FALSE(veskAppDelegate::isActive());
    host_->suspend(false);
    EXPECT_FALSE(veskAppDelegate::isActive());  // restored with the next frame
    host_->frame(17);
    EXPECT_TRUE(veskAppDelegate::isActive());
    // No suspend comes before this one: the tear-down itself has to make the delegate inactive.
    host_->call("onDestroy", "()V");
    EXPECT_FALSE(veskAppDelegate::isActive());
}

TEST_F(ShellJvm, FrameDrawLeavesTheGlStateForTheNextFrame) {
    VESK_REQUIRE_GL(gl_);
    boot();
    // These three are set to the opposite of what is checked below, so the checks can pass only if
    // the frame sets the state itself.
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    host_->frame(17);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    GLint vp[4] = {};
    glGetIntegerv(GL_VIEWPORT, vp);
    // The viewport covers the full surface of 640 by 960, not the 320 by 480 units the game draws
    // in.
    EXPECT_EQ(vp[2], 640);
    EXPECT_EQ(vp[3], 960);
    EXPECT_EQ(gl_->pixel(10, 10), 0x000000FFu);  // cleared to opaque black
}

TEST_F(ShellJvm, LateHostThreadsNeverReachADeletedGame) {
    // Touches and levels from another host thread while the game and its microphone ring come and go.
    std::atomic<bool> stop{false};
    // This thread has no JNI environment, so it calls the two natives directly with nulls. That
    // works only as long as neither of them uses its environment or class argument.
    std::thread t([&] {
        while (!stop) {
            Java_jp_co_kelmo_velloway_JNILib_onTouchEvent(nullptr, nullptr, 0, 1, 2, 3);
            Java_jp_co_kelmo_velloway_JNILib_setMicVolume(nullptr, nullptr, 0, 4);
        }
    });
    // SetUp already made a game, so each round destroys first and then creates. The loop asserts
    // nothing about the touches; the test is that the process survives them.
    for (int i = 0; i < 50; ++i) {
        host_->call("onDestroy", "()V");
        host_->call("onCreate", "(III)V", 0, 0, 0);
    }
    stop = true;
    // The thread must be finished before the last onDestroy and the checks, so that nothing else
    // calls in while the globals are read.
    t.join();
    host_->call("onDestroy", "()V");
    EXPECT_EQ(JNILib::getGame(), nullptr);
    EXPECT_EQ(gpMicrophone, nullptr);
}

}  // namespace

namespace {

// The factory is a plain function without a capture, so the log and the list of applications it
// made have to live outside the test.
std::vector<std::string>* g_appLog = nullptr;
// Plain pointers that are never deleted here. An entry stays after the bridge is done with its
// application, so the test turns from entry 0 to entry 1 once the restart has happened.
std::vector<RecordingApplication*> g_apps;

VeskHostApplication* makeRecordingApplication() {
    auto* app = new RecordingApplication(*g_appLog);
    g_apps.push_back(app);
    return app;
}

}  // namespace

TEST_F(ShellJvm, TheInstalledApplicationRunsAndIsRebuiltOnARestartOnceItsWindowIsClosed) {
    std::vector<std::string> log;
    g_appLog = &log;
    g_apps.clear();
    // Kept to be put back at the end, as the installed factory outlasts this test.
    const VeskApplicationFactory before = vesk_getApplicationFactory();
    vesk_setApplicationFactory(&makeRecordingApplication);
    host_->frame(16);  // "Connecting..."
    EXPECT_TRUE(log.empty());
    host_->frame(17);  // made and initialised, then its frame
    ASSERT_EQ(g_apps.size(), 1u);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "Initialize");
    EXPECT_EQ(g_apps[0]->m_panel, &panel());
    // The back key reaches the application; it answers for the host.
    g_apps[0]->m_backAnswer = 0;
    // Both answers are tried with the same flag, so the result must come from the application and
    // not from the argument.
    EXPECT_EQ(host_->backKey(0), 0);
    g_apps[0]->m_backAnswer = 1;
    EXPECT_EQ(host_->backKey(0), 1);
    // A restart waits for the window to close, and comes after a drawn frame.
    g_apps[0]->m_restart = true;
    g_apps[0]->m_windowOpen = true;
    // Four host frames pass with the restart requested and the window open. The count of one shows
    // that the request waits and is not carried out early.
    for (int i = 0; i < 4; ++i) host_->frame(16);
    EXPECT_EQ(g_apps.size(), 1u);
    g_apps[0]->m_windowOpen = false;
    log.clear();
    host_->frame(17);
    ASSERT_EQ(g_apps.size(), 2u);
    EXPECT_EQ(m_GameMain, g_apps[1]);
    // The new object starts with its own default, so the request of the old one does not set off
    // another restart.
    EXPECT_FALSE(g_apps[1]->m_restart);
    const std::vector<std::string> expected = {"Finalize", "Initialize"};
    ASSERT_GE(log.size(), 2u);
    // The old application ends before the new one begins, both in the same host frame and as its
    // last entries. Whatever that frame logged earlier is left open.
    EXPECT_EQ(std::vector<std::string>(log.end() - 2, log.end()), expected);
    // Destroyed here and not left to TearDown: the application writes into log, a local that no
    // longer exists by then.
    host_->call("onDestroy", "()V");
    EXPECT_EQ(log.back(), "Finalize");
    EXPECT_EQ(m_GameMain, nullptr);
    vesk_setApplicationFactory(before);
    g_appLog = nullptr;
}
