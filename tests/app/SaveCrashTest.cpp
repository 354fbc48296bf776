// A child process saves progress in a loop and is killed at random moments;
// after every kill the save directory must hold a save that loads and holds
// the progress either before or after the write that was cut off.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/VeskSaveData.h"
#include "engine/host/VeskFile.h"
#include "tests/app/AppTestSupport.h"
#include "tests/files/FilesTestSupport.h"

namespace {

struct Note {
    char kind;  // 'A' about to save n, 'C' n saved
    int n;
};

// Every stored counter carries n, so a save mixed from two writes shows.
void setProgress(VeskSaveData& s, int n) {
    s.m_coinsTotal = n;
    s.m_exp = n;
    s.m_level = n % 1000 + 1;
    for (StageSaveParam& st : s.m_stageSave) st.m_difficulty[kDifficultyHard].m_score = n;
    s.m_receiptBody[kReceiptBodySize - 2] = static_cast<char>('a' + n % 26);
}

bool consistent(const VeskSaveData& s) {
    const int n = s.m_coinsTotal;
    if (s.m_exp != n || s.m_level != n % 1000 + 1) return false;
    for (const StageSaveParam& st : s.m_stageSave)
        if (st.m_difficulty[kDifficultyHard].m_score != n) return false;
    return s.m_receiptBody[kReceiptBodySize - 2] == static_cast<char>('a' + n % 26);
}

[[noreturn]] void saveForever(int out) {
    VeskSaveDirectory dir;
    auto s = std::make_unique<VeskSaveData>();
    s->SetStorage(&dir);
    s->InitGameData();
    int n = s->LoadGameData() ? s->m_coinsTotal : 0;
    for (;;) {
        ++n;
        setProgress(*s, n);
        Note a{'A', n};
        if (write(out, &a, sizeof a) != sizeof a) _exit(3);
        if (!s->SaveGameData()) _exit(4);
        Note c{'C', n};
        if (write(out, &c, sizeof c) != sizeof c) _exit(3);
    }
}

TEST(SaveCrash, KilledWhileSavingTheSaveStillLoadsWithOldOrNewProgress) {
    vesk::test::TempDir dir;
    const std::string saveDir = app_test::makeDir(dir.path() + "/save");
    files_test::pointSlots(dir, dir.path(), saveDir, dir.path());
    std::mt19937 rng(20261226);
    int known = 0;  // progress in the file after the previous round (0: no file)
    int roundsThatCutAWrite = 0;
    // At least 200 rounds, and more (up to 2,000) until enough of them cut a write: how many
    // do depends on the machine's speed and load.
    for (int round = 0; round < 200 || (roundsThatCutAWrite <= 20 && round < 2000); ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            saveForever(fds[1]);
        }
        close(fds[1]);
        const unsigned delay = std::uniform_int_distribution<unsigned>(0, 6000)(rng);
        usleep(delay);
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself, status " << status;
        int committed = known;
        int attempted = -1;
        Note note{};
        while (read(fds[0], &note, sizeof note) == sizeof note) {
            if (note.kind == 'A') attempted = note.n;
            if (note.kind == 'C') committed = note.n;
        }
        close(fds[0]);
        if (attempted > committed) ++roundsThatCutAWrite;

        VeskSaveDirectory storage;
        auto loaded = std::make_unique<VeskSaveData>();
        loaded->SetStorage(&storage);
        // Killed before the first save ever finished: no file yet, or the new one.
        if (committed == 0 && !files_test::exists(saveDir + "/save.bin")) continue;
        ASSERT_TRUE(loaded->LoadGameData()) << "round " << round;
        ASSERT_TRUE(consistent(*loaded)) << "round " << round;
        const int n = loaded->m_coinsTotal;
        ASSERT_TRUE(n == committed || n == attempted)
            << "round " << round << ": loaded " << n << ", saved " << committed << ", cut " << attempted;
        ASSERT_FALSE(files_test::exists(saveDir + "/save.bin.rejected")) << "round " << round;
        known = n;
    }
    // The random moments did land inside writes (not only between them).
    EXPECT_GT(roundsThatCutAWrite, 20);
    // Each start cleared what the cut writes left: at most the last one's file.
    std::vector<std::string> names;
    ASSERT_TRUE(vesk_getFilelistInDir(saveDir.c_str(), names));
    int temporary = 0;
    for (const std::string& n : names) temporary += n.find(".tmp") != std::string::npos;
    EXPECT_LE(temporary, 1);
}

}  // namespace
