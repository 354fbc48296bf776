// The preference store, the option presets and their natives against the
// reference host's classes in a real JVM (with -Xcheck:jni).
#include <gtest/gtest.h>
#include <jni.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/VeskOptionSetting.h"
#include "engine/host/JNILib.h"
#include "engine/host/UserPreferences.h"
#include "tests/support/HostPathSlots.h"
#include "tests/support/TestJvm.h"
#include "tools/content/formats/option_preset.h"

extern "C" {
// Declared by hand so that SetUp can take their addresses for RegisterNatives. C linkage does not
// check the parameters, so a changed signature has to be changed here and in the descriptor
// strings too.
void Java_jp_co_kelmo_velloway_VeskPreferences_userPreferencesSetString(JNIEnv*, jclass, jstring, jstring);
jstring Java_jp_co_kelmo_velloway_VeskPreferences_userPreferencesGetString(JNIEnv*, jclass, jstring);
void Java_jp_co_kelmo_velloway_VeskPreferences_userPreferencesSave(JNIEnv*, jclass);
jint Java_jp_co_kelmo_velloway_JNILib_getAudioSource(JNIEnv*, jclass);
}

namespace {

// FindClass wants slashes between the package parts, not dots.
const char kPreferencesClass[] = "jp/co/kelmo/velloway/VeskPreferences";
// U+1F3B5 in UTF-8 and in JNI's modified UTF-8 (a surrogate pair).
const char kNote[] = "\xF0\x9F\x8E\xB5";
// U+1F3B5 splits into the surrogates D83C and DFB5, each written as three bytes: ED A0 BC and ED
// BE B5.
const char kNoteModified[] = "\xED\xA0\xBC\xED\xBE\xB5";

// Every JNI call of the tests is followed by this check, as -Xcheck:jni wants.
bool pending(JNIEnv* env) {
    // True means that an exception was thrown. It is printed and cleared here because most JNI
    // calls are not allowed while one is pending.
    if (!env->ExceptionCheck()) return false;
    env->ExceptionDescribe();
    env->ExceptionClear();
    return true;
}

class ConfigJvmTest : public ::testing::Test {
  protected:
    void SetUp() override {
        env_ = vesk::test::jniEnv();
        ASSERT_NE(vesk::test::javaVM(), nullptr);
        env_ = vesk::test::jniEnv();
        ASSERT_NE(env_, nullptr);
        vesk::test::resetHost();
        // The VM and the activity must be known before a test loads the store, since the host call
        // passes the activity as its Context.
        JNILib::setJavaVM(vesk::test::javaVM());
        JNILib::setActivityObject(env_, vesk::test::activity());
        // The store is one shared instance, so a default HostIo replaces whatever an earlier test
        // may have set.
        prefs()->setHostIo(UserPreferences::HostIo());
        // The classes stay loaded in the one JVM of the process, so registering once serves the
        // later tests. The flag is set after both asserts, so a failed registration is tried again
        // by the next test.
        static bool registered = false;
        if (!registered) {
            const JNINativeMethod prefNatives[] = {
                {const_cast<char*>("userPreferencesSetString"),
                 const_cast<char*>("(Ljava/lang/String;Ljava/lang/String;)V"),
                 reinterpret_cast<void*>(Java_jp_co_kelmo_velloway_VeskPreferences_userPreferencesSetString)},
                {const_cast<char*>("userPreferencesGetString"),
                 const_cast<char*>("(Ljava/lang/String;)Ljava/lang/String;"),
                 reinterpret_cast<void*>(Java_jp_co_kelmo_velloway_VeskPreferences_userPreferencesGetString)},
                {const_cast<char*>("userPreferencesSave"), const_cast<char*>("()V"),
                 reinterpret_cast<void*>(Java_jp_co_kelmo_velloway_VeskPreferences_userPreferencesSave)},
            };
            const JNINativeMethod libNatives[] = {
                {const_cast<char*>("getAudioSource"), const_cast<char*>("()I"),
                 reinterpret_cast<void*>(Java_jp_co_kelmo_velloway_JNILib_getAudioSource)},
            };
            ASSERT_TRUE(vesk::test::registerNatives(kPreferencesClass, prefNatives, 3));
            ASSERT_TRUE(vesk::test::registerNatives("jp/co/kelmo/velloway/JNILib", libNatives, 1));
            registered = true;
        }
    }
    void TearDown() override {
        // A test may have set an object on its own stack as the instance; the pointer must not
        // stay behind for the next test.
        VeskOptionSetting::setInstance(nullptr);
        // env_ is still null when SetUp stopped early.
        if (env_ != nullptr) JNILib::setActivityObject(env_, nullptr);
    }

    static UserPreferences* prefs() { return UserPreferences::getInstance(); }

    // Takes modified UTF-8, as NewStringUTF does, and returns a local reference that the caller
    // deletes.
    jstring str(const char* s) {
        jstring r = env_->NewStringUTF(s);
        pending(env_);
        return r;
    }

    std::string text(jstring s) {
        // Keeps a null string apart from an empty one, which comes back as "".
        if (s == nullptr) return "(null)";
        const char* chars = env_->GetStringUTFChars(s, nullptr);
        pending(env_);
        std::string out = chars != nullptr ? chars : "";
        env_->ReleaseStringUTFChars(s, chars);
        return out;
    }

    // Calls one of the Java-side native declarations, as the host would.
    void javaSet(JNIEnv* env, const char* key, const char* value) {
        // Uses the env it is given and not env_, because a JNIEnv belongs to one thread and the
        // race test calls this from its own.
        jclass c = env->FindClass(kPreferencesClass);
        if (pending(env)) return;
        jmethodID m =
            env->GetStaticMethodID(c, "userPreferencesSetString", "(Ljava/lang/String;Ljava/lang/String;)V");
        if (pending(env)) return;
        jstring k = env->NewStringUTF(key);
        pending(env);
        jstring v = env->NewStringUTF(value);
        pending(env);
        env->CallStaticVoidMethod(c, m, k, v);
        EXPECT_FALSE(pending(env));
        // A native thread that stays attached does not return to Java between calls, so without
        // these deletes the references of 300 rounds would pile up until it detaches.
        env->DeleteLocalRef(v);
        env->DeleteLocalRef(k);
        env->DeleteLocalRef(c);
    }

    std::string javaGet(const char* key) {
        jclass c = env_->FindClass(kPreferencesClass);
        if (pending(env_)) return "(exception)";
        jmethodID m =
            env_->GetStaticMethodID(c, "userPreferencesGetString", "(Ljava/lang/String;)Ljava/lang/String;");
        if (pending(env_)) return "(exception)";
        jstring k = str(key);
        pending(env_);
        jstring r = static_cast<jstring>(env_->CallStaticObjectMethod(c, m, k));
        EXPECT_FALSE(pending(env_));
        // The text is copied out before the reference to the Java string is deleted. Its bytes are
        // modified UTF-8, not the store's UTF-8.
        const std::string out = text(r);
        env_->DeleteLocalRef(r);
        env_->DeleteLocalRef(k);
        env_->DeleteLocalRef(c);
        return out;
    }

    void javaSave() {
        jclass c = env_->FindClass(kPreferencesClass);
        if (pending(env_)) return;
        jmethodID m = env_->GetStaticMethodID(c, "userPreferencesSave", "()V");
        if (pending(env_)) return;
        env_->CallStaticVoidMethod(c, m);
        EXPECT_FALSE(pending(env_));
        env_->DeleteLocalRef(c);
    }

    JNIEnv* env_ = nullptr;
};

TEST_F(ConfigJvmTest, StoreRoundTripsThroughTheHost) {
    ASSERT_TRUE(vesk::test::setStoredPreference(nullptr));
    // A host with no stored string is not a failure: the load succeeds and leaves an empty root.
    ASSERT_TRUE(prefs()->load());
    const auto loads = vesk::test::hostCalls("getString");
    ASSERT_EQ(loads.size(), 1u);
    ASSERT_EQ(loads[0].args.size(), 2u);
    EXPECT_FALSE(loads[0].nullArgs[0]);  // the activity as the Context
    EXPECT_EQ(loads[0].args[1], "DATA");
    EXPECT_EQ(prefs()->print(), "<root/>\n");

    // Mixes a three-byte character, which is the same in both encodings, a four-byte one, which is
    // not, and markup that the document has to escape. The quotes stay as they are.
    const std::string music = std::string("\xE9\x9F\xB3 ") + kNote + " <&> \"q\"";
    ASSERT_TRUE(prefs()->set("UUID", "0123abcd"));
    ASSERT_TRUE(prefs()->set("NAME", music.c_str()));
    ASSERT_TRUE(prefs()->set("EMPTY", ""));
    ASSERT_TRUE(prefs()->save(false));
    ASSERT_EQ(vesk::test::hostCalls("putString").size(), 1u);
    // The fixture reads the Java string back in modified UTF-8.
    std::string stored;
    ASSERT_TRUE(vesk::test::storedPreference(stored));
    // The newest key comes first, so UUID, NAME, EMPTY are written in the opposite order. An empty
    // value keeps its pair of tags.
    EXPECT_EQ(stored, "<root>\n    <EMPTY></EMPTY>\n    <NAME>\xE9\x9F\xB3 " + std::string(kNoteModified) +
                          " &lt;&amp;&gt; \"q\"</NAME>\n    <UUID>0123abcd</UUID>\n</root>\n");

    // Empties the store in memory, so the values read below must have come back from the host.
    prefs()->clear();
    ASSERT_TRUE(prefs()->load());
    std::string out;
    EXPECT_TRUE(prefs()->get("NAME", out));
    EXPECT_EQ(out, music);
    EXPECT_TRUE(prefs()->get("EMPTY", out));
    EXPECT_EQ(out, "");

    vesk::test::clearHostCalls();
    // Nothing has changed since the load, so an unforced save succeeds without calling the host;
    // with true it writes anyway.
    EXPECT_TRUE(prefs()->save(false));
    EXPECT_TRUE(vesk::test::hostCalls("putString").empty());
    EXPECT_TRUE(prefs()->save(true));
    EXPECT_EQ(vesk::test::hostCalls("putString").size(), 1u);
    EXPECT_FALSE(vesk::test::takeJavaException());
}

TEST_F(ConfigJvmTest, DamagedHostStringGivesAnEmptyStore) {
    ASSERT_TRUE(vesk::test::setStoredPreference("<root><A>1</A"));
    // The string breaks off inside a closing tag. The load still succeeds, and A is dropped too
    // although its value was complete.
    ASSERT_TRUE(prefs()->load());
    EXPECT_EQ(prefs()->print(), "<root/>\n");
}

TEST_F(ConfigJvmTest, HostNativesReadWriteAndSaveTheStore) {
    ASSERT_TRUE(vesk::test::setStoredPreference("<root><A>1</A></root>"));
    ASSERT_TRUE(prefs()->load());
    EXPECT_EQ(javaGet("A"), "1");
    EXPECT_EQ(javaGet("MISSING"), "");
    javaSet(env_, "B", kNoteModified);
    // A space cannot stand in an element name, so the key is refused. Java sees no exception, and
    // reading the key later gives the same "" as a missing one.
    javaSet(env_, "bad key", "x");
    EXPECT_FALSE(vesk::test::takeJavaException());
    EXPECT_EQ(javaGet("B"), kNoteModified);
    std::string native;
    ASSERT_TRUE(prefs()->get("B", native));
    // Java handed over the surrogate form, and the store holds the four-byte one.
    EXPECT_EQ(native, kNote);
    EXPECT_EQ(javaGet("bad key"), "");

    vesk::test::clearHostCalls();
    javaSave();
    ASSERT_EQ(vesk::test::hostCalls("putString").size(), 1u);
    javaSave();  // clean now: nothing more
    EXPECT_EQ(vesk::test::hostCalls("putString").size(), 1u);
    std::string stored;
    ASSERT_TRUE(vesk::test::storedPreference(stored));
    // B was set after A was loaded, so it stands in front.
    EXPECT_EQ(stored, "<root>\n    <B>" + std::string(kNoteModified) + "</B>\n    <A>1</A>\n</root>\n");

    // Bytes that are not UTF-8 reach Java as U+FFFD instead of upsetting the VM.
    ASSERT_TRUE(prefs()->set("RAW", "a\xFF\xC3"));
    // FF can never occur in UTF-8 and C3 lacks its second byte, so each becomes one U+FFFD,
    // written EF BF BD.
    EXPECT_EQ(javaGet("RAW"), "a\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST_F(ConfigJvmTest, NativesOnAHostThreadRaceNothing) {
    ASSERT_TRUE(vesk::test::setStoredPreference(nullptr));
    ASSERT_TRUE(prefs()->load());
    const int kRounds = 300;
    std::thread host([this] {
        JNIEnv* env = nullptr;
        JavaVM* vm = vesk::test::javaVM();
        // A thread made by C++ has no JNIEnv until it attaches. If that fails the H keys are never
        // set, and the checks below get -1.
        if (vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) != JNI_OK) return;
        for (int i = 0; i < kRounds; ++i)
            javaSet(env, ("H" + std::to_string(i % 20)).c_str(), std::to_string(i).c_str());
        // A thread must detach before it ends.
        vm->DetachCurrentThread();
    });
    for (int i = 0; i < kRounds; ++i) {
        prefs()->setAsInteger(("R" + std::to_string(i % 20)).c_str(), i);
        std::string out;
        // Reads a key that the other thread is writing; the value depends on timing, so it is not
        // checked.
        prefs()->get("H0", out);
    }
    // The save has to wait for the last write of the other thread.
    host.join();
    ASSERT_TRUE(prefs()->save(true));
    prefs()->clear();
    ASSERT_TRUE(prefs()->load());
    for (int k = 0; k < 20; ++k) {
        // Key k is last written in round 280 + k, so H0 ends at 280 and H19 at 299. A lost or torn
        // write would leave another number.
        EXPECT_EQ(prefs()->getAsInteger(("H" + std::to_string(k)).c_str(), -1), kRounds - 20 + k);
        EXPECT_EQ(prefs()->getAsInteger(("R" + std::to_string(k)).c_str(), -1), kRounds - 20 + k);
    }
}

TEST_F(ConfigJvmTest, AudioSourceNativeAnswersTheCurrentSet) {
    jclass c = env_->FindClass("jp/co/kelmo/velloway/JNILib");
    ASSERT_FALSE(pending(env_));
    jmethodID m = env_->GetStaticMethodID(c, "getAudioSource", "()I");
    ASSERT_FALSE(pending(env_));
    ASSERT_NE(m, nullptr);
    // With no option set in place the native answers 0 instead of failing.
    EXPECT_EQ(env_->CallStaticIntMethod(c, m), 0);
    ASSERT_FALSE(pending(env_));
    VeskOptionSetting setting;
    setting.current.audioSource = 4;
    VeskOptionSetting::setInstance(&setting);
    EXPECT_EQ(env_->CallStaticIntMethod(c, m), 4);
    ASSERT_FALSE(pending(env_));
    env_->DeleteLocalRef(c);
}

TEST_F(ConfigJvmTest, PresetFollowsTheHostsDeviceModel) {
    std::vector<vesk::content::OptionPresetRecord> records(3);
    const char* models[] = {"first", "second", "SO-01"};
    for (int i = 0; i < 3; ++i) {
        records[i].model = models[i];
        // The offsets 10, 11 and 12 tell which record was chosen.
        records[i].values.gameOffset = 10 + i;
    }
    std::vector<unsigned char> file;
    ASSERT_TRUE(vesk::content::buildOptionPreset(records, file));

    ASSERT_TRUE(vesk::test::setHostAnswer("model", "SO-01"));
    VeskOptionSetting a;
    ASSERT_TRUE(a.loadPresetFromFile(file.data(), static_cast<int>(file.size())));
    EXPECT_EQ(a.defaults.gameOffset, 12);
    EXPECT_EQ(a.modelName, "SO-01");
    EXPECT_FALSE(vesk::test::hostCalls("getBuildModelName").empty());

    ASSERT_TRUE(vesk::test::setHostAnswer("model", ""));
    VeskOptionSetting b;
    ASSERT_TRUE(b.loadPresetFromFile(file.data(), static_cast<int>(file.size())));
    // An empty model name matches no record, and the first one supplies the defaults.
    EXPECT_EQ(b.defaults.gameOffset, 10);

    // With no data the file is looked up in the resource directory.
    vesk::test::TempDir dir;
    {
        // The inner block closes the stream, so the bytes are on disk before the file is loaded.
        std::ofstream out(dir.path() + "/option_default.dat", std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }
    dir.pointSlot(vesk::test::kResourceSlot, dir.path());
    ASSERT_TRUE(vesk::test::setHostAnswer("model", "second"));
    VeskOptionSetting c;
    EXPECT_TRUE(c.loadPresetFromFile());
    EXPECT_EQ(c.defaults.gameOffset, 11);
}

}  // namespace
