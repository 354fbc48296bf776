/*
 * Checks UserPreferences, a key and value store kept as an XML document and saved as one string
 * through host callbacks. A fake host in a global takes the place of real storage, so tests can
 * choose what is stored, count saves and make them fail. The store is a single shared object,
 * which is why the fixture resets both sides before each test. Changes mark the store dirty, and
 * that flag decides whether an unforced save reaches the host.
 */
#include "engine/host/UserPreferences.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <climits>
#include <string>
#include <thread>
#include <vector>

namespace {

// The host's side of the store: one optional string and a count of saves.
struct FakeHost {
    // Tells a host with nothing stored from one that holds an empty string; fakeLoad returns it as
    // its result.
    bool hasText = false;
    std::string text;
    int loads = 0;
    int saves = 0;
    bool failSaves = false;
};
FakeHost g_host;

bool fakeLoad(std::string& out) {
    ++g_host.loads;
    out = g_host.text;
    return g_host.hasText;
}

bool fakeSave(const std::string& text) {
    ++g_host.saves;
    if (g_host.failSaves) return false;
    g_host.text = text;
    g_host.hasText = true;
    return true;
}

class UserPreferencesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_host = FakeHost();
        UserPreferences::HostIo io;
        io.load = fakeLoad;
        io.save = fakeSave;
        prefs()->setHostIo(io);
        prefs()->clear();
    }
    void TearDown() override { prefs()->setHostIo(UserPreferences::HostIo()); }

    static UserPreferences* prefs() { return UserPreferences::getInstance(); }

    // A save and a fresh load from what the host holds, as across a restart.
    void restart() {
        // Forced, so the text is written even when the store is not dirty. A failed ASSERT in this
        // helper ends only the helper, not the test that called it.
        ASSERT_TRUE(prefs()->save(true));
        prefs()->clear();
        ASSERT_TRUE(prefs()->load());
    }

    void loadStored(const char* stored) {
        g_host.hasText = stored != nullptr;
        g_host.text = stored != nullptr ? stored : "";
        ASSERT_TRUE(prefs()->load());
    }
};

TEST_F(UserPreferencesTest, NewestKeyPrintsFirstInTheIndentedForm) {
    loadStored(nullptr);
    ASSERT_TRUE(prefs()->set("A", "1"));
    ASSERT_TRUE(prefs()->set("B", "2"));
    ASSERT_TRUE(prefs()->set("A", "3"));  // an existing key keeps its place
    // New elements go in before the older ones, so B stands above A, and the second set of A
    // changes its text in place.
    EXPECT_EQ(prefs()->print(), "<root>\n    <B>2</B>\n    <A>3</A>\n</root>\n");
}

TEST_F(UserPreferencesTest, ValuesSurviveSaveAndLoad) {
    loadStored(nullptr);
    const std::vector<std::pair<const char*, const char*>> values = {
        {"EMPTY", ""},
        {"SPACES", "a b  c"},
        {"MARKUP", "<x a=\"1\">&amp; & 'q'</x>"},
        {"JAPANESE", "音とゲームのずれ補正"},
        {"OUTSIDE_BMP", "\xF0\x9F\x8E\xB5 note"},
        {"LINES", "one\ntwo"},
    };
    for (const auto& v : values) ASSERT_TRUE(prefs()->set(v.first, v.second)) << v.first;
    restart();
    for (const auto& v : values) {
        // A leftover value, so the EMPTY row passes only if get really replaces the string.
        std::string out = "stale";
        EXPECT_TRUE(prefs()->get(v.first, out)) << v.first;
        EXPECT_EQ(out, v.second) << v.first;
    }
}

TEST_F(UserPreferencesTest, GetClearsOutputAndFailsForMissingKey) {
    loadStored(nullptr);
    std::string out = "stale";
    EXPECT_FALSE(prefs()->get("MISSING", out));
    EXPECT_EQ(out, "");
}

TEST_F(UserPreferencesTest, IntegersReadLikeAtoiAndClampInsteadOfOverflowing) {
    loadStored(nullptr);
    struct Case {
        const char* stored;
        int expected;
    };
    // The default 7 is for a missing key only: text without a number, such as abc or an empty
    // value, gives 0. Reading stops at the first character that is not a digit, so -12x gives -12,
    // and the eleven-digit numbers end at the limits of int.
    const Case cases[] = {
        {"abc", 0},
        {"-12x", -12},
        {"  42", 42},
        {"+7", 7},
        {"", 0},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(prefs()->set("X", c.stored));
        EXPECT_EQ(prefs()->getAsInteger("X", 7), c.expected) << '"' << c.stored << '"';
    }
    EXPECT_EQ(prefs()->getAsInteger("MISSING", 7), 7);
    // Written as a subtraction because 2147483648 does not fit an int, so the lowest value has no
    // int literal.
    ASSERT_TRUE(prefs()->setAsInteger("N", -2147483647 - 1));
    std::string text;
    ASSERT_TRUE(prefs()->get("N", text));
    EXPECT_EQ(text, "-2147483648");
}

TEST_F(UserPreferencesTest, MissingOrDamagedStoredTextGivesAnEmptyStoreWithRoot) {
    const char* stored[] = {nullptr, "", "this is not xml", "<root><A>1</A>", "<root><A>1</B></root>"};
    for (const char* s : stored) {
        loadStored(s);
        EXPECT_EQ(prefs()->print(), "<root/>\n") << (s != nullptr ? s : "(null)");
        // The fresh root does not count as a change, so an unforced save would not write over what
        // the host holds.
        EXPECT_FALSE(prefs()->isDirty());
        EXPECT_TRUE(prefs()->set("K", "v"));
    }
}

TEST_F(UserPreferencesTest, DocumentWithoutRootRefusesUntilGetRootMakesOne) {
    // Well-formed XML loads even when its top element is not root, but set and get then have
    // nowhere to work until get_root adds one.
    loadStored("<other>x</other>");
    std::string out;
    EXPECT_FALSE(prefs()->set("K", "v"));
    EXPECT_FALSE(prefs()->get("K", out));
    ASSERT_NE(prefs()->get_root(false), nullptr);
    EXPECT_TRUE(prefs()->set("K", "v"));
    EXPECT_TRUE(prefs()->get("K", out));
    EXPECT_EQ(out, "v");

    prefs()->clear();  // not even root remains
    EXPECT_FALSE(prefs()->set("K", "v"));
    EXPECT_EQ(prefs()->print(), "");
}

TEST_F(UserPreferencesTest, SaveCallsTheHostOnlyWhenDirtyOrForced) {
    loadStored("<root><A>1</A></root>");
    EXPECT_TRUE(prefs()->save(false));
    EXPECT_EQ(g_host.saves, 0);
    EXPECT_TRUE(prefs()->save(true));
    EXPECT_EQ(g_host.saves, 1);

    ASSERT_TRUE(prefs()->set("B", "2"));
    EXPECT_TRUE(prefs()->isDirty());
    EXPECT_TRUE(prefs()->save(false));
    EXPECT_EQ(g_host.saves, 2);
    EXPECT_FALSE(prefs()->isDirty());
    EXPECT_EQ(g_host.text, "<root>\n    <B>2</B>\n    <A>1</A>\n</root>\n");
}

TEST_F(UserPreferencesTest, FailedSaveKeepsTheStoreDirty) {
    loadStored(nullptr);
    ASSERT_TRUE(prefs()->set("A", "1"));
    g_host.failSaves = true;
    EXPECT_FALSE(prefs()->save(false));
    // The flag survives a failed save, so the next unforced save tries again.
    EXPECT_TRUE(prefs()->isDirty());
    g_host.failSaves = false;
    EXPECT_TRUE(prefs()->save(false));
    EXPECT_FALSE(prefs()->isDirty());
}

TEST_F(UserPreferencesTest, KeysThatAreNotXmlNamesAreRefused) {
    loadStored(nullptr);
    // Keys become element names, so a key may not be empty, start with a digit, '-' or '.', or
    // hold a blank or markup. Digits, '-' and '.' are accepted further in.
    const char* refused[] = {"", "1abc", "-a", ".a", "a b", "a<b", "a&b", "a/b", "a\"b", "\xC3\xA4", "a>"};
    for (const char* key : refused) {
        EXPECT_FALSE(prefs()->set(key, "v")) << key;
        EXPECT_EQ(prefs()->get_element(key, prefs()->get_root(false), true), nullptr) << key;
    }
    EXPECT_FALSE(prefs()->set(nullptr, "v"));
    const char* accepted[] = {"_a", "A.b-c_1", "VLW_ICON_NO_01", "x"};
    for (const char* key : accepted) EXPECT_TRUE(prefs()->set(key, "v")) << key;
    // Whatever was tried, the document still reads back whole.
    restart();
    std::string out;
    for (const char* key : accepted) EXPECT_TRUE(prefs()->get(key, out)) << key;
}

TEST_F(UserPreferencesTest, NestedElementsAreFoundAndAppendedInOrder) {
    loadStored(nullptr);
    tinyxml2::XMLElement* root = prefs()->get_root(false);
    EXPECT_EQ(prefs()->get_element("QUEUE", root, false), nullptr);
    tinyxml2::XMLElement* queue = prefs()->get_element("QUEUE", root, true);
    ASSERT_NE(queue, nullptr);
    EXPECT_TRUE(prefs()->isDirty());
    EXPECT_EQ(prefs()->get_element("QUEUE", root, true), queue);
    tinyxml2::XMLElement* first = prefs()->get_element("ITEM", queue, true);
    first->SetText("1");
    // Adds a second ITEM through tinyxml2 itself, as get_element would return the existing one. A
    // new node has to come from the document that owns its parent.
    queue->InsertEndChild(queue->GetDocument()->NewElement("ITEM"))->ToElement()->SetText("2");
    EXPECT_EQ(prefs()->get_element("ITEM", queue, false), first);
    // Null parent: the document level.
    EXPECT_EQ(prefs()->get_element("root", nullptr, false), root);
    restart();
    // Pointers taken before the restart belong to the cleared document, so the elements must be
    // looked up again.
    queue = prefs()->get_element("QUEUE", prefs()->get_root(false), false);
    ASSERT_NE(queue, nullptr);
    const tinyxml2::XMLElement* item = queue->FirstChildElement("ITEM");
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(item->GetText(), "1");
    ASSERT_NE(item->NextSiblingElement("ITEM"), nullptr);
    EXPECT_STREQ(item->NextSiblingElement("ITEM")->GetText(), "2");
}

// Host threads and the rendering thread use the store at once.
TEST_F(UserPreferencesTest, ConcurrentWritersLoseNothing) {
    loadStored(nullptr);
    const int kRounds = 400;
    auto writer = [](const char* prefix) {
        for (int i = 0; i < kRounds; ++i) {
            // Each thread cycles through 40 keys with its own prefix, so every key has one writer
            // and a known last value.
            const std::string key = std::string(prefix) + std::to_string(i % 40);
            prefs()->setAsInteger(key.c_str(), i);
            std::string out;
            prefs()->get(key.c_str(), out);
            if (i % 50 == 0) prefs()->save(false);
        }
    };
    std::thread a(writer, "A");
    std::thread b(writer, "B");
    a.join();
    b.join();
    restart();
    for (int k = 0; k < 40; ++k) {
        // Rounds 360 to 399 write each key for the last time: key 0 ends at 360 and key 39 at 399.
        // A lost key would read as -1.
        EXPECT_EQ(prefs()->getAsInteger(("A" + std::to_string(k)).c_str(), -1), kRounds - 40 + k);
        EXPECT_EQ(prefs()->getAsInteger(("B" + std::to_string(k)).c_str(), -1), kRounds - 40 + k);
    }
}

}  // namespace
