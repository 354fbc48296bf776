// The web-request client through the JNI adapter, the reference host's connection object in a real JVM
// with -Xcheck:jni and the loopback game server: signatures and local references, the result mapping as the
// host reports it, what reaches the server, cancel-on-new, time-outs, downloads and completions from a
// host thread.
#include <dirent.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <jni.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/host/JNILib.h"
#include "engine/host/VeskRenderThread.h"
#include "net/aesManager.h"
#include "online/kpNetworkCpp.h"
#include "online/kpServerManager.h"
#include "tests/support/HostPathSlots.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/LoopbackTransport.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestJvm.h"

#include <nlohmann/json.hpp>

extern "C" {
// Entry points that Java normally calls, declared here so that the last test can call them
// directly; the names must follow the JNI naming scheme to link.
void Java_jp_co_kelmo_velloway_JNILib_onCreate(JNIEnv*, jclass, jint, jint, jint);
void Java_jp_co_kelmo_velloway_JNILib_onDrawFrame(JNIEnv*, jclass, jlong);
}

namespace {

using json = nlohmann::json;

// One call of the completion callback, with the thread it ran on, so a test can tell whose request
// ended and where it was reported.
struct Completion {
    void* userData = nullptr;
    COM_STATUS status = COM_STATUS_NONE;
    std::thread::id thread = {};
};

// Global because the callback is a plain function that gets nothing but the user data and status;
// SetUp empties it for each test.
std::vector<Completion> gCompletions;

void record(void* userData, COM_STATUS status) {
    gCompletions.push_back({userData, status, std::this_thread::get_id()});
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A directory that cannot be opened gives an empty set, the same as an empty directory.
std::set<std::string> listDir(const std::string& path) {
    std::set<std::string> out;
    if (DIR* d = opendir(path.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") out.insert(e->d_name);
        closedir(d);
    }
    return out;
}

// Counts the local references that code of this program (the library's objects and the test) makes and
// deletes on this thread while it lives, by putting counting entries into the thread's JNI function table
// (the checked functions of -Xcheck:jni stay underneath). Calls from the JDK's own natives, whose references
// go when they return, are not counted. Covers every call of the connection adapter and the string helpers
// that returns a local reference.
class LocalRefCounter {
  public:
    // Finds the load address of the object this code sits in, then copies the thread's whole
    // function table and replaces eight entries, so other JNI calls go where they went before.
    // Just this thread is affected, as each thread has its own JNIEnv.
    explicit LocalRefCounter(JNIEnv* env) : m_env(env) {
        Dl_info self = {};
        dladdr(reinterpret_cast<void*>(&LocalRefCounter::mine), &self);
        s_base = self.dli_fbase;
        // Saved before the swap, since the counting entries forward to it. They are plain
        // functions without an object, which is why this state is static and one counter may live
        // at a time.
        s_original = env->functions;
        s_live = 0;
        m_table = *env->functions;
        m_table.GetObjectClass = getObjectClass;
        m_table.GetObjectField = getObjectField;
        m_table.NewString = newString;
        m_table.NewStringUTF = newStringUtf;
        m_table.FindClass = findClass;
        m_table.NewLocalRef = newLocalRef;
        m_table.CallObjectMethodV = callObjectMethodV;
        m_table.DeleteLocalRef = deleteLocalRef;
        // Done last, when the table is complete; from here on JNI calls of this thread pass
        // through it.
        env->functions = &m_table;
    }
    // Must run before m_table is gone, as the environment would otherwise point into a dead
    // object.
    ~LocalRefCounter() { m_env->functions = s_original; }
    long live() const { return s_live; }

  private:
    // Looks up which loaded object the return address lies in and compares its load address with
    // that of this code, which leaves out callers inside the JDK's libraries.
    static bool mine(void* caller) {
        Dl_info info = {};
        return dladdr(caller, &info) != 0 && info.dli_fbase == s_base;
    }
    // A null result made no reference and is not counted. The caller's address comes in as an
    // argument because taken here it would lead back to the table entry.
    template <class T>
    static T counted(T ref, void* caller) {
        if (ref != nullptr && mine(caller)) ++s_live;
        return ref;
    }
// Has to be expanded in the table entry itself, whose return address is the JNI call site; a macro
// does that where a helper function would not.
#define VESK_CALLER __builtin_return_address(0)
    // Not inlined, so that the entry keeps a frame of its own and its return address is that of
    // the caller; the same holds for the entries below.
    __attribute__((noinline)) static jclass JNICALL getObjectClass(JNIEnv* e, jobject o) {
        return counted(s_original->GetObjectClass(e, o), VESK_CALLER);
    }
    __attribute__((noinline)) static jobject JNICALL getObjectField(JNIEnv* e, jobject o, jfieldID f) {
        return counted(s_original->GetObjectField(e, o, f), VESK_CALLER);
    }
    __attribute__((noinline)) static jstring JNICALL newString(JNIEnv* e, const jchar* c, jsize n) {
        return counted(s_original->NewString(e, c, n), VESK_CALLER);
    }
    __attribute__((noinline)) static jstring JNICALL newStringUtf(JNIEnv* e, const char* c) {
        return counted(s_original->NewStringUTF(e, c), VESK_CALLER);
    }
    __attribute__((noinline)) static jclass JNICALL findClass(JNIEnv* e, const char* n) {
        return counted(s_original->FindClass(e, n), VESK_CALLER);
    }
    __attribute__((noinline)) static jobject JNICALL newLocalRef(JNIEnv* e, jobject o) {
        return counted(s_original->NewLocalRef(e, o), VESK_CALLER);
    }
    // The variadic CallObjectMethod of the C++ interface goes through this entry, so replacing the
    // V form catches those calls.
    __attribute__((noinline)) static jobject JNICALL callObjectMethodV(JNIEnv* e, jobject o, jmethodID m,
                                                                       va_list ap) {
        return counted(s_original->CallObjectMethodV(e, o, m, ap), VESK_CALLER);
    }
    __attribute__((noinline)) static void JNICALL deleteLocalRef(JNIEnv* e, jobject o) {
        // Deleting null is allowed in JNI and frees nothing, so it must not lower the count.
        if (o != nullptr && mine(VESK_CALLER)) --s_live;
        s_original->DeleteLocalRef(e, o);
    }
#undef VESK_CALLER

    JNIEnv* m_env;
    // The environment points at this copy while the counter lives, so the object must stay where
    // it is.
    JNINativeInterface_ m_table = {};
    static const JNINativeInterface_* s_original;
    static void* s_base;
    static long s_live;
};

const JNINativeInterface_* LocalRefCounter::s_original = nullptr;
void* LocalRefCounter::s_base = nullptr;
long LocalRefCounter::s_live = 0;

// One loopback server serves the whole suite, while host state, directories, faults and
// completions are set anew for each test. The client is the manager's own and carries over from
// test to test, which is why TearDown ends whatever it is still doing.
class TransportJvm : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        s_loop.start(kHangMs);
        s_server = s_loop.server.get();
    }
    static void TearDownTestSuite() {
        // The server belongs to s_loop, so the plain pointer is dropped before the loop stops.
        s_server = nullptr;
        s_loop.stop();
    }

    void SetUp() override {
        ASSERT_TRUE(s_server->running());
        vesk::test::resetHost();
        VeskRenderThread::forget();
        gCompletions.clear();
        env = vesk::test::jniEnv();
        ASSERT_NE(env, nullptr);
        // Set for each test because one of them takes the activity away.
        JNILib::setActivityObject(env, vesk::test::activity());
        // The two directories are told to both sides: the slots here, the host's answers below.
        // Tests that want the sides to disagree change one afterwards.
        dir.pointSlot(vesk::test::kCacheSlot, dir.subdir("cache"));
        dir.pointSlot(vesk::test::kResourceSlot, dir.subdir("res"));
        ASSERT_TRUE(vesk::test::setHostAnswer("cacheDir", dir.path() + "/cache"));
        ASSERT_TRUE(vesk::test::setHostAnswer("resourceDir", dir.path() + "/res"));
        // Faults not used up by an earlier test would otherwise hit this one.
        s_server->setFaults("");
        s_server->writeReply("plain.php", "<r><code>0</code><text>plain</text></r>");
    }

    void TearDown() override {
        // Cancels first and then runs the host's queued work, so that nothing of this test's
        // request reaches the next test; a Java exception still pending after that is a failure.
        client().CancelConnection();
        vesk::test::runHostWork();
        VeskRenderThread::forget();
        EXPECT_FALSE(vesk::test::takeJavaException());
    }

    static kpNetworkCpp& client() { return kpServerManager::GetInstance()->GetClient(); }

    // Runs host frames until the condition holds; false means that it did not come true in the
    // time allowed.
    static bool runFrames(const std::function<bool()>& done) {
        return vesk::test::runHostFramesUntil(done, 10);
    }

    static std::string textOf(const SmartPtr<zuXmlTreeManager>& tree, const char* name) {
        if (tree.get() == nullptr || tree.get()->RootElement() == nullptr) return "<none>";
        tinyxml2::XMLElement* e = tree.get()->RootElement()->FirstChildElement(name);
        return e != nullptr && e->GetText() != nullptr ? e->GetText() : "";
    }

    // How long the server holds a request under the "hang" fault; longer than the 1000 ms time-out
    // one test sets, so there the host gives up first.
    static constexpr int kHangMs = 2500;
    static vesk::test::LoopbackTransport s_loop;
    static vesk::test::LoopbackServer* s_server;
    vesk::test::TempDir dir;
    JNIEnv* env = nullptr;
    // Their addresses serve as user data, which shows to which request a completion belongs; the
    // values are not used.
    int a = 0;
    int b = 0;
};

vesk::test::LoopbackTransport TransportJvm::s_loop;
vesk::test::LoopbackServer* TransportJvm::s_server = nullptr;

TEST_F(TransportJvm, TwoThousandRequestsLeaveNoLocalReferences) {
    s_server->writeReply("code.php", "<r><code>3</code></r>");
    s_server->writeFile("d.ogg", "bytes");
    const std::string get = s_server->base() + "plain.php";
    const std::string post = s_server->base() + "code.php";
    int failures = 0;
    long live = 0;
    {
        // The counter is limited to this block so that the thread has its original function table
        // back for the final checks.
        LocalRefCounter counter(env);
        for (int i = 0; i < (getenv("N") ? atoi(getenv("N")) : 2000); ++i) {
            switch (i % 4) {
                case 0:
                    // The return value is the code in the reply, 0 for plain.php and 3 for
                    // code.php below; anything else counts as a failure.
                    failures += client().ParseXMLFileAtURL(get.c_str()) != 0;
                    break;
                case 1:
                    failures += client().ParseXMLFileAtURL_POST(post.c_str(), "k=v") != 3;
                    break;
                case 2:
                    client().ParseXMLFileAtURL_POST_asynchronous(post.c_str(), "k=v", &a, record);
                    // Waits for the end, since starting the next request would cancel this one and
                    // its completion would be missing from the total.
                    failures += !runFrames([this] { return !client().isConnecting(); });
                    break;
                default:
                    client().ExeDownloadContent((s_server->base() + "files/d.ogg").c_str(), nullptr, &a,
                                                record);
                    failures += !runFrames([this] { return client().IsComplete(); });
                    client().GetProgress();
                    break;
            }
            if (i < 8) fprintf(stderr, "DEBUG %d live %ld\n", i, counter.live());
        }
        // Taken before the next step makes a reference on purpose.
        live = counter.live();
        // The count itself sees a reference that is kept.
        env->NewStringUTF("kept");
        EXPECT_EQ(counter.live(), live + 1);
    }
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(live, 0);
    // Two of the four kinds report through the callback, so 2000 rounds give 500 + 500.
    EXPECT_EQ(gCompletions.size(), 1000u);
}

TEST_F(TransportJvm, HostOutcomesMapToTheCompletionStatus) {
    struct Row {
        // What the host is told to report; the other fields are what the client must make of it.
        int result;
        COM_STATUS status;
        bool reply;
        bool fileException;
    };
    // 1 and 2 both mean success. -5 is also reported as success, but without a reply and with the
    // file error flag; the plain failures leave that flag unset.
    const Row rows[] = {{0, COM_STATUS_NONE, false, false},    {1, COM_STATUS_SUCCESS, true, false},
                        {2, COM_STATUS_SUCCESS, true, false},  {3, COM_STATUS_NO_REPLY, false, false},
                        {-1, COM_STATUS_FAILED, false, false}, {4, COM_STATUS_FAILED, false, false},
                        {-5, COM_STATUS_SUCCESS, false, true}};
    ASSERT_TRUE(vesk::test::setHostAnswer("connectionReply", "<r><code>7</code></r>"));
    for (const Row& r : rows) {
        ASSERT_TRUE(vesk::test::setHostAnswer("connectionResult", std::to_string(r.result)));
        gCompletions.clear();
        client().ParseXMLFileAtURL_asynchronous("http://127.0.0.1:9/p", &a, record);
        // The request must return before its outcome is reported; the callback comes from the
        // frames run below.
        EXPECT_TRUE(gCompletions.empty());
        ASSERT_TRUE(runFrames([] { return !gCompletions.empty(); })) << r.result;
        EXPECT_EQ(gCompletions.size(), 1u);
        EXPECT_EQ(gCompletions[0].status, r.status) << r.result;
        EXPECT_EQ(textOf(client().GetXMLTree(), "code"), r.reply ? "7" : "<none>") << r.result;
        EXPECT_TRUE(client().IsComplete());
        EXPECT_EQ(client().GetFileException(), r.fileException) << r.result;
    }
}

TEST_F(TransportJvm, QueriesReachTheServerEncryptedWithTheTagAndPlainUrlsUnchanged) {
    const std::string page = s_server->base() + "plain.php";
    ASSERT_EQ(client().ParseXMLFileAtURL(page.c_str()), 0);
    ASSERT_EQ(client().ParseXMLFileAtURL_POST((page + "?os=android&sid=a%26b&lang=en").c_str(), "body=1"), 0);
    EXPECT_EQ(textOf(client().GetXMLTree(), "text"), "plain");

    const std::vector<vesk::test::HostCall> gets = vesk::test::hostCalls("connectionGET");
    ASSERT_EQ(gets.size(), 1u);
    // Without a query the URL goes out as it was given, with neither hex nor tag.
    EXPECT_EQ(gets[0].args[0], page);
    const std::vector<vesk::test::HostCall> posts = vesk::test::hostCalls("connectionPOST");
    ASSERT_EQ(posts.size(), 1u);
    const std::string sent = posts[0].args[0];
    // A search for the last match limited to position 0, in other words "starts with".
    ASSERT_EQ(sent.rfind(page + "?", 0), 0u);
    // 27 characters of query and 17 of tag: three blocks.
    EXPECT_EQ(sent.size() - page.size() - 1, 96u) << sent;
    EXPECT_EQ(sent.find_first_not_of("0123456789abcdef", page.size() + 1), std::string::npos) << sent;

    const json log = json::parse(s_server->logText());
    // The two newest entries are read by position below, so there must be that many.
    ASSERT_EQ(log.size() >= 2, true) << log.dump();
    // Counted from the end because the server, and so its log, is shared by the suite.
    const json& plain = log[log.size() - 2];
    EXPECT_EQ(plain["path"], "/plain.php");
    EXPECT_FALSE(plain.contains("query"));
    EXPECT_EQ(plain["status"], 200);
    const json& post = log[log.size() - 1];
    EXPECT_EQ(post["method"], "POST");
    EXPECT_FALSE(post.contains("rejected")) << post.dump();
    EXPECT_EQ(post["query"], "os=android&sid=a%26b&lang=en");
    // The escape passes through the cipher untouched: the query still reads a%26b, and it becomes
    // "&" when the server splits the parameters, so it does not start a new one.
    EXPECT_EQ(post["params"]["sid"], "a&b");
    EXPECT_EQ(post["body"], "body=1");
    // This body was sent in clear: the POST call encrypts the query of the URL but leaves the body
    // to its caller.
    EXPECT_EQ(post["bodyEncrypted"], false);
    EXPECT_EQ(post["status"], 200);

    // A body the caller encrypted (the data sync's JSON) is passed as given; the server decrypts it.
    const std::string sync = R"({"avatar":["0","3"],"stage":{"2":"1","5":"0"}})";
    std::string body;
    aesManager::encryptCBC(sync.c_str(), body);
    ASSERT_EQ(client().ParseXMLFileAtURL_POST(page.c_str(), body.c_str()), 0);
    const json after = json::parse(s_server->logText());
    EXPECT_EQ(after.back()["body"], sync);
    EXPECT_EQ(after.back()["bodyEncrypted"], true);
}

TEST_F(TransportJvm, ANewRequestSilencesTheOneItCancels) {
    s_server->writeReply("slow.php", "<r><code>0</code><text>slow</text></r>");
    // One request is held back, which keeps the first one open while the second starts.
    s_server->setFaults("slow.php hang 1\n");
    client().ParseXMLFileAtURL_asynchronous((s_server->base() + "slow.php").c_str(), &a, record);
    // Lets the host take up the first request, so that the second cancels one already under way.
    vesk::test::runHostWork();
    EXPECT_TRUE(client().isConnecting());
    client().ParseXMLFileAtURL_asynchronous((s_server->base() + "plain.php").c_str(), &b, record);
    ASSERT_TRUE(runFrames([] { return !gCompletions.empty(); }));
    // The single completion carries the second request's user data; the cancelled one gets no
    // callback, not even a failure.
    EXPECT_EQ(gCompletions[0].userData, &b);
    EXPECT_EQ(gCompletions[0].status, COM_STATUS_SUCCESS);
    EXPECT_EQ(textOf(client().GetXMLTree(), "text"), "plain");
    // Past the end of the hang nothing more is reported.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHangMs + 300);
    // The condition looks at the clock alone, so frames go on for the whole time and a late
    // completion would have its chance to arrive.
    runFrames([&] { return std::chrono::steady_clock::now() > until; });
    EXPECT_EQ(gCompletions.size(), 1u);
}

TEST_F(TransportJvm, SynchronousRequestsEndWithTheHostsTimeOutAndReadTheCode) {
    // Below the server's hang of 2500 ms, so the slow requests end by the host's time-out and not
    // by a reply.
    ASSERT_TRUE(vesk::test::setHostAnswer("connectionTimeoutMs", "1000"));
    s_server->writeReply("slow.php", "<r><code>0</code></r>");
    s_server->writeReply("nocode.php", "<r><text>no code</text></r>");
    s_server->writeReply("emptycode.php", "<r><code/></r>");
    s_server->writeReply("code.php", "<r><code>5</code></r>");
    // Each fault is used up by as many requests as its number says, in order: slow.php hangs for
    // both calls, and plain.php fails twice and then answers normally in the last check of this
    // group.
    s_server->setFaults("slow.php hang 2\nplain.php http500 1\nplain.php garbage 1\n");
    const std::string base = s_server->base();
    EXPECT_EQ(client().ParseXMLFileAtURL((base + "slow.php").c_str()), -1);
    EXPECT_EQ(client().ParseXMLFileAtURL_POST((base + "slow.php").c_str(), "x"), -1);
    EXPECT_EQ(client().ParseXMLFileAtURL((base + "plain.php").c_str()), -1);            // HTTP 500
    EXPECT_EQ(client().ParseXMLFileAtURL_POST((base + "plain.php").c_str(), "x"), -1);  // garbage
    // A reply without a code element is a failure, but an empty element, as in the next line,
    // counts as code 0.
    EXPECT_EQ(client().ParseXMLFileAtURL_POST((base + "nocode.php").c_str(), "x"), -1);
    EXPECT_EQ(client().ParseXMLFileAtURL_POST((base + "emptycode.php").c_str(), "x"), 0);
    EXPECT_EQ(client().ParseXMLFileAtURL_POST((base + "code.php").c_str(), "x"), 5);
    EXPECT_EQ(client().ParseXMLFileAtURL((base + "plain.php").c_str()), 0);

    // The four faults meet the first four requests in this order; the fifth gets the stored reply
    // with its code 5.
    s_server->setFaults("code.php refuse 1\ncode.php empty 1\ncode.php code2 1\ncode.php code3 1\n");
    for (const int expected : {-1, -1, 2, 3, 5})
        EXPECT_EQ(client().ParseXMLFileAtURL_POST((base + "code.php").c_str(), "x"), expected);
    // Synchronous requests answer by their return value and must not call back as well.
    EXPECT_TRUE(gCompletions.empty());
}

TEST_F(TransportJvm, DownloadsLandUnderTheirLastNameInBothDirectories) {
    std::string bytes;
    // 7 is odd, so the low byte runs through all 256 values, zero and line breaks included; a
    // transfer that treats the data as text would damage it.
    for (int i = 0; i < 100000; ++i) bytes += static_cast<char>(i * 7);
    s_server->writeFile("music/set1/song1.ogg", bytes);
    s_server->writeFile("music/set1/song2.ogg", bytes);
    const std::string base = s_server->base();
    kpServerManager* manager = kpServerManager::GetInstance();
    ASSERT_TRUE(manager->DownloadMusic((base + "files/music/set1/song1.ogg").c_str(), &a, record));
    // Unlike a new XML request, a second download does not cancel the running one but is refused.
    EXPECT_FALSE(manager->DownloadMusic((base + "files/music/set1/song2.ogg").c_str(), &b, record));
    EXPECT_FALSE(manager->DownloadContent((base + "files/music/set1/song2.ogg").c_str(), "x.ogg"));
    ASSERT_TRUE(runFrames([] { return !gCompletions.empty(); }));
    ASSERT_EQ(gCompletions.size(), 1u);
    EXPECT_EQ(gCompletions[0].userData, &a);
    EXPECT_TRUE(client().DownloadOk(gCompletions[0].status));
    EXPECT_FLOAT_EQ(client().GetProgress(), 1.0f);
    EXPECT_EQ(client().GetDataLength(), 0);  // the bytes went into the files
    // Of the path files/music/set1/song1.ogg just the last part is kept, so the music/set1 folders
    // must not appear here.
    EXPECT_EQ(listDir(dir.path() + "/res"), std::set<std::string>{"song1.ogg"});
    EXPECT_EQ(listDir(dir.path() + "/cache"), std::set<std::string>{"song1.ogg"});
    // Compared with == so that a mismatch does not print 100000 bytes.
    EXPECT_TRUE(readFile(dir.path() + "/res/song1.ogg") == bytes);
    EXPECT_TRUE(readFile(dir.path() + "/cache/song1.ogg") == bytes);

    // A download cut short leaves nothing behind.
    gCompletions.clear();
    s_server->setFaults("files/music/set1/song2.ogg truncate 1\n");
    ASSERT_TRUE(manager->DownloadMusic((base + "files/music/set1/song2.ogg").c_str(), &b, record));
    ASSERT_TRUE(runFrames([] { return !gCompletions.empty(); }));
    EXPECT_EQ(gCompletions[0].status, COM_STATUS_FAILED);
    EXPECT_FALSE(client().DownloadOk(gCompletions[0].status));
    // Just the file of the first download is there: neither a partial song2.ogg nor a temporary
    // file remains.
    EXPECT_EQ(listDir(dir.path() + "/res"), std::set<std::string>{"song1.ogg"});
    EXPECT_EQ(listDir(dir.path() + "/cache"), std::set<std::string>{"song1.ogg"});
}

TEST_F(TransportJvm, ADownloadTheHostCannotWriteIsAFileError) {
    s_server->writeFile("pack.pak", "pack bytes");
    // The host now names a directory that this test does not create, while the client's slot still
    // points at res.
    ASSERT_TRUE(vesk::test::setHostAnswer("resourceDir", dir.path() + "/elsewhere"));
    ASSERT_TRUE(kpServerManager::GetInstance()->DownloadContent((s_server->base() + "files/pack.pak").c_str(),
                                                                "model.pak", &a, record));
    ASSERT_TRUE(runFrames([] { return !gCompletions.empty(); }));
    // The transport's convention: status 1 with the file error flag; DownloadOk tells them apart.
    EXPECT_EQ(gCompletions[0].status, COM_STATUS_SUCCESS);
    EXPECT_TRUE(client().GetFileException());
    EXPECT_FALSE(client().DownloadOk(gCompletions[0].status));
    EXPECT_TRUE(listDir(dir.path() + "/res").empty());
    EXPECT_TRUE(listDir(dir.path() + "/cache").empty());
}

TEST_F(TransportJvm, TheHostWritesDownloadsOnlyDirectlyInsideItsTwoDirectories) {
    s_server->writeFile("pack.pak", "pack bytes");
    dir.subdir("save");
    // Both target folders exist, so the host cannot refuse the rows below merely because a
    // directory is missing.
    dir.subdir("res/sub");
    const std::string url = s_server->base() + "files/pack.pak";
    const std::string cache = dir.path() + "/cache/";
    const std::string res = dir.path() + "/res/";
    // Each row breaks the rule in one way: ".." in the resource path, ".." in the cache path, a
    // subfolder, a name with a leading dot, and the two directories swapped.
    const std::pair<std::string, std::string> rows[] = {
        {cache + "pack.pak", res + "../save/pack.pak"}, {cache + "../save/pack.pak", res + "pack.pak"},
        {cache + "pack.pak", res + "sub/pack.pak"},     {cache + ".pack.pak", res + ".pack.pak"},
        {res + "pack.pak", cache + "pack.pak"},  // each path in its own directory
    };
    jclass activityClass = env->GetObjectClass(vesk::test::activity());
    jfieldID field = env->GetFieldID(activityClass, "mNetwork", "Ljp/co/kelmo/velloway/VeskConnect;");
    // Calls the host's Java object directly, as the paths in these rows are chosen by the test and
    // not by the client.
    jobject net = env->GetObjectField(vesk::test::activity(), field);
    jclass netClass = env->GetObjectClass(net);
    jmethodID download = env->GetMethodID(netClass, "connectionDownload",
                                          "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V");
    jmethodID status = env->GetMethodID(netClass, "connectionGetStatus", "()I");
    ASSERT_NE(download, nullptr);
    for (const auto& r : rows) {
        jstring a1 = env->NewStringUTF(url.c_str());
        jstring a2 = env->NewStringUTF(r.first.c_str());
        jstring a3 = env->NewStringUTF(r.second.c_str());
        env->CallVoidMethod(net, download, a1, a2, a3);
        // Status 1 means still running, so the loop waits for any other value before it checks for
        // the refusal, -2.
        ASSERT_TRUE(runFrames([&] { return env->CallIntMethod(net, status) != 1; })) << r.second;
        EXPECT_EQ(env->CallIntMethod(net, status), -2) << r.first << " " << r.second;
        // Released in each round, so the loop does not collect three references per row.
        for (jobject o : {a1, a2, a3}) env->DeleteLocalRef(o);
        EXPECT_TRUE(listDir(dir.path() + "/cache").empty()) << r.first;
        // The folder made above is the one entry allowed; the cache, the subfolder and save must
        // stay empty.
        EXPECT_EQ(listDir(dir.path() + "/res"), std::set<std::string>{"sub"}) << r.second;
        EXPECT_TRUE(listDir(dir.path() + "/res/sub").empty());
        EXPECT_TRUE(listDir(dir.path() + "/save").empty());
    }
    for (jobject o : {static_cast<jobject>(activityClass), net, static_cast<jobject>(netClass)})
        env->DeleteLocalRef(o);
}

TEST_F(TransportJvm, AThrowingOrMissingConnectionObjectFailsTheRequest) {
    const std::string page = s_server->base() + "plain.php";
    // The host method that throws, the status an asynchronous request must end with, and whether a
    // parsed reply is there afterwards.
    struct Row {
        const char* method;
        COM_STATUS asynchronous;
        bool reply;
    };
    const Row rows[] = {{"connectionGET", COM_STATUS_FAILED, false},
                        {"connectionWait", COM_STATUS_SUCCESS, true},  // an asynchronous request never waits
                        {"connectionGetResultToByteArray", COM_STATUS_SUCCESS, false}};
    for (const Row& r : rows) {
        ASSERT_TRUE(vesk::test::setHostAnswer("throw", r.method));
        gCompletions.clear();
        // A synchronous request uses all three methods, so it fails in every row, whereas the
        // asynchronous one below depends on which method throws.
        EXPECT_EQ(client().ParseXMLFileAtURL(page.c_str()), -1) << r.method;
        // The adapter has to clear the exception itself; left pending, it would break the next JNI
        // call.
        EXPECT_FALSE(vesk::test::takeJavaException()) << r.method;
        client().ParseXMLFileAtURL_asynchronous(page.c_str(), &a, record);
        EXPECT_FALSE(vesk::test::takeJavaException()) << r.method;
        ASSERT_TRUE(runFrames([] { return !gCompletions.empty(); })) << r.method;
        EXPECT_EQ(gCompletions[0].status, r.asynchronous) << r.method;
        // When reading the reply throws, the transfer still counts as a success but there is no
        // tree, so callers must check for one.
        EXPECT_EQ(client().GetXMLTree().get() != nullptr, r.reply) << r.method;
        ASSERT_TRUE(vesk::test::setHostAnswer("throw", ""));
    }

    // Without an activity there is no connection object to call, and the request must fail without
    // touching Java.
    JNILib::setActivityObject(env, nullptr);
    gCompletions.clear();
    EXPECT_EQ(client().ParseXMLFileAtURL(page.c_str()), -1);
    client().ExeDownloadContent(page.c_str(), "x.pak", &a, record);
    EXPECT_TRUE(client().IsComplete());
    // The failure is known at once, yet the callback is queued for the render thread rather than
    // made inside the call; draining runs that one entry.
    EXPECT_EQ(VeskRenderThread::drain(), 1);
    ASSERT_EQ(gCompletions.size(), 1u);
    EXPECT_EQ(gCompletions[0].status, COM_STATUS_FAILED);
    EXPECT_FALSE(vesk::test::takeJavaException());
}

TEST_F(TransportJvm, ACompletionFromAHostThreadIsProcessedOnTheNextFrame) {
    // Makes the host report from a worker thread of its own.
    ASSERT_TRUE(vesk::test::setHostAnswer("connectionDelivery", "worker"));
    Java_jp_co_kelmo_velloway_JNILib_onCreate(env, nullptr, 0, 0, 0);  // records this thread
    client().ParseXMLFileAtURL_asynchronous((s_server->base() + "plain.php").c_str(), &a, record);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits without running frames, so the completion stays in the queue; the deadline keeps a
    // lost one from hanging the test.
    while (VeskRenderThread::pending() == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(VeskRenderThread::pending(), 1);
    // The worker has queued the outcome but must not have run the callback itself.
    EXPECT_TRUE(gCompletions.empty());
    Java_jp_co_kelmo_velloway_JNILib_onDrawFrame(env, nullptr, 16);
    ASSERT_EQ(gCompletions.size(), 1u);
    EXPECT_EQ(gCompletions[0].status, COM_STATUS_SUCCESS);
    // The frame call above made the callback, so it ran on the test's thread and not on the worker
    // that reported the result.
    EXPECT_EQ(gCompletions[0].thread, std::this_thread::get_id());
    EXPECT_EQ(textOf(client().GetXMLTree(), "text"), "plain");
}

}  // namespace
