// The list orders of the stage route view over a small master table with
// chosen titles, artists, levels and AC charts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/VeskMasterData.h"
#include "app/VeskSaveData.h"
#include "menu/MenuPlaylistSort.h"
#include "tools/content/formats/master_data.h"

namespace {

// Checks MenuSortPlaylist and the text comparison VLStrCmp behind its title orders. The fixture
// writes six stage records to an image and loads it into a VeskMasterData; sorted() then turns a
// list of stage ids into a route, sorts it by kind and returns the ids in their new order. The
// helper here reduces a comparison result to -1, 0 or 1, so the table of text pairs does not
// depend on its size.
int sign(int v) {
    return (v > 0) - (v < 0);
}

TEST(PlaylistSort, TextOrderPutsNonAsciiThenLettersThenDigitsThenPunctuation) {
    // A negative sign puts a before b. Letters and digits run backwards, so "abd" comes before
    // "abc", "Z" before "A" and "9" before "0", yet a shorter text comes before a longer one it
    // begins. Lower case precedes upper case of the same letter, and null equals the empty string.
    struct Row {
        const char* a;
        const char* b;
        int sign;
    } rows[] = {
        {"abc", "abd", 1}, {"ab", "abc", -1}, {"abc", "ab", 1},    {"a1", "aa", 1},       {"", "", 0},
        {nullptr, "", 0},  {"a", "A", -1},    {"Z", "A", -1},      {"\xC3\x89", "a", -1}, {"\x07", "a", -1},
        {"1", "!", -1},    {"9", "0", -1},    {"same", "same", 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.a != nullptr ? r.a : "(null)") + " vs " + r.b);
        EXPECT_EQ(sign(VLStrCmp(r.a, r.b)), r.sign);
        // Swapping the arguments must flip the sign, or a sort could not rely on the comparison.
        EXPECT_EQ(sign(VLStrCmp(r.b, r.a)), -r.sign);
    }
    // Pins the exact value, which sign() hides in the table above.
    EXPECT_EQ(VLStrCmp("ab", "abc"), -1);
}

class Playlist : public ::testing::Test {
  protected:
    void SetUp() override {
        // Levels 0 to 2 belong to the normal charts and 3 to 5 to the AC charts. Stages 2 and 5
        // have no AC charts and hold 0 there. "Alpha" and "alpha" differ only in case, to test
        // that tie.
        struct Stage {
            const char* title;
            const char* artist;
            int level[6];
            bool ac;
        } stages[] = {
            {"Start", "S", {1, 1, 1, 1, 1, 1}, true},
            {"beta", "Zed", {3, 5, 9, 4, 6, 10}, true},
            {"Alpha", "Kay", {7, 2, 8, 0, 0, 0}, false},
            {"alpha", "Amy", {5, 8, 7, 8, 3, 11}, true},
            {"9lives", "Bo", {1, 4, 6, 2, 7, 12}, true},
            {"\xC3\x89"
             "clair",
             "Cy",
             {9, 1, 5, 0, 0, 0},
             false},
        };
        std::vector<vesk::content::MasterStage> records;
        for (const Stage& s : stages) {
            vesk::content::MasterStage m;
            // Both languages get the same texts, so the orders do not depend on which one is in
            // use.
            m.titleJa = m.titleEn = s.title;
            m.artistJa = m.artistEn = s.artist;
            for (int d = 0; d < 6; ++d) m.level[d] = s.level[d];
            m.optionFlags = s.ac ? 0x40 : 0;
            records.push_back(m);
        }
        const auto bytes = vesk::content::writeStageFile(records);
        ASSERT_TRUE(m_master.LoadStageImage(bytes.data(), static_cast<int>(bytes.size())));
        ASSERT_EQ(m_master.m_stageCount, 6);
    }
    // Each entry's extra is filled with 77 beforehand, to show that the sort writes the stage id
    // and leaves that field alone.
    std::vector<int> sorted(int kind, const std::vector<int>& stages) {
        std::vector<RouteSaveParam> route(stages.size());
        for (size_t i = 0; i < stages.size(); ++i) route[i].m_stageId = static_cast<int16_t>(stages[i]);
        std::vector<PlaylistEntry> entries(stages.size());
        for (PlaylistEntry& e : entries) e.extra = 77;
        MenuSortPlaylist(kind, route.data(), static_cast<int>(route.size()), m_master, entries.data());
        std::vector<int> out;
        for (const PlaylistEntry& e : entries) {
            EXPECT_EQ(e.extra, 77);  // the rest of an entry stays as it was
            out.push_back(e.stageId);
        }
        return out;
    }

    VeskMasterData m_master;
};

TEST_F(Playlist, EveryKindOrdersTheEntriesAfterTheFirst) {
    const std::vector<int> route = {0, 1, 2, 3, 4, 5};
    // From 20 on the kinds come in pairs, one for each direction: route, title, then levels 0 to
    // 5. Kind 24 sorts level 0 downwards, so stages 5, 2, 3, 1, 4 follow with 9, 7, 5, 3, 1. In
    // kinds 30 to 35 the stages without AC charts, 5 and 2, lead in both directions and only swap
    // with each other.
    struct Row {
        int kind;
        std::vector<int> order;
    } rows[] = {
        {20, {0, 1, 2, 3, 4, 5}},
        {21, {0, 5, 4, 3, 2, 1}},
        {22, {0, 5, 1, 3, 2, 4}},
        {23, {0, 4, 2, 3, 1, 5}},
        {24, {0, 5, 2, 3, 1, 4}},
        {25, {0, 4, 1, 3, 2, 5}},
        {26, {0, 3, 1, 4, 2, 5}},
        {27, {0, 5, 2, 4, 1, 3}},
        {28, {0, 1, 2, 3, 4, 5}},
        {29, {0, 5, 4, 3, 2, 1}},
        {30, {0, 5, 2, 3, 1, 4}},
        {31, {0, 2, 5, 4, 1, 3}},
        {32, {0, 5, 2, 4, 1, 3}},
        {33, {0, 2, 5, 3, 1, 4}},
        {34, {0, 5, 2, 4, 3, 1}},
        {35, {0, 2, 5, 1, 3, 4}},
        // Unknown kinds keep the route.
        {0, {0, 1, 2, 3, 4, 5}},
        {19, {0, 1, 2, 3, 4, 5}},
        {36, {0, 1, 2, 3, 4, 5}},
        {-1, {0, 1, 2, 3, 4, 5}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.kind);
        EXPECT_EQ(sorted(r.kind, route), r.order);
        EXPECT_EQ(sorted(r.kind, route), r.order);  // the same on every run
    }
    // Entry 0 stays first whatever stage it holds.
    EXPECT_EQ(sorted(22, {4, 1, 5}), (std::vector<int>{4, 5, 1}));
}

TEST_F(Playlist, ShortRoutesAndStagesOutsideTheTableKeepTheirPlaces) {
    // Covers the known kinds 20 to 35 and one unknown kind on either side.
    for (int kind = 19; kind <= 36; ++kind) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(sorted(kind, {3}), (std::vector<int>{3}));
        // With entry 0 fixed, a route of two has only one entry left to sort, so no kind can
        // change it.
        EXPECT_EQ(sorted(kind, {3, 5}), (std::vector<int>{3, 5}));
        // An index from the save past the table sorts as a record without texts or levels.
        const std::vector<int> odd = sorted(kind, {0, 99, -7, 1});
        // Ids 99 and -7 must neither be dropped nor displace the first entry; where they end up
        // depends on the kind.
        EXPECT_EQ(odd.size(), 4u);
        EXPECT_EQ(odd[0], 0);
    }
    EXPECT_EQ(sorted(22, {0, 99, 1}), (std::vector<int>{0, 99, 1}));  // "" before "beta"
    EXPECT_EQ(sorted(24, {0, 1, 99}), (std::vector<int>{0, 1, 99}));  // level 0 after 3
    EXPECT_EQ(sorted(30, {0, 1, 99}), (std::vector<int>{0, 99, 1}));  // no AC charts first
}

}  // namespace
