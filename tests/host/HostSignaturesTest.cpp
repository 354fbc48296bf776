// Every Java method the library looks up, and every native it exports, resolves on the host classes with the
// exact descriptor (a wrong one fails the lookup on a phone as it does here).
#include "tests/support/TestJvm.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Checks the Java host classes against two hand-written tables, through JNI lookups in the JVM
// that the test support provides. For methods called from C++, each Lookup row says how to reach
// its class, and resolves() walks that way before asking for the name and descriptor. For natives,
// each row is looked up and also turned into its exported symbol name, and the set of those names
// must equal what VeskHost.declaredNatives() reports. JNI forbids most calls while an exception is
// pending, so both paths take a failed lookup's exception before the next row.
enum class Where { Static, Activity, Network, Shop, Purchase };

// One method to find. `cls` is read for Where::Static alone; the other kinds take the class from a
// live object reached through the activity, so they leave it null. The pointers are borrowed, so
// strings built at run time must outlive the table.
struct Lookup {
    Where where;
    const char* cls;  // for statics
    const char* name;
    const char* sig;
};

// Class names in the slash form that FindClass takes. The natives test derives symbol names from
// them by turning slashes into underscores, which holds while no name contains an underscore: JNI
// writes a real one as `_1`.
const char kLib[] = "jp/co/kelmo/velloway/JNILib";
const char kAct[] = "jp/co/kelmo/velloway/MainActivity";
const char kPrefs[] = "jp/co/kelmo/velloway/VeskPreferences";
const char kConnect[] = "jp/co/kelmo/velloway/VeskConnect";
const char kPurchase[] = "jp/co/kelmo/velloway/VeskPurchase";
const char kShop[] = "jp/co/kelmo/velloway/WebViewWithIAP";
// Unlike the names above this is a type descriptor, with the leading L and closing semicolon that
// a signature needs.
const char kS[] = "Ljava/lang/String;";

// Works in two steps: the switch finds the class, then one shared lookup finds the method. A
// branch that fails leaves `c` null, which skips the lookup but still reaches the cleanup at the
// end, so a missing class, an empty field and a wrong descriptor all come back as false.
bool resolves(JNIEnv* env, jobject activity, const Lookup& l) {
    jclass c = nullptr;
    switch (l.where) {
        case Where::Static:
            c = env->FindClass(l.cls);
            break;
        case Where::Activity:
            // The runtime class of the activity; GetMethodID also searches superclasses, so
            // inherited methods count.
            c = env->GetObjectClass(activity);
            break;
        case Where::Network:
        case Where::Shop: {
            jclass a = env->GetObjectClass(activity);
            // The field's declared type has to match this descriptor exactly, or GetFieldID
            // returns null with NoSuchFieldError pending.
            jfieldID f = l.where == Where::Network
                             ? env->GetFieldID(a, "mNetwork", "Ljp/co/kelmo/velloway/VeskConnect;")
                             : env->GetFieldID(a, "mIAP", "Ljp/co/kelmo/velloway/WebViewWithIAP;");
            env->DeleteLocalRef(a);
            if (f == nullptr) break;
            jobject o = env->GetObjectField(activity, f);
            // A null field raises no exception but still counts as unresolved, so the activity
            // must already hold its mNetwork and mIAP objects when this runs.
            if (o == nullptr) break;
            c = env->GetObjectClass(o);
            env->DeleteLocalRef(o);
            break;
        }
        case Where::Purchase: {
            jclass a = env->GetObjectClass(activity);
            jmethodID get = env->GetMethodID(a, "getPurchase", "()Ljp/co/kelmo/velloway/VeskPurchase;");
            env->DeleteLocalRef(a);
            if (get == nullptr) break;
            jobject o = env->CallObjectMethod(activity, get);
            // The exception is tested first because the result of a call that threw must not be
            // used.
            if (env->ExceptionCheck() || o == nullptr) break;
            c = env->GetObjectClass(o);
            env->DeleteLocalRef(o);
            break;
        }
    }
    bool ok = false;
    if (c != nullptr && !env->ExceptionCheck()) {
        // The static and instance lookups do not stand in for each other, so a method that changes
        // between the two fails here even when its name and descriptor stay the same.
        jmethodID m = l.where == Where::Static ? env->GetStaticMethodID(c, l.name, l.sig)
                                               : env->GetMethodID(c, l.name, l.sig);
        ok = m != nullptr && !env->ExceptionCheck();
    }
    // This native code does not return to Java between rows, so local references would pile up
    // over the table if they were not deleted here.
    if (c != nullptr) env->DeleteLocalRef(c);
    // Takes the NoSuchMethodError or similar of a failed row so the next row can make JNI calls.
    // `ok` is already settled, so the return value is not needed.
    vesk::test::takeJavaException();
    return ok;
}

TEST(HostSignatures, EveryHostMethodTheLibraryCallsResolves) {
    JNIEnv* env = vesk::test::jniEnv();
    ASSERT_NE(env, nullptr);
    jobject act = vesk::test::activity();
    ASSERT_NE(act, nullptr);
    const std::string s = kS;
    // Three String parameters and no result:
    // "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V". The table keeps only c_str()
    // pointers into s3 and s4, so neither may change or go out of scope before the loop is done.
    const std::string s3 = "(" + s + s + s + ")V";
    const std::string s4 = "(" + s + s + s + s + ")V";
    // The rows for Where::Purchase go through getPurchase, which has a row of its own; if that
    // method is lost, three rows fail with one cause.
    const Lookup table[] = {
        {Where::Activity, nullptr, "loadingDialogRequest", "(Z)V"},
        {Where::Activity, nullptr, "isLoadingDialogShow", "()Z"},
        {Where::Activity, nullptr, "toBrowser", "(Ljava/lang/String;Z)V"},
        {Where::Activity, nullptr, "toMailer", "(Ljava/lang/String;Z)V"},
        {Where::Activity, nullptr, "micActionRequest", "(Z)V"},
        {Where::Activity, nullptr, "setPeriodicGC", "(Z)V"},
        {Where::Activity, nullptr, "getVersionName", "()Ljava/lang/String;"},
        {Where::Activity, nullptr, "connectionRegister", s4.c_str()},
        {Where::Activity, nullptr, "openWebViewGET", "(Ljava/lang/String;)V"},
        {Where::Activity, nullptr, "openWebViewPOST", "(Ljava/lang/String;Ljava/lang/String;)V"},
        {Where::Activity, nullptr, "openShopWebView", "(Ljava/lang/String;ZLjava/lang/String;)V"},
        {Where::Activity, nullptr, "closeWebView", "()V"},
        {Where::Activity, nullptr, "getPurchase", "()Ljp/co/kelmo/velloway/VeskPurchase;"},
        {Where::Activity, nullptr, "noahBannerRequest", "(Z)V"},
        {Where::Activity, nullptr, "noahOfferRequest", "(Ljava/lang/String;)V"},
        {Where::Purchase, nullptr, "addProductId", "(Ljava/lang/String;Z)V"},
        {Where::Purchase, nullptr, "requestGetProductData", "(Z)V"},
        {Where::Static, kLib, "getBuildModelName", "()Ljava/lang/String;"},
        {Where::Static, kLib, "getVersionOS", "()Ljava/lang/String;"},
        {Where::Static, kLib, "checkSoundWeakDevice", "()Z"},
        {Where::Static, "jp/co/kelmo/velloway/JNIActivity", "endActivityRequest", "()V"},
        {Where::Static, "jp/co/kelmo/velloway/JNIActivity", "getFontDrawData", "(Ljava/lang/String;I)[I"},
        {Where::Static, "jp/co/kelmo/velloway/NetworkUtil", "getMacAddress",
         "(Landroid/content/Context;)Ljava/lang/String;"},
        {Where::Static, "jp/co/kelmo/velloway/NetworkUtil", "getIpAddress",
         "(Landroid/content/Context;)Ljava/lang/String;"},
        {Where::Static, kPrefs, "getString",
         "(Landroid/content/Context;Ljava/lang/String;)Ljava/lang/String;"},
        {Where::Static, kPrefs, "putString",
         "(Landroid/content/Context;Ljava/lang/String;Ljava/lang/String;)V"},
        {Where::Static, "java/lang/System", "currentTimeMillis", "()J"},
        {Where::Static, "java/util/UUID", "randomUUID", "()Ljava/util/UUID;"},
        {Where::Network, nullptr, "connectionGET", "(Ljava/lang/String;)V"},
        {Where::Network, nullptr, "connectionPOST", s3.c_str()},
        {Where::Network, nullptr, "connectionDownload", s3.c_str()},
        {Where::Network, nullptr, "connectionCancel", "()V"},
        {Where::Network, nullptr, "connectionWait", "()V"},
        {Where::Network, nullptr, "connectionDUMMY", "(Ljava/lang/String;)V"},
        {Where::Network, nullptr, "connectionGetStatus", "()I"},
        {Where::Network, nullptr, "connectionGetProgress", "()I"},
        {Where::Network, nullptr, "connectionGetResultToByteArray", "()[B"},
        {Where::Shop, nullptr, "setString", "(ILjava/lang/String;)V"},
    };
    // EXPECT rather than ASSERT, so one run lists every row that does not resolve.
    for (const Lookup& l : table) EXPECT_TRUE(resolves(env, act, l)) << l.name << l.sig;
    // The activity is what the library passes where a Context is expected.
    jclass context = env->FindClass("android/content/Context");
    ASSERT_NE(context, nullptr);
    // IsInstanceOf answers true for a null object, so this check means something only because
    // `act` was asserted non-null above.
    EXPECT_TRUE(env->IsInstanceOf(act, context));
    env->DeleteLocalRef(context);
}

// Works in both directions: a native missing from the Java classes fails its lookup, and one
// declared in Java but absent from the table fails the set comparison. Adding a native therefore
// means adding a row here.
TEST(HostSignatures, NativesAreDeclaredWithTheirDescriptorsAndNothingElse) {
    JNIEnv* env = vesk::test::jniEnv();
    ASSERT_NE(env, nullptr);
    jobject act = vesk::test::activity();
    ASSERT_NE(act, nullptr);
    struct Native {
        const char* cls;
        bool isStatic;
        const char* name;
        const char* sig;
    };
    // onConnectionResult is listed for two classes with different descriptors. The class is part
    // of the symbol name, so they stay two entries in `want`; two overloads within one class would
    // fall into one.
    const Native natives[] = {
        {kLib, true, "isLibraryLoaded", "()Z"},
        {kLib, true, "setApiLevel", "(I)V"},
        {kLib, true, "setPublisherType", "(I)V"},
        {kLib, true, "setResourcePath", "(Ljava/lang/String;)V"},
        {kLib, true, "setSavePath", "(Ljava/lang/String;)V"},
        {kLib, true, "setCachePath", "(Ljava/lang/String;)V"},
        {kLib, true, "setObbPath", "(Ljava/lang/String;Ljava/lang/String;)V"},
        {kLib, true, "setLocale", "(Ljava/lang/String;)V"},
        {kLib, true, "setDensity", "(F)V"},
        {kLib, true, "onCreate", "(III)V"},
        {kLib, true, "onSurfaceChanged", "(II)V"},
        {kLib, true, "onSurfaceCreated", "()V"},
        {kLib, true, "onInitialize", "()V"},
        {kLib, true, "onDrawFrame", "(J)V"},
        {kLib, true, "onFrameMove", "(J)V"},
        {kLib, true, "onFrameDraw", "()V"},
        {kLib, true, "onTouchEvent", "(IIFF)V"},
        {kLib, true, "onTouchEvents", "([I)V"},
        {kLib, true, "onSuspend", "(Z)V"},
        {kLib, true, "onDestroy", "()V"},
        {kLib, true, "onReceiveActionHeadsetPlug", "(Z)V"},
        {kLib, true, "setMicVolume", "(FF)V"},
        {kLib, true, "getAudioSource", "()I"},
        {kLib, true, "onWebViewClose", "()V"},
        {kLib, true, "onWebViewShouldOverrideUrlLoading", "(Ljava/lang/String;)Z"},
        {kLib, true, "onWebViewReceivedError", "()V"},
        {kLib, true, "onWebViewYfenAvatarBuyDidFinish", "(I)V"},
        {kLib, true, "onWebViewYfenItemBuyDidFinish", "(II)V"},
        {kLib, true, "onWebViewYfenViewWillClose", "()V"},
        {kLib, true, "onWebViewYfenAuditionRequest", "(I)V"},
        {kLib, true, "onWebViewPreviewMusic", "(Ljava/lang/String;)V"},
        {kAct, false, "setInstanceToJNI", "(Ljp/co/kelmo/velloway/MainActivity;)V"},
        {kAct, false, "onDispatchBackKeyEvent", "(I)I"},
        {kPrefs, true, "userPreferencesSave", "()V"},
        {kPrefs, true, "userPreferencesSetString", "(Ljava/lang/String;Ljava/lang/String;)V"},
        {kPrefs, true, "userPreferencesGetString", "(Ljava/lang/String;)Ljava/lang/String;"},
        {kConnect, false, "onConnectionResult", "(I)V"},
        {kPurchase, false, "onConnectionResult", "(II)V"},
        {kShop, false, "getItemNum", "(I)I"},
        {kShop, false, "encryptCBC", "(Ljava/lang/String;)Ljava/lang/String;"},
        {kShop, false, "decryptCBC", "(Ljava/lang/String;)Ljava/lang/String;"},
    };
    std::set<std::string> want;
    for (const Native& n : natives) {
        jclass c = env->FindClass(n.cls);
        ASSERT_NE(c, nullptr) << n.cls;
        jmethodID m =
            n.isStatic ? env->GetStaticMethodID(c, n.name, n.sig) : env->GetMethodID(c, n.name, n.sig);
        // A wrong descriptor is reported here only, because the name still goes into `want` below
        // and the set comparison sees no descriptors.
        EXPECT_NE(m, nullptr) << n.cls << "." << n.name << n.sig;
        vesk::test::takeJavaException();
        env->DeleteLocalRef(c);
        std::string cls = n.cls;
        // Builds the short JNI symbol name: "jp/co/kelmo/velloway/JNILib" with setDensity becomes
        // "Java_jp_co_kelmo_velloway_JNILib_setDensity".
        for (char& ch : cls)
            if (ch == '/') ch = '_';
        want.insert("Java_" + cls + "_" + n.name);
    }

    jclass host = env->FindClass("jp/co/kelmo/velloway/VeskHost");
    ASSERT_NE(host, nullptr);
    jmethodID list = env->GetStaticMethodID(host, "declaredNatives", "()[Ljava/lang/String;");
    ASSERT_NE(list, nullptr);
    jobjectArray names = static_cast<jobjectArray>(env->CallStaticObjectMethod(host, list));
    // Has to come before `names` is used, since a call that threw leaves no usable array.
    ASSERT_FALSE(vesk::test::takeJavaException());
    std::set<std::string> declared;
    for (jsize i = 0; i < env->GetArrayLength(names); ++i) {
        jstring js = static_cast<jstring>(env->GetObjectArrayElement(names, i));
        const char* chars = env->GetStringUTFChars(js, nullptr);
        // insert() copies the characters into a std::string, so they can be released right after.
        declared.insert(chars);
        env->ReleaseStringUTFChars(js, chars);
        env->DeleteLocalRef(js);
    }
    env->DeleteLocalRef(names);
    env->DeleteLocalRef(host);
    // Sets ignore the order in which the host lists its natives, but a missing or extra name on
    // either side fails.
    EXPECT_EQ(declared, want);
}

}  // namespace
