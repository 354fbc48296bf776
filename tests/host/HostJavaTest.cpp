// The Java side of the reference host, driven through the real JVM the way the library drives it.
#include "tests/support/TempDir.h"
#include "tests/support/TestJvm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

// Drives the host's Java classes through JNI and checks what they report back. The fixture
// registers three native callbacks on those classes, and the callbacks only append to or count in
// these globals. A typical test sets answers with setHostAnswer, calls a Java method, checks that
// nothing has arrived yet, then lets runHostWork deliver the queued outcome and reads the globals
// again. The globals outlive a test, so SetUp empties them after resetting the host. Other tests
// call static Java methods and check the returned strings, glyph pixels or the stored preference
// file.
std::vector<int> gConnectionResults;
std::vector<std::pair<int, int>> gPurchaseResults;
int gWebViewCloses = 0;

void JNICALL onConnectionResult(JNIEnv*, jobject, jint r) {
    gConnectionResults.push_back(r);
}
// Registered under the Java name onConnectionResult, like the network callback, but on
// VeskPurchase and with two ints; the class and the signature keep the two apart.
void JNICALL onPurchaseResult(JNIEnv*, jobject, jint r, jint s) {
    gPurchaseResults.emplace_back(r, s);
}
// Takes a jclass where the other two take a jobject, because the Java method it implements is
// static.
void JNICALL onWebViewClose(JNIEnv*, jclass) {
    ++gWebViewCloses;
}

class HostJava : public ::testing::Test {
  protected:
    // Runs once, before the first test. Java can call a native method only after its
    // implementation is bound, so the three registrations must precede any transfer, purchase or
    // web view. Name and signature have to match the Java declaration exactly.
    static void SetUpTestSuite() {
        ASSERT_NE(vesk::test::javaVM(), nullptr);
        // The const_casts are there because JNINativeMethod may declare its strings as plain
        // char*; the literals are not meant to be written to.
        JNINativeMethod connect[] = {{const_cast<char*>("onConnectionResult"), const_cast<char*>("(I)V"),
                                      reinterpret_cast<void*>(onConnectionResult)}};
        ASSERT_TRUE(vesk::test::registerNatives("jp/co/kelmo/velloway/VeskConnect", connect, 1));
        JNINativeMethod purchase[] = {{const_cast<char*>("onConnectionResult"), const_cast<char*>("(II)V"),
                                       reinterpret_cast<void*>(onPurchaseResult)}};
        ASSERT_TRUE(vesk::test::registerNatives("jp/co/kelmo/velloway/VeskPurchase", purchase, 1));
        JNINativeMethod lib[] = {{const_cast<char*>("onWebViewClose"), const_cast<char*>("()V"),
                                  reinterpret_cast<void*>(onWebViewClose)}};
        ASSERT_TRUE(vesk::test::registerNatives("jp/co/kelmo/velloway/JNILib", lib, 1));
    }

    void SetUp() override {
        vesk::test::resetHost();
        gConnectionResults.clear();
        gPurchaseResults.clear();
        gWebViewCloses = 0;
        env = vesk::test::jniEnv();
        ASSERT_NE(env, nullptr);
        activity = vesk::test::activity();
        ASSERT_NE(activity, nullptr);
    }

    // A Java exception still pending at the end fails the test that left it, even if its own
    // checks passed.
    void TearDown() override { EXPECT_FALSE(vesk::test::takeJavaException()); }

    // Calls an instance method of the activity, or of the object in one of its fields, as the library does.
    jobject target(const char* field, const char* type) {
        // A new local reference, so that the caller may delete the result whether it asked for the
        // activity or for a field.
        if (field == nullptr) return env->NewLocalRef(activity);
        jclass c = env->GetObjectClass(activity);
        jfieldID f = env->GetFieldID(c, field, type);
        env->DeleteLocalRef(c);
        if (f == nullptr) return nullptr;
        return env->GetObjectField(activity, f);
    }

    // Looks the method up by name and signature and forwards the variable arguments to JNI. The
    // compiler can't check them against sig, so a wrong type or count is undefined behaviour. The
    // ASSERT leaves only this helper, not the calling test.
    void callVoid(jobject obj, const char* name, const char* sig, ...) {
        jclass c = env->GetObjectClass(obj);
        jmethodID m = env->GetMethodID(c, name, sig);
        ASSERT_NE(m, nullptr) << name << sig;
        va_list ap;
        va_start(ap, sig);
        env->CallVoidMethodV(obj, m, ap);
        va_end(ap);
        EXPECT_FALSE(vesk::test::takeJavaException()) << name;
        env->DeleteLocalRef(c);
    }

    int callInt(jobject obj, const char* name) {
        jclass c = env->GetObjectClass(obj);
        jmethodID m = env->GetMethodID(c, name, "()I");
        env->DeleteLocalRef(c);
        // A value no test expects, so a missing method shows up as a failed comparison in the
        // caller.
        if (m == nullptr) return -999;
        int r = env->CallIntMethod(obj, m);
        EXPECT_FALSE(vesk::test::takeJavaException()) << name;
        return r;
    }

    jstring str(const char* s) { return env->NewStringUTF(s); }

    JNIEnv* env = nullptr;
    jobject activity = nullptr;
};

// With no connectionResult answer set, a transfer ends in -1. The status is 1 while it is pending
// and 0 once runHostWork has delivered it; the second run finds no work and returns 0, so the
// outcome arrives once.
TEST_F(HostJava, AsynchronousTransferFailsOnTheNextFrameOnly) {
    jobject net = target("mNetwork", "Ljp/co/kelmo/velloway/VeskConnect;");
    ASSERT_NE(net, nullptr);
    jstring url = str("http://example.invalid/a?x");
    callVoid(net, "connectionGET", "(Ljava/lang/String;)V", url);
    EXPECT_TRUE(gConnectionResults.empty());
    EXPECT_EQ(callInt(net, "connectionGetStatus"), 1);
    EXPECT_EQ(vesk::test::runHostWork(5), 1);
    EXPECT_EQ(gConnectionResults, std::vector<int>{-1});
    EXPECT_EQ(callInt(net, "connectionGetStatus"), 0);
    EXPECT_EQ(vesk::test::runHostWork(6), 0);
    EXPECT_EQ(gConnectionResults.size(), 1u);

    std::vector<vesk::test::HostCall> gets = vesk::test::hostCalls("connectionGET");
    ASSERT_EQ(gets.size(), 1u);
    EXPECT_EQ(gets[0].args, std::vector<std::string>{"http://example.invalid/a?x"});
    env->DeleteLocalRef(url);
    env->DeleteLocalRef(net);
}

TEST_F(HostJava, WaitDeliversBeforeReturningAndCancelSilencesTheOldTransfer) {
    jobject net = target("mNetwork", "Ljp/co/kelmo/velloway/VeskConnect;");
    ASSERT_NE(net, nullptr);
    // From here on transfers report 3 instead of the -1 seen without an answer.
    ASSERT_TRUE(vesk::test::setHostAnswer("connectionResult", "3"));
    jstring url = str("u");
    jstring post = str("POST");
    jstring body = str("b=1");
    callVoid(net, "connectionPOST", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V", url, post,
             body);
    callVoid(net, "connectionWait", "()V");
    EXPECT_EQ(gConnectionResults, std::vector<int>{3});
    EXPECT_EQ(vesk::test::runHostWork(), 1);  // the queued report finds its transfer already ended
    EXPECT_EQ(gConnectionResults.size(), 1u);

    gConnectionResults.clear();
    // The GET is cancelled before any host work runs. If its report still came through, the list
    // below would be {3, 3} rather than {3}.
    callVoid(net, "connectionGET", "(Ljava/lang/String;)V", url);
    callVoid(net, "connectionCancel", "()V");
    callVoid(net, "connectionDownload", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V", url, url,
             url);
    vesk::test::runHostWork();
    EXPECT_EQ(gConnectionResults, std::vector<int>{3});  // the download's outcome only
    callVoid(net, "connectionWait", "()V");              // nothing running: returns at once
    EXPECT_EQ(gConnectionResults.size(), 1u);
    // The casts give the list a single element type, which the range-for needs to deduce it.
    for (jobject o : {static_cast<jobject>(url), static_cast<jobject>(post), static_cast<jobject>(body), net})
        env->DeleteLocalRef(o);
}

TEST_F(HostJava, WebViewsCloseOnceOnTheNextFrame) {
    jstring url = str("http://example.invalid/page");
    callVoid(activity, "openWebViewGET", "(Ljava/lang/String;)V", url);
    // Closing right after opening must still yield one callback, not one for the open and another
    // for the close.
    callVoid(activity, "closeWebView", "()V");
    EXPECT_EQ(gWebViewCloses, 0);
    vesk::test::runHostWork();
    EXPECT_EQ(gWebViewCloses, 1);
    // This view is never closed by the test, yet the next host work reports it closed, taking the
    // count from 1 to 2.
    callVoid(activity, "openShopWebView", "(Ljava/lang/String;ZLjava/lang/String;)V", url, JNI_TRUE, nullptr);
    vesk::test::runHostWork();
    EXPECT_EQ(gWebViewCloses, 2);
    std::vector<vesk::test::HostCall> shop = vesk::test::hostCalls("openShopWebView");
    ASSERT_EQ(shop.size(), 1u);
    // Arguments are recorded as text, so the boolean reads "true"; a null is flagged in nullArgs
    // instead.
    EXPECT_EQ(shop[0].args[1], "true");
    EXPECT_TRUE(shop[0].nullArgs[2]);
    env->DeleteLocalRef(url);
}

TEST_F(HostJava, ProductRequestIsAnsweredAsFailed) {
    jclass c = env->GetObjectClass(activity);
    jmethodID get = env->GetMethodID(c, "getPurchase", "()Ljp/co/kelmo/velloway/VeskPurchase;");
    env->DeleteLocalRef(c);
    ASSERT_NE(get, nullptr);
    jobject store = env->CallObjectMethod(activity, get);
    ASSERT_FALSE(vesk::test::takeJavaException());
    ASSERT_NE(store, nullptr);
    jstring id = str("coin_100");
    // The product is added first, then requested; the outcome (1, 0) comes only with the next host
    // work.
    callVoid(store, "addProductId", "(Ljava/lang/String;Z)V", id, JNI_TRUE);
    callVoid(store, "requestGetProductData", "(Z)V", JNI_TRUE);
    EXPECT_TRUE(gPurchaseResults.empty());
    vesk::test::runHostWork();
    EXPECT_EQ(gPurchaseResults, (std::vector<std::pair<int, int>>{{1, 0}}));
    env->DeleteLocalRef(id);
    env->DeleteLocalRef(store);
}

// The static host methods the library finds by class path, with their answers and the throw switch.
TEST_F(HostJava, StaticAnswersAndThrowingMethods) {
    ASSERT_TRUE(vesk::test::setHostAnswer("model", "SO-01X"));
    jclass lib = env->FindClass("jp/co/kelmo/velloway/JNILib");
    ASSERT_NE(lib, nullptr);
    jmethodID model = env->GetStaticMethodID(lib, "getBuildModelName", "()Ljava/lang/String;");
    ASSERT_NE(model, nullptr);
    jstring s = static_cast<jstring>(env->CallStaticObjectMethod(lib, model));
    ASSERT_FALSE(vesk::test::takeJavaException());
    const char* chars = env->GetStringUTFChars(s, nullptr);
    EXPECT_STREQ(chars, "SO-01X");
    env->ReleaseStringUTFChars(s, chars);
    env->DeleteLocalRef(s);

    ASSERT_TRUE(vesk::test::setHostAnswer("throw", "getBuildModelName"));
    // The returned value is not used after a throw. The exception has to be taken before further
    // JNI calls, most of which are not allowed while one is pending.
    s = static_cast<jstring>(env->CallStaticObjectMethod(lib, model));
    std::string what;
    EXPECT_TRUE(vesk::test::takeJavaException(&what));
    EXPECT_NE(what.find("getBuildModelName"), std::string::npos);
    EXPECT_EQ(vesk::test::hostCalls("getBuildModelName").size(), 2u);  // recorded even when it throws
    env->DeleteLocalRef(lib);

    // An unknown value for a known key and an unknown key are both refused with false.
    EXPECT_FALSE(vesk::test::setHostAnswer("glyph", "bitmap"));
    EXPECT_FALSE(vesk::test::setHostAnswer("nonsense", "1"));
}

// Returns the Java array as it is: width, height, vertical offset, then width * height pixels row
// by row with alpha in the top byte. Empty when Java returned null or threw; an exception stays
// pending for TearDown to report.
std::vector<jint> glyph(JNIEnv* env, const char* text, int size) {
    jclass c = env->FindClass("jp/co/kelmo/velloway/JNIActivity");
    jmethodID m = env->GetStaticMethodID(c, "getFontDrawData", "(Ljava/lang/String;I)[I");
    jstring s = env->NewStringUTF(text);
    jintArray a = static_cast<jintArray>(env->CallStaticObjectMethod(c, m, s, size));
    std::vector<jint> out;
    if (!env->ExceptionCheck() && a != nullptr) {
        out.resize(env->GetArrayLength(a));
        env->GetIntArrayRegion(a, 0, static_cast<jsize>(out.size()), out.data());
        env->DeleteLocalRef(a);
    }
    env->DeleteLocalRef(s);
    env->DeleteLocalRef(c);
    return out;
}

// At size 64 "A" is half as wide as the cell (32) and the Japanese letter fills it (64); both are
// 48 high at offset 8. The array for "A" thus has 3 + 32 * 48 = 1539 entries. Size 2 shrinks to a
// single pixel at offset 0.
TEST_F(HostJava, FixedGlyphsAreInsetBlocks) {
    ASSERT_TRUE(vesk::test::setHostAnswer("glyph", "fixed"));
    struct Case {
        const char* text;
        int size, w, h, y;
    };
    for (const Case& k :
         {Case{"A", 64, 32, 48, 8}, Case{"\xe3\x81\x82", 64, 64, 48, 8}, Case{"x", 2, 1, 1, 0}}) {
        std::vector<jint> g = glyph(env, k.text, k.size);
        ASSERT_EQ(g.size(), 3u + k.w * k.h) << k.text;
        EXPECT_EQ(g[0], k.w);
        EXPECT_EQ(g[1], k.h);
        EXPECT_EQ(g[2], k.y);
        // The cast comes before the shift so that an opaque pixel, negative as a jint, gives 0xFF
        // and not a sign-extended value. For "A", alpha(16, 24) reads g[3 + 24 * 32 + 16] =
        // g[787].
        auto alpha = [&](int x, int y) { return static_cast<unsigned>(g[3 + y * k.w + x]) >> 24; };
        // A 1x1 glyph has no room for a clear border: its corner is also its centre, which must be
        // opaque.
        if (k.w > 2 && k.h > 2) {
            EXPECT_EQ(alpha(0, 0), 0u);
            EXPECT_EQ(alpha(k.w - 1, k.h / 2), 0u);
            EXPECT_EQ(alpha(k.w / 2, k.h - 1), 0u);
        }
        EXPECT_EQ(alpha(k.w / 2, k.h / 2), 0xFFu);
    }
    ASSERT_TRUE(vesk::test::setHostAnswer("glyph", "none"));
    EXPECT_TRUE(glyph(env, "A", 64).empty());
}

// The exact shape depends on the font, so only bounds are checked: no wider than the cell, and
// offset plus height not below its bottom.
TEST_F(HostJava, FontGlyphsFitTheCell) {
    ASSERT_TRUE(vesk::test::setHostAnswer("glyph", "font"));
    for (int size : {19, 64}) {
        std::vector<jint> g = glyph(env, "g", size);
        ASSERT_GE(g.size(), 3u);
        EXPECT_GT(g[0], 0);
        EXPECT_LE(g[0], size);
        EXPECT_GT(g[1], 0);
        EXPECT_LE(g[2] + g[1], size);
        ASSERT_EQ(g.size(), 3u + g[0] * g[1]);
        // Many pixels of a real glyph are clear or half covered, so the strongest one is tested; a
        // blank bitmap would leave this at 0.
        unsigned maxAlpha = 0;
        for (size_t i = 3; i < g.size(); ++i)
            maxAlpha = std::max(maxAlpha, static_cast<unsigned>(g[i]) >> 24);
        EXPECT_GT(maxAlpha, 0x80u);
    }
}

TEST_F(HostJava, PreferenceStringSurvivesInTheSaveDirectory) {
    vesk::test::TempDir tmp;
    const std::string& dir = tmp.path();
    ASSERT_TRUE(vesk::test::setHostAnswer("saveDir", dir));
    // A directory that doesn't exist is refused and the earlier one stays in force: the string put
    // below is later read back from dir.
    ASSERT_FALSE(vesk::test::setHostAnswer("saveDir", dir + "/missing"));

    jclass c = env->FindClass("jp/co/kelmo/velloway/VeskPreferences");
    jmethodID put = env->GetStaticMethodID(
        c, "putString", "(Landroid/content/Context;Ljava/lang/String;Ljava/lang/String;)V");
    jmethodID get = env->GetStaticMethodID(c, "getString",
                                           "(Landroid/content/Context;Ljava/lang/String;)Ljava/lang/String;");
    ASSERT_NE(put, nullptr);
    ASSERT_NE(get, nullptr);
    jstring key = str("DATA");
    jstring value = str("<root><A>\xc3\xa9</A></root>");
    env->CallStaticVoidMethod(c, put, activity, key, value);
    ASSERT_FALSE(vesk::test::takeJavaException());

    // A fresh host (the next run) reads it back from the file.
    vesk::test::resetHost();
    std::string stored;
    // Nothing is stored after the reset, which shows that the value read below comes from the file
    // and not from memory.
    EXPECT_FALSE(vesk::test::storedPreference(stored));
    ASSERT_TRUE(vesk::test::setHostAnswer("saveDir", dir));
    jstring back = static_cast<jstring>(env->CallStaticObjectMethod(c, get, activity, key));
    ASSERT_FALSE(vesk::test::takeJavaException());
    ASSERT_NE(back, nullptr);
    const char* chars = env->GetStringUTFChars(back, nullptr);
    EXPECT_STREQ(chars, "<root><A>\xc3\xa9</A></root>");
    env->ReleaseStringUTFChars(back, chars);

    // The file holds the bare string byte for byte, without the key, and the two-byte UTF-8 letter
    // survives the trip through Java.
    std::ifstream file(dir + "/host_preferences.xml", std::ios::binary);
    std::stringstream raw;
    raw << file.rdbuf();
    EXPECT_EQ(raw.str(), "<root><A>\xc3\xa9</A></root>");
    EXPECT_NE(access((dir + "/host_preferences.xml.tmp").c_str(), F_OK), 0);

    // Storing null removes the file rather than leaving an empty one.
    ASSERT_TRUE(vesk::test::setStoredPreference(nullptr));
    EXPECT_NE(access((dir + "/host_preferences.xml").c_str(), F_OK), 0);
    for (jobject o : {static_cast<jobject>(key), static_cast<jobject>(value), static_cast<jobject>(back),
                      static_cast<jobject>(c)})
        env->DeleteLocalRef(o);
    // Resets while tmp still exists, so the host doesn't go on using a save directory whose owner
    // has gone out of scope.
    vesk::test::resetHost();
}

}  // namespace
