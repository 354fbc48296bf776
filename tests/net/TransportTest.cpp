// The web-request client against a recording host: request steps, the result mapping, cancel-on-new,
// synchronous results, progress, downloads and their names, failed host calls, completions handed over
// from other threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/host/VeskRenderThread.h"
#include "online/VeskDownloadName.h"
#include "online/kpNetworkCpp.h"
#include "online/kpServerManager.h"
#include "tests/net/RecordingOnlineHost.h"
#include "tests/support/HostPathSlots.h"
#include "tests/support/TempDir.h"

namespace {

// One call of the completion callback. The user data pointer is only compared with the addresses
// of the fixture's a and b, which shows whose request was completed.
struct Completion {
    void* userData = nullptr;
    COM_STATUS status = COM_STATUS_NONE;
};

// Global because record is a plain function with nowhere else to keep state. It has no lock, so a
// test that uses another thread joins that thread before looking here.
std::vector<Completion> gCompletions;

void record(void* userData, COM_STATUS status) {
    gCompletions.push_back({userData, status});
}

// Host and client point at each other: the client gets the host's address on construction, and
// SetUp gives the host the client's. The host is declared first, so it is built before the client
// and destroyed after it.
class Transport : public ::testing::Test {
  protected:
    void SetUp() override {
        gCompletions.clear();
        // VeskRenderThread is reached through static calls, so what one test leaves there would
        // outlive its fixture. That is why forget runs both before and after each test.
        VeskRenderThread::forget();
        host.client = &client;
        dir.pointSlot(vesk::test::kCacheSlot, dir.subdir("cache"));
        dir.pointSlot(vesk::test::kResourceSlot, dir.subdir("res"));
    }
    void TearDown() override { VeskRenderThread::forget(); }

    vesk::test::TempDir dir;
    RecordingOnlineHost host;
    kpNetworkCpp client{&host};
    int a = 0;
    int b = 0;
};

TEST_F(Transport, HostResultsMapToTheCompletionStatus) {
    struct Row {
        int result;
        COM_STATUS status;
        bool readsReply;
        bool fileException;
    };
    // Results 1 and 2 are the ones that read the reply. Results -5 and -2 also complete with
    // COM_STATUS_SUCCESS but raise the file exception, so the status alone does not prove that a
    // download worked. The row for 3 follows one that left an XML tree and a length, and both must
    // be gone by then.
    const Row rows[] = {
        {0, COM_STATUS_NONE, false, false},    {1, COM_STATUS_SUCCESS, true, false},
        {2, COM_STATUS_SUCCESS, true, false},  {3, COM_STATUS_NO_REPLY, false, false},
        {-1, COM_STATUS_FAILED, false, false}, {4, COM_STATUS_FAILED, false, false},
        {-5, COM_STATUS_SUCCESS, false, true}, {-2, COM_STATUS_SUCCESS, false, true},
    };
    for (const Row& r : rows) {
        gCompletions.clear();
        // The host is shared by all rows, so its counter restarts to let each row expect exactly 0
        // or 1 reads.
        host.replyReads = 0;
        client.ParseXMLFileAtURL_asynchronous("http://h/p", &a, record);
        client.onConnectionResult(r.result);
        ASSERT_EQ(gCompletions.size(), 1u) << r.result;
        EXPECT_EQ(gCompletions[0].status, r.status) << r.result;
        EXPECT_EQ(gCompletions[0].userData, &a);
        EXPECT_EQ(host.replyReads, r.readsReply ? 1 : 0) << r.result;
        EXPECT_EQ(client.GetXMLTree().get() != nullptr, r.readsReply) << r.result;
        EXPECT_EQ(client.GetDataLength(), r.readsReply ? static_cast<int>(host.reply.size()) : 0) << r.result;
        EXPECT_EQ(client.GetFileException(), r.fileException) << r.result;
        // DownloadOk needs both conditions: for -5 the status is COM_STATUS_SUCCESS, yet the
        // answer is false because of the file exception.
        EXPECT_EQ(client.DownloadOk(gCompletions[0].status),
                  r.status == COM_STATUS_SUCCESS && !r.fileException);
    }
}

TEST_F(Transport, EachRequestKindCallsTheHostInOrder) {
    // URLs without '?' are sent unchanged, without the tag.
    client.ParseXMLFileAtURL_asynchronous("http://h/a.php", &a, record);
    client.ParseXMLFileAtURL_POST_asynchronous("http://h/b.php", "x=1", &a, record);
    host.running = false;  // the POST has ended: nothing to cancel
    host.waitResult = 1;
    // The synchronous GET takes four host steps: a DUMMY call with the same URL, a cancel, the
    // real GET, then the wait. The synchronous POST only posts and waits.
    EXPECT_EQ(client.ParseXMLFileAtURL("http://h/c.php"), 0);
    EXPECT_EQ(client.ParseXMLFileAtURL_POST("http://h/d.php", "y"), 0);
    const std::vector<std::string> expected = {
        "connectionGET http://h/a.php",
        "connectionCancel",  // the running GET is cancelled by the POST
        "connectionPOST http://h/b.php POST x=1",
        "connectionDUMMY http://h/c.php",
        "connectionCancel",
        "connectionGET http://h/c.php",
        "connectionWait",
        "connectionPOST http://h/d.php POST y",
        "connectionWait",
    };
    EXPECT_EQ(host.calls, expected);
    EXPECT_TRUE(gCompletions.empty());  // synchronous requests have no callback
    EXPECT_EQ(client.GetURL(), "");     // only the asynchronous GET and downloads keep their URL
}

// The replaced request gets no completion at all, not even a failure. The single result goes to
// the callback data of the newest request, here b.
TEST_F(Transport, ANewRequestTakesOverTheCompletionsOfTheOldOne) {
    client.ParseXMLFileAtURL_asynchronous("http://h/first", &a, record);
    client.ParseXMLFileAtURL_asynchronous("http://h/second", &b, record);
    EXPECT_EQ(client.GetURL(), "http://h/second");
    client.onConnectionResult(1);
    ASSERT_EQ(gCompletions.size(), 1u);
    EXPECT_EQ(gCompletions[0].userData, &b);
}

TEST_F(Transport, SynchronousResultsComeFromTheReply) {
    struct Row {
        const char* reply;
        bool hasReply;
        int result;
        int post;
    };
    // The POST returns the leading integer of the code element: "-4x" gives -4, an empty element
    // gives 0, and 99999999999 is clamped to 2147483647. A missing element, unparsable text or no
    // reply gives -1. In the last row the failed wait result outweighs a readable code of 0.
    const Row rows[] = {
        {"<r><code>7</code></r>", true, 1, 7},
        {"<r><code/></r>", true, 1, 0},
        {"<r><code>99999999999</code></r>", true, 1, 2147483647},
        {"<r><code>-4x</code></r>", true, 1, -4},
        {"<r><other>1</other></r>", true, 1, -1},
        {"not xml at all", true, 1, -1},
        {"", false, 1, -1},
        {"<r><code>0</code></r>", true, -1, -1},
    };
    for (const Row& r : rows) {
        host.reply = r.reply;
        host.hasReply = r.hasReply;
        host.waitResult = r.result;
        EXPECT_EQ(client.ParseXMLFileAtURL_POST("http://h/p", ""), r.post) << r.reply;
        // The GET reports only whether a reply arrived, without judging its content: "not xml at
        // all" gives 0 here but -1 from the POST.
        EXPECT_EQ(client.ParseXMLFileAtURL("http://h/p"), r.hasReply && r.result == 1 ? 0 : -1) << r.reply;
    }
    host.waitResult = RecordingOnlineHost::kNoResult;  // the host never reported: no reply
    EXPECT_EQ(client.ParseXMLFileAtURL("http://h/p"), -1);
    EXPECT_EQ(client.ParseXMLFileAtURL_POST("http://h/p", ""), -1);
}

TEST_F(Transport, ProgressIsAFractionOfOne) {
    // The host reports a percentage, which is clamped to 0..100 and divided by 100: 42 becomes
    // 0.42, 150 becomes 1 and -3 becomes 0.
    const std::pair<int, float> rows[] = {{-3, 0.0f},  {0, 0.0f},   {42, 0.42f},
                                          {99, 0.99f}, {100, 1.0f}, {150, 1.0f}};
    for (const auto& r : rows) {
        host.progress = r.first;
        EXPECT_FLOAT_EQ(client.GetProgress(), r.second) << r.first;
    }
    host.failing.insert("connectionGetProgress");
    // A usable value is set on purpose, so the 0 below can only come from the failed call.
    host.progress = 50;
    EXPECT_FLOAT_EQ(client.GetProgress(), 0.0f);
}

TEST_F(Transport, AFileErrorStatusMarksTheDownload) {
    // No result is delivered in this test; the file exception follows from the host's status
    // alone.
    host.status = -2;
    EXPECT_TRUE(client.IsComplete());
    EXPECT_TRUE(client.GetFileException());
    client.ParseXMLFileAtURL_asynchronous("http://h/p", &a, record);  // a new request clears it
    EXPECT_FALSE(client.GetFileException());
    host.running = true;
    EXPECT_FALSE(client.IsComplete());
    EXPECT_TRUE(client.isConnecting());
}

TEST_F(Transport, DownloadsWriteTheLastPathComponentIntoBothDirectories) {
    const std::string cache = dir.path() + "/cache/";
    const std::string res = dir.path() + "/res/";
    // This is the singleton's client, not the fixture's, so the recording host has to be attached
    // by hand. It must be detached at the end, because the host dies with the fixture while the
    // singleton lives on.
    kpNetworkCpp& shared = kpServerManager::GetInstance()->GetClient();
    shared.SetHost(&host);
    EXPECT_TRUE(
        kpServerManager::GetInstance()->DownloadMusic("http://h/music/set1/song.ogg?v=2#x", &a, record));
    ASSERT_EQ(host.calls.size(), 1u);
    const std::string call = host.calls[0];
    // Searching backwards from position 0 is a prefix test. Only the start and the end of the call
    // are compared, which leaves the query string between them open.
    EXPECT_EQ(call.rfind("connectionDownload http://h/music/set1/song.ogg?", 0), 0u) << call;
    const std::string paths = " " + cache + "song.ogg " + res + "song.ogg";
    EXPECT_EQ(call.substr(call.size() - paths.size()), paths);
    EXPECT_EQ(shared.GetResourcePath(), res + "song.ogg");

    // While it runs, neither entry point starts anything.
    EXPECT_FALSE(kpServerManager::GetInstance()->DownloadMusic("http://h/other.ogg", &a, record));
    EXPECT_FALSE(kpServerManager::GetInstance()->DownloadContent("http://h/p.pak", "p.pak"));
    EXPECT_EQ(host.calls.size(), 1u);

    // A download is refused while the host is running, so it must be idle before the next one. The
    // explicit name stage01.zip then wins over y.zip from the URL.
    host.running = false;
    EXPECT_TRUE(
        kpServerManager::GetInstance()->DownloadContent("http://h/x/y.zip", "stage01.zip", &b, record));
    EXPECT_EQ(host.calls.back(),
              "connectionDownload http://h/x/y.zip " + cache + "stage01.zip " + res + "stage01.zip");
    shared.SetHost(nullptr);
}

TEST_F(Transport, UnsafeDownloadNamesFailTheRequestOnTheNextFrame) {
    // With a null name the client derives one from the URL, such as "..", nothing after a final
    // slash, a name with a space, or one with a leading dot.
    for (const char* url : {"http://h/music/..", "http://h/music/", "http://h/sysmes.dat", "http://h/a b.ogg",
                            "http://h/.hidden.ogg", "http://h"}) {
        gCompletions.clear();
        host.calls.clear();
        client.ExeDownloadContent(url, nullptr, &a, record);
        EXPECT_TRUE(host.calls.empty()) << url;
        EXPECT_TRUE(gCompletions.empty()) << url;
        // The failure is queued rather than reported inside the call. The drain returns how many
        // queued entries ran, so 1 means a single report.
        EXPECT_EQ(VeskRenderThread::drain(), 1);
        ASSERT_EQ(gCompletions.size(), 1u) << url;
        EXPECT_EQ(gCompletions[0].status, COM_STATUS_FAILED) << url;
    }
    // A name passed in explicitly is checked as well, so one that climbs out of the directory
    // never reaches the host.
    client.ExeDownloadContent("http://h/p", "../save/save.bin", &a, record);
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(Transport, AFailedHostCallFailsTheRequest) {
    host.failing.insert("connectionGET");
    client.ParseXMLFileAtURL_asynchronous("http://h/p", &a, record);
    EXPECT_TRUE(gCompletions.empty());  // not from inside the call that started it
    VeskRenderThread::drain();
    ASSERT_EQ(gCompletions.size(), 1u);
    EXPECT_EQ(gCompletions[0].status, COM_STATUS_FAILED);

    // A failure report of a request that a newer one replaced is dropped.
    gCompletions.clear();
    client.ParseXMLFileAtURL_asynchronous("http://h/p", &a, record);
    // The second request must start properly, or it would queue a failure of its own and hide
    // whether the old report was dropped.
    host.failing.clear();
    client.ParseXMLFileAtURL_asynchronous("http://h/q", &b, record);
    VeskRenderThread::drain();
    EXPECT_TRUE(gCompletions.empty());

    // A result of 1 would normally mean success, so the -1 values below come from the failing wait
    // call alone.
    host.waitResult = 1;
    host.failing.insert("connectionWait");
    EXPECT_EQ(client.ParseXMLFileAtURL("http://h/p"), -1);
    EXPECT_EQ(client.ParseXMLFileAtURL_POST("http://h/p", ""), -1);
}

TEST_F(Transport, CompletionsFromAnotherThreadRunOnTheNextFrame) {
    // Makes the test thread the rendering thread, so a delivery from any other thread is queued
    // until the drain.
    VeskRenderThread::markCurrent();
    client.ParseXMLFileAtURL_asynchronous("http://h/p", &a, record);
    std::thread worker([this] { vesk_deliverConnectionResult(client, 1); });
    worker.join();
    EXPECT_TRUE(gCompletions.empty());
    EXPECT_EQ(host.replyReads, 0);  // the reply is read on the rendering thread too
    EXPECT_EQ(VeskRenderThread::drain(), 1);
    ASSERT_EQ(gCompletions.size(), 1u);
    EXPECT_EQ(gCompletions[0].status, COM_STATUS_SUCCESS);
    EXPECT_NE(client.GetXMLTree().get(), nullptr);

    // One that a newer request overtook before the frame is dropped.
    gCompletions.clear();
    // The result is tied to the request current at delivery, not at the drain. Otherwise the
    // request for b, started before the drain, would receive this -1 as its own failure.
    std::thread late([this] { vesk_deliverConnectionResult(client, -1); });
    late.join();
    client.ParseXMLFileAtURL_asynchronous("http://h/q", &b, record);
    VeskRenderThread::drain();
    EXPECT_TRUE(gCompletions.empty());

    // On the rendering thread itself it runs at once.
    vesk_deliverConnectionResult(client, 3);
    ASSERT_EQ(gCompletions.size(), 1u);
    EXPECT_EQ(gCompletions[0].userData, &b);
}

TEST(ServerManager, CopiesTheMacAddressWithinTheBuffer) {
    // The size includes the terminator: 6 leaves room for the five characters "02:00", 18 fits the
    // full 17-character address, and 1 holds only the terminator. The buffer is larger than the
    // biggest size, so the element just past the size can be checked in every row.
    const std::pair<size_t, const char*> rows[] = {
        {1, ""}, {6, "02:00"}, {18, "02:00:00:00:00:00"}, {64, "02:00:00:00:00:00"}};
    for (const auto& r : rows) {
        char buffer[80];
        std::fill(std::begin(buffer), std::end(buffer), 'x');
        kpServerManager::GetInstance()->GetMacAddress(buffer, r.first);
        EXPECT_STREQ(buffer, r.second) << r.first;
        EXPECT_EQ(buffer[r.first], 'x') << r.first;  // nothing written past the size given
    }
    EXPECT_EQ(kpServerManager::GetInstance()->GetCoin(), -1);
}

TEST(DownloadName, TakesTheLastComponentWithoutQueryOrFragment) {
    // Query and fragment are cut before the last slash is looked for; otherwise "c.zip?x=1/y"
    // would give "y". The function does not judge the name: ".." comes back as it is, and
    // rejecting it is left to vesk_isSafeDownloadName.
    const std::pair<const char*, const char*> rows[] = {
        {"http://h/a/b/c.ogg", "c.ogg"},
        {"http://h/a/c.zip?x=1/y", "c.zip"},
        {"http://h/c.ogg#f/g", "c.ogg"},
        {"c.ogg", "c.ogg"},
        {"http://h/a/", ""},
        {"http://h/a/..?q", ".."},
    };
    for (const auto& r : rows) EXPECT_EQ(vesk_downloadNameOfUrl(r.first), r.second) << r.first;
}

TEST(DownloadName, AcceptsOnlyPlainFileNames) {
    struct Row {
        std::string name;
        bool any;
        bool music;
    };
    // The length limit is 128 characters with the extension: 124 + 4 passes, 125 + 4 does not.
    // Music looks at the final extension and its case, so "song.OGG" and "song.ogg.part" pass only
    // as Any. The last name is built with an explicit length of 6 to keep its embedded zero byte,
    // where a C string would end after "a".
    const Row rows[] = {
        {"song_01-a.ogg", true, true},
        {"stage01.zip", true, true},
        {"model.pak", true, false},
        {"", false, false},
        {"..", false, false},
        {".ogg", false, false},
        {"a/b.ogg", false, false},
        {"a\\b.ogg", false, false},
        {"a b.ogg", false, false},
        {"a?.ogg", false, false},
        {"song.OGG", true, false},
        {"song.ogg.part", true, false},
        {std::string(124, 'a') + ".ogg", true, true},
        {std::string(125, 'a') + ".ogg", false, false},
        {std::string("a\0.ogg", 6), false, false},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(vesk_isSafeDownloadName(r.name, VeskDownloadKind::Any), r.any) << r.name;
        EXPECT_EQ(vesk_isSafeDownloadName(r.name, VeskDownloadKind::Music), r.music) << r.name;
    }
}

}  // namespace
