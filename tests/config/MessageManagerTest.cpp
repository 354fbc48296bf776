/*
 * Checks how QelMessageManager turns binary message tables into texts found by id and table index.
 * The helpers build a table with the content tool's own writer and hand its bytes to Load, so
 * reader and writer are tested against each other. Ids beyond a table's count fall back to
 * built-in texts where there are some, and these must still answer after a table was emptied or
 * refused.
 */
#include "engine/framework/QelMessageManager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/HostPathSlots.h"
#include "tools/content/formats/message_table.h"

namespace {

using vesk::test::TempDir;

std::vector<unsigned char> table(const std::vector<std::string>& texts) {
    std::vector<unsigned char> bytes;
    EXPECT_TRUE(vesk::content::buildMessageTable(texts, bytes));
    return bytes;
}

std::vector<std::string> numbered(int n, const char* prefix) {
    std::vector<std::string> texts;
    for (int i = 0; i < n; ++i) texts.push_back(prefix + std::to_string(i));
    return texts;
}

// Returns the result of Load instead of checking it, since damaged tables are loaded through it as
// well.
bool load(QelMessageManager& m, const std::vector<unsigned char>& bytes, int tableIndex = 0) {
    return m.Load(tableIndex, bytes.data(), static_cast<int>(bytes.size()));
}

TEST(MessageManagerTest, LookupByIdWithBuiltInFallback) {
    std::vector<std::string> texts = numbered(500, "m");
    // A stored empty text comes back as "", while an id without a text gives null, so callers can
    // tell the two apart.
    texts[3] = "";
    texts[4] = "音とゲーム";
    QelMessageManager m;
    ASSERT_TRUE(load(m, table(texts)));
    struct Case {
        int id;
        const char* expected;
    };
    const Case cases[] = {
        {0, "m0"},        {499, "m499"},
        {3, ""},          {4, "音とゲーム"},
        {500, nullptr},   {-1, nullptr},
        {10000, nullptr}, {10001, "AC-EASY"},
        {10005, "SCORE"}, {10018, "音とゲームのずれ補正"},
        {10038, "NO"},    {10039, nullptr},
    };
    for (const Case& c : cases) {
        const char* text = m.GetMessage(c.id, 0);
        if (c.expected == nullptr) {
            EXPECT_EQ(text, nullptr) << c.id;
        } else {
            ASSERT_NE(text, nullptr) << c.id;
            EXPECT_STREQ(text, c.expected) << c.id;
        }
    }
    EXPECT_EQ(m.GetMessage(0, -1), nullptr);
    EXPECT_EQ(m.GetMessage(0, QelMessageManager::kTableCount), nullptr);
    // Table 1 is a valid index but was not loaded, so it has no text for id 0.
    EXPECT_EQ(m.GetMessage(0, 1), nullptr);
}

TEST(MessageManagerTest, TableTextsWinBelowTheirCount) {
    QelMessageManager m;
    ASSERT_TRUE(load(m, table(numbered(10010, "t"))));
    // The table holds ids 0 to 10009, so it hides the built-in text of 10005; 10011 lies beyond
    // its count and still gives the built-in one.
    EXPECT_STREQ(m.GetMessage(10005, 0), "t10005");
    EXPECT_STREQ(m.GetMessage(10011, 0), "CLEAR BONUS");
}

TEST(MessageManagerTest, ReloadReplacesAndEmptyCountsLeaveNothing) {
    QelMessageManager m;
    ASSERT_TRUE(load(m, table({"first", "second"})));
    ASSERT_TRUE(load(m, table({"other"})));
    EXPECT_EQ(m.GetCount(0), 1);
    EXPECT_STREQ(m.GetMessage(0, 0), "other");
    EXPECT_EQ(m.GetMessage(1, 0), nullptr);

    const std::vector<unsigned char> zero = {0x00, 0x00};
    const std::vector<unsigned char> negative = {0xFF, 0xFE, 0x00, 0x01, 'x'};
    for (const auto& bytes : {zero, negative}) {
        // Loads a text first, so that one left over after the empty count would show.
        ASSERT_TRUE(load(m, table({"a"})));
        EXPECT_TRUE(load(m, bytes));
        EXPECT_EQ(m.GetCount(0), 0);
        EXPECT_EQ(m.GetMessage(0, 0), nullptr);
        EXPECT_STREQ(m.GetMessage(10006, 0), "CHAIN");
    }
    ASSERT_TRUE(load(m, table({"a"})));
    // No bytes at all counts as an empty table and succeeds, which is also the outcome for a
    // missing file in the last test.
    EXPECT_TRUE(m.Load(0, nullptr, 0));
    EXPECT_EQ(m.GetCount(0), 0);
}

TEST(MessageManagerTest, TablesAreIndependent) {
    QelMessageManager m;
    ASSERT_TRUE(load(m, table({"ja"}), 0));
    ASSERT_TRUE(load(m, table({"en", "en2"}), 1));
    m.UnLoad(0);
    EXPECT_EQ(m.GetMessage(0, 0), nullptr);
    EXPECT_STREQ(m.GetMessage(1, 1), "en2");
    EXPECT_FALSE(m.Load(QelMessageManager::kTableCount, nullptr, 0));
}

TEST(MessageManagerTest, TruncatedFilesAreRefusedAtEveryCut) {
    const std::vector<unsigned char> full = table({"alpha", "", "gamma"});
    // Starts at 1 because a length of 0 is accepted as an empty table.
    for (size_t cut = 1; cut < full.size(); ++cut) {
        // An exact-size copy, so that ASan sees any read past the cut.
        std::vector<unsigned char> part(full.begin(), full.begin() + static_cast<long>(cut));
        QelMessageManager m;
        // A refused load does not keep the old table: its text must be gone and the count 0.
        ASSERT_TRUE(load(m, table({"old"})));
        EXPECT_FALSE(load(m, part)) << "cut at " << cut;
        EXPECT_EQ(m.GetCount(0), 0) << "cut at " << cut;
        EXPECT_EQ(m.GetMessage(0, 0), nullptr);
        EXPECT_STREQ(m.GetMessage(10037, 0), "YES");
    }
    QelMessageManager m;
    const std::vector<unsigned char> hugeCount = {0x7F, 0xFF, 0x00, 0x00};
    EXPECT_FALSE(load(m, hugeCount));
    const std::vector<unsigned char> longText = {0x00, 0x01, 0xFF, 0xFF, 'a', 'b'};
    EXPECT_FALSE(load(m, longText));
    EXPECT_EQ(m.GetCount(0), 0);
}

TEST(MessageManagerTest, LoadFromFileUsesTheFileLoader) {
    TempDir dir;
    const std::vector<unsigned char> bytes = table({"hello", "world"});
    {
        // The inner block closes the stream, so the whole table is in the file before LoadFromFile
        // reads it.
        std::ofstream out(dir.path() + "/sysmes_en.dat", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    dir.pointSlot(vesk::test::kResourceSlot, dir.path());
    QelMessageManager m;
    EXPECT_TRUE(m.LoadFromFile(0, "sysmes_en.dat"));
    EXPECT_STREQ(m.GetMessage(1, 0), "world");
    EXPECT_TRUE(m.LoadFromFile(0, "sysmes_it.dat"));  // missing: an empty table
    EXPECT_EQ(m.GetCount(0), 0);
    m.Release();
}

}  // namespace
