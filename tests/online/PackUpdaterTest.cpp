// The resource-pack updater against a recording client: date comparison,
// downloads, the check before a pack replaces the one in use, failures, the
// version file; and the stage-pack dates of the data-sync reply.
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include "online/VeskPackUpdater.h"
#include "online/VeskSession.h"
#include "tests/online/OnlineTestRig.h"
#include "tools/content/PackWriter.h"

using files_test::exists;
using files_test::readFile;
using files_test::writeFile;

namespace {

// A small valid pack with one entry; different contents give different bytes, which lets a test
// recognise the pack it delivered.
std::string packBytes(const std::string& content) {
    vesk::content::PackWriter w;
    w.add("a.dat", content);
    std::vector<unsigned char> out;
    std::string error;
    EXPECT_TRUE(w.build(out, error)) << error;
    return std::string(out.begin(), out.end());
}

// Builds a start reply from three dates in the order of the updater's pack indices: 0 model, 1
// veskFile, 2 skin. A null date leaves that pack out of the reply altogether.
std::string startReply(const char* model, const char* vesk, const char* skin) {
    std::string xml = "<r><code>0</code>";
    const char* dates[3] = {model, vesk, skin};
    for (int i = 0; i < 3; ++i) {
        if (dates[i] == nullptr) continue;
        const std::string s = VeskPackUpdater::PackSection(i);
        xml += "<" + s + "><date>" + dates[i] + "</date><url>http://cdn/" + VeskPackUpdater::PackFile(i) +
               "</url></" + s + ">";
    }
    return xml + "</r>";
}

// The stored dates are 1, 2 and 3 for model, veskFile and skin, so startReply("1", "2", "3") means
// nothing changed and any other date marks a pack as new. They are kept both on disk and in the
// settings, because the tests check both places.
class PackUpdaterTest : public online_test::OnlineRig {
  protected:
    void SetUp() override {
        OnlineRig::SetUp();
        session.SetClient(&client);
        const char* v = "[model_pak]\ndate = 1\n[veskFile_pak]\ndate = 2\n[skin_pak]\ndate = 3\n";
        writeFile(dir.file("version.cfg"), v);
        ASSERT_TRUE(versionSettings.LoadFromMemory(v, static_cast<int>(std::strlen(v))));
    }
    void start(const std::string& xml) {
        // The reply has to be queued before the wake-up, which consumes it at once. The updater is
        // restarted by hand here, as no restart hook is given to the session.
        client.syncReplies.push_back(xml);
        session.WakeupConnection();
        ASSERT_TRUE(session.HasStartReply());
        updater.Restart();
    }
    // Steps until done or the limit; the number of steps taken.
    int run(int limit = 50) {
        int n = 0;
        // The limit matters: during a download no step finishes the update until the test delivers
        // the file, so run() then uses up its steps and returns with the updater still waiting.
        while (updater.GetState() != VeskPackUpdater::kStateDone && n < limit) {
            updater.Step();
            ++n;
        }
        return n;
    }
    // The host's side of a finished download: the file written in both directories.
    void deliver(const std::string& bytes, int status = 1) {
        const online_test::Request& r = client.requests.back();
        // Guards against finishing some other request; on a mismatch nothing is written and no
        // callback runs.
        ASSERT_EQ("DOWNLOAD", r.kind);
        writeFile(dir.file(r.file), bytes);
        // The name is the one the updater asked for, so the files land under its temporary .part
        // name and not under that of the pack.
        writeFile(dir.file("cache/" + r.file), bytes);
        client.finish(status);
    }

    VeskSession session{host, settings, versionSettings, save, master};
    // Holds a reference to the session and is therefore declared after it.
    VeskPackUpdater updater{session, settings, versionSettings, save, master};
};

TEST_F(PackUpdaterTest, EqualDatesRewriteTheVersionFileWithoutADownload) {
    start(startReply("1", "2", "3"));
    EXPECT_EQ(6, run());
    // The single request is the start request itself.
    EXPECT_EQ(1u, client.requests.size());
    // The file written in SetUp had no url lines, so finding them here proves that it was
    // rewritten although no date changed.
    EXPECT_EQ(
        "\n[model_pak]\ndate = 1\nurl = http://cdn/model.pak\n\n[veskFile_pak]\ndate = 2\n"
        "url = http://cdn/veskFile.pak\n\n[skin_pak]\ndate = 3\nurl = http://cdn/skin.pak\n",
        readFile(dir.file("version.cfg")));
    std::string stored;
    ASSERT_TRUE(UserPreferences::getInstance()->get("VLW_LAST_STARTPHP_CONNECT_APP_VER", stored));
    EXPECT_EQ("2.1.0", stored);
}

TEST_F(PackUpdaterTest, AChangedPackIsDownloadedCheckedAndMovedIntoPlace) {
    start(startReply("1", "2", "4"));
    run();
    // run() used up its steps here: model and veskFile are current, and the updater now waits for
    // skin, index 2, whose date went from 3 to 4.
    ASSERT_EQ(VeskPackUpdater::kStateDownloading, updater.GetState());
    EXPECT_EQ(2, updater.GetIndex());
    EXPECT_EQ("http://cdn/skin.pak", client.requests.back().url);
    const std::string pack = packBytes("new skin");
    deliver(pack);
    run();
    EXPECT_EQ(pack, readFile(dir.file("skin.pak")));
    // Both temporary copies must be gone, the one beside the pack and the one in the cache
    // directory.
    EXPECT_FALSE(exists(dir.file("skin.pak.part")));
    EXPECT_FALSE(exists(dir.file("cache/skin.pak.part")));
    EXPECT_EQ("4", std::string(versionSettings.GetValuePtr("skin_pak", "date")));
    EXPECT_EQ(0, host.restarts);
}

TEST_F(PackUpdaterTest, APackWithoutAStoredDateIsDownloaded) {
    const char* v = "[veskFile_pak]\ndate = 2\n[skin_pak]\ndate = 3\n";
    // Replaces the settings from SetUp and leaves out model_pak. The server's date 1 then has
    // nothing to match, which has to count as a change.
    ASSERT_TRUE(versionSettings.LoadFromMemory(v, static_cast<int>(std::strlen(v))));
    start(startReply("1", "2", "3"));
    run();
    EXPECT_EQ("http://cdn/model.pak", client.requests.back().url);
}

TEST_F(PackUpdaterTest, FailedOrBrokenDownloadsRestartOfflineAndKeepTheOldPack) {
    struct Row {
        const char* what;
        int status;
        bool fileException;
        bool damaged;
    } rows[] = {
        {"transport failure", 2, false, false},
        {"file error reported as success", 1, true, false},
        {"truncated pack", 1, false, true},
    };
    for (const Row& r : rows) {
        // Stands for the pack in use. It isn't a valid pack, but it is enough to show whether the
        // file was touched.
        writeFile(dir.file("skin.pak"), "old");
        // The counters are cleared for each row, so a 1 below belongs to this row's failure.
        host.restarts = 0;
        host.comErrors = 0;
        client.fileException = r.fileException;
        start(startReply("1", "2", "4"));
        run();
        const std::string pack = packBytes("new skin");
        // Three bytes are cut from the end while the status still reports success, so the check of
        // the pack itself has to find the damage.
        deliver(r.damaged ? pack.substr(0, pack.size() - 3) : pack, r.status);
        run();
        EXPECT_EQ(VeskPackUpdater::kStateDone, updater.GetState()) << r.what;
        EXPECT_EQ(1, host.restarts) << r.what;
        EXPECT_EQ(1, host.comErrors) << r.what;
        EXPECT_FALSE(session.IsOnline()) << r.what;
        EXPECT_EQ("old", readFile(dir.file("skin.pak"))) << r.what;
        // The date must stay 3. Were it stored as 4, the next start would see equal dates and
        // never fetch the pack again; the following row relies on that second attempt.
        EXPECT_EQ("3", std::string(versionSettings.GetValuePtr("skin_pak", "date"))) << r.what;
        EXPECT_EQ(std::string::npos, readFile(dir.file("version.cfg")).find("date = 4")) << r.what;
    }
}

TEST_F(PackUpdaterTest, ABusyClientDelaysTheStartAndAFinishedTransferWaitsForItsCompletion) {
    start(startReply("1", "2", "4"));
    client.busy = true;
    // The client refuses each attempt, and the updater has to stay in its start state and try
    // again rather than fail or skip the pack.
    for (int i = 0; i < 20; ++i) updater.Step();
    EXPECT_EQ(VeskPackUpdater::kStateStart, updater.GetState());
    client.busy = false;
    updater.Step();
    ASSERT_EQ(VeskPackUpdater::kStateDownloading, updater.GetState());
    // The client reads as complete before the completion of this download came: no stale status is used.
    client.complete = true;
    for (int i = 0; i < 5; ++i) updater.Step();
    EXPECT_EQ(VeskPackUpdater::kStateDownloading, updater.GetState());
    deliver(packBytes("x"));
    run();
    EXPECT_EQ(VeskPackUpdater::kStateDone, updater.GetState());
    EXPECT_EQ(0, host.restarts);

    // A client that never frees up ends the update as a failure instead of waiting for ever.
    start(startReply("1", "2", "5"));
    // The date is 5 because the first part stored 4, which would no longer count as a change. The
    // limit lies 10 steps above the updater's own waiting time, so the update has to give up
    // before run() does.
    client.busy = true;
    run(VeskPackUpdater::kWaitFrames + 10);
    EXPECT_EQ(VeskPackUpdater::kStateDone, updater.GetState());
    EXPECT_EQ(1, host.restarts);
}

TEST_F(PackUpdaterTest, ServerTextsCannotInjectVersionFileLines) {
    // &#10; is read as a line break, so the model's URL holds three lines. Written as they are,
    // they would open a second [skin_pak] section with a date of its own. The date of veskFile
    // tries the same.
    start(
        "<r><code>0</code><model_pak><date>1</date><url>http://cdn/m&#10;[skin_pak]&#10;date = 3</url>"
        "</model_pak><veskFile_pak><date>2&#10;[skin_pak]</date></veskFile_pak>"
        "<skin_pak><date>3</date><url>ftp://cdn/skin.pak</url></skin_pak></r>");
    writeFile(dir.file("version.cfg"), "old");
    // The update must refuse as a whole: the old file stays as it was, with no part of the new
    // text in it.
    EXPECT_FALSE(updater.UpdateVersionFile());
    EXPECT_EQ("old", readFile(dir.file("version.cfg")));
    // A pack whose URL is no http(s) URL is not fetched.
    start(startReply("1", "2", nullptr));
    // Date 9 differs from the stored 3, so a download is due, but the address has the wrong
    // scheme. That counts as a failed update, hence one restart.
    start("<r><code>0</code><skin_pak><date>9</date><url>file:///x</url></skin_pak></r>");
    run();
    EXPECT_EQ(1, host.restarts);
    EXPECT_EQ(0u, std::count_if(client.requests.begin(), client.requests.end(),
                                [](const online_test::Request& r) { return r.kind == "DOWNLOAD"; }));
}

TEST_F(PackUpdaterTest, TheVersionFileIsNamedByItsSettingsKey) {
    // The settings name data/version.cfg, yet the expected result has no data folder: just the
    // last part of the path is used, alone or within the document directory.
    EXPECT_EQ("version.cfg", updater.getPathVersionFile(false));
    EXPECT_EQ(dir.file("version.cfg"), updater.getPathVersionFile(true));
}

class StagePakTest : public PackUpdaterTest {
  protected:
    std::string storedDate(const char* pack) {
        UserPreferences* prefs = UserPreferences::getInstance();
        tinyxml2::XMLElement* e = prefs->get_element(pack, prefs->get_root(true), false);
        return e != nullptr && e->Attribute("date") != nullptr ? e->Attribute("date") : "<none>";
    }
};

TEST_F(StagePakTest, ANewDateRemovesTheZipAndClearsTheReplaysOfTheUpdatedDifficulties) {
    writeFile(dir.file("pk1.zip"), "z");
    for (int d = 0; d < 6; ++d) save.m_stageSave[4].m_difficulty[d].m_flags = kFlagReplay | kFlagCleared;
    auto sync = online_test::parseReply(
        "<r><stage_pak><id>4</id><name>pk1</name><date>20240101</date><update>5</update></stage_pak></r>");
    // Applied directly, without a start request or any updater step.
    updater.applyXml_stage_pak(*sync);
    EXPECT_FALSE(exists(dir.file("pk1.zip")));
    for (int d = 0; d < 6; ++d) {
        // The update value 5 is a bit mask, binary 101: bits 0 and 2 are set, so difficulties 0
        // and 2 lose their replay flag. The cleared flag stays on all six.
        const bool cleared = d == 0 || d == 2;
        EXPECT_EQ(cleared ? kFlagCleared : (kFlagReplay | kFlagCleared),
                  save.m_stageSave[4].m_difficulty[d].m_flags)
            << d;
    }
    EXPECT_EQ("20240101", storedDate("pk1"));

    // The same date again changes nothing.
    writeFile(dir.file("pk1.zip"), "z");
    // Puts back what the first call removed, so a second removal would show. The stored date now
    // equals the one in the reply, and both the zip and the flag must survive.
    save.m_stageSave[4].m_difficulty[0].m_flags = kFlagReplay;
    updater.applyXml_stage_pak(*sync);
    EXPECT_TRUE(exists(dir.file("pk1.zip")));
    EXPECT_EQ(kFlagReplay, save.m_stageSave[4].m_difficulty[0].m_flags);
}

TEST_F(StagePakTest, BadNamesAndStageIdsAreIgnoredAndTheStoreStaysReadable) {
    writeFile(dir.file("x.zip"), "keep");
    // A pack's name becomes an element name in the XML store, so a blank, a leading digit, a < or
    // an empty name would spoil it, and ../ would lead out of the folder. Stage 10 is one past the
    // last of the ten stages, pk8 has an empty id and pk7 has no date.
    const char* entries[] = {
        "<id>1</id><name>../x</name><date>d</date>", "<id>1</id><name>a b</name><date>d</date>",
        "<id>1</id><name></name><date>d</date>",     "<id>1</id><name>1x</name><date>d</date>",
        "<id>1</id><name>&lt;</name><date>d</date>", "<id>10</id><name>pk9</name><date>d</date>",
        "<id/><name>pk8</name><date>d</date>",       "<id>2</id><name>pk7</name>",
    };
    std::string xml = "<r>";
    for (const char* e : entries) xml += std::string("<stage_pak>") + e + "</stage_pak>";
    // The valid entry comes last, so it is stored only if the bad ones before it are skipped
    // rather than ending the loop. Its name shows that underscores, hyphens and later digits are
    // allowed.
    xml += "<stage_pak><id>2</id><name>good_pack-1</name><date>d2</date></stage_pak></r>";
    updater.applyXml_stage_pak(*online_test::parseReply(xml));
    EXPECT_TRUE(exists(dir.file("x.zip")));
    EXPECT_EQ("<none>", storedDate("pk9"));
    EXPECT_EQ("<none>", storedDate("pk8"));
    EXPECT_EQ("d2", storedDate("good_pack-1"));
    // Writes the store out and parses it again: a bad element name that had slipped in would make
    // this load fail.
    UserPreferences::getInstance()->save(true);
    reloadStore();
    EXPECT_EQ("d2", storedDate("good_pack-1"));
}

}  // namespace
