/*
 * Pins down how zuIniFileParser reads, looks up, writes and copies sectioned key and value text.
 * Text goes in through LoadFromMemory or LoadFile and comes out through lookups by section name
 * and key; a parameterised table holds one case per grammar rule, and separate tests cover the
 * size limits. The writing tests send WriteFile output back through the parser, since the writer
 * must refuse what the reader would take differently. Tests that touch the disk work in a TempDir
 * of their own.
 */
#include "engine/host/zuIniFileParser.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "tests/support/HostPathSlots.h"

using vesk::test::TempDir;

namespace {

// Passes the length along with the pointer, so a NUL inside the text reaches the parser instead of
// ending the input. The check is an EXPECT because the fatal ASSERT macros only compile in
// functions that return void.
std::unique_ptr<zuIniFileParser> parse(const std::string& text) {
    std::unique_ptr<zuIniFileParser> p(new zuIniFileParser);
    EXPECT_TRUE(p->LoadFromMemory(text.data(), static_cast<int>(text.size())));
    return p;
}

// Binary mode keeps the bytes as stored, which the exact comparisons of written files rely on. A
// file that cannot be opened gives an empty string, the same as an empty file.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// One row per grammar rule: the file, the lookup, and the stored value (null:
// not stored).
struct GrammarCase {
    // Becomes the suffix of the test name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    std::string file;
    const char* section;
    const char* key;
    const char* expected;
};

class IniGrammarTest : public ::testing::TestWithParam<GrammarCase> {};

TEST_P(IniGrammarTest, StoresWhatTheGrammarSays) {
    const GrammarCase& c = GetParam();
    auto p = parse(c.file);
    const char* value = p->GetValuePtr(c.section, c.key);
    if (c.expected == nullptr) {
        EXPECT_EQ(value, nullptr) << value;
    } else {
        ASSERT_NE(value, nullptr);
        EXPECT_STREQ(value, c.expected);
    }
}

// Rows that share a text check both sides of a rule: "key =" stores nothing, yet "other = 1" after
// it is still read. A '#' starts a comment even between quotes, so a quoted a#b gives a. The NUL
// rows need the explicit length 19, since a plain literal would end at the NUL; it also leaves out
// the last line feed, so "m = 2" is an unterminated line.
INSTANTIATE_TEST_SUITE_P(
    Lines, IniGrammarTest,
    ::testing::Values(
        GrammarCase{"BlanksDropped", "[server]\nserverUrl = ab cd\n", "server", "serverUrl", "abcd"},
        GrammarCase{"ColonSeparator", "[s]\nkey: a b c\n", "s", "key", "abc"},
        GrammarCase{"QuotesKeepBlanks", "[s]\nkey = \"a b\"\n", "s", "key", "a b"},
        GrammarCase{"HashComment", "[s]\nkey = a # note\n", "s", "key", "a"},
        GrammarCase{"SemicolonComment", "[s]\nkey = a;b\n", "s", "key", "a"},
        GrammarCase{"CommentInsideQuotes", "[s]\nkey = \"a#b\"\n", "s", "key", "a"},
        GrammarCase{"TrailingBlanks", "[s]\nkey = a   \n", "s", "key", "a"},
        GrammarCase{"NoFinalLineFeed", "[s]\nkey = a", "s", "key", "a"},
        GrammarCase{"LeadingBlanksAndTabs", " \t[s]\n\t key = v\n", "s", "key", "v"},
        GrammarCase{"InnerBlanksOfKeyDropped", "[s]\nmy key = v\n", "s", "mykey", "v"},
        GrammarCase{"SeparatorsInValue", "[s]\nurl = http://h:80/a=b\n", "s", "url", "http://h:80/a=b"},
        GrammarCase{"CarriageReturnKept", "[s]\r\nkey = v\r\n", "s", "key", "v\r"},
        GrammarCase{"EmptyValueDropped", "[s]\nkey =\nother = 1\n", "s", "key", nullptr},
        GrammarCase{"LineAfterEmptyValue", "[s]\nkey =\nother = 1\n", "s", "other", "1"},
        GrammarCase{"EmptyQuotesDropped", "[s]\nkey = \"\"\n", "s", "key", nullptr},
        GrammarCase{"KeyWithoutSeparator", "[s]\nkey\n", "s", "key", nullptr},
        GrammarCase{"EntryBeforeAnySection", "key = v\n[s]\n", "s", "key", nullptr},
        GrammarCase{"SectionNameWithBlanks", "[a b]\nk = v\n", "a b", "k", "v"},
        GrammarCase{"EntryAfterHeaderOnSameLine", "[s] k = v\n", "s", "k", "v"},
        GrammarCase{"LongSectionNameCut", "[" + std::string(40, 'n') + "]\nk = v\n",
                    "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn", "k", "v"},
        GrammarCase{"NulEndsTheLine", std::string("[s]\nk = ab\0cd\nm = 2\n", 19), "s", "k", "ab"},
        GrammarCase{"LineAfterNul", std::string("[s]\nk = ab\0cd\nm = 2\n", 19), "s", "m", "2"},
        GrammarCase{"QuoteStateResetsPerLine", "[s]\na = \"x\nb = y z\n", "s", "b", "yz"}),
    [](const ::testing::TestParamInfo<GrammarCase>& info) { return std::string(info.param.name); });

TEST(IniFileParserTest, OverlongLinesAreReadInPieces) {
    // A 1,504-character line: the first 1,023 characters are one line, the rest another.
    const std::string tail(477, 't');
    // The four characters of "k = " and 1,019 of v fill the first piece exactly, so the next piece
    // begins at "x = " and is read as an entry of its own.
    const std::string file = "[s]\nk = " + std::string(1019, 'v') + "x = " + tail + "\n";
    auto p = parse(file);
    ASSERT_NE(p->GetValuePtr("s", "k"), nullptr);
    EXPECT_EQ(std::string(p->GetValuePtr("s", "k")).size(), 1023u - 4u);
    // The piece after the cut starts in the line-start state.
    EXPECT_STREQ(p->GetValuePtr("s", "x"), tail.c_str());
}

TEST(IniFileParserTest, CapsOnSectionsEntriesAndKeys) {
    std::string file;
    // Headers s0 to s64 make 65 sections, one more than the 64 kept. The entries e0 to e64 stand
    // under s64 and are dropped with it, not added to s63.
    for (int s = 0; s < 65; ++s) file += "[s" + std::to_string(s) + "]\nk = " + std::to_string(s) + "\n";
    for (int e = 0; e < 65; ++e) file += "e" + std::to_string(e) + " = " + std::to_string(e) + "\n";
    file += "[late]\nk = 1\n";
    auto p = parse(file);
    EXPECT_EQ(p->GetSectionCount(), 64);
    EXPECT_STREQ(p->GetValuePtr("s63", "k"), "63");
    EXPECT_EQ(p->GetValuePtr("s64", "k"), nullptr);
    // Entries under the ignored 65th header go nowhere.
    EXPECT_EQ(p->GetValuePtr("s63", "e0"), nullptr);
    EXPECT_EQ(p->GetValuePtr("late", "k"), nullptr);

    std::string entries = "[s]\n";
    for (int e = 0; e < 65; ++e) entries += "e" + std::to_string(e) + " = x\n";
    auto q = parse(entries);
    EXPECT_NE(q->GetValuePtr("s", "e63"), nullptr);
    EXPECT_EQ(q->GetValuePtr("s", "e64"), nullptr);

    const std::string longKey(300, 'k');
    auto r = parse("[s]\n" + longKey + " = v\n");
    EXPECT_STREQ(r->GetValuePtr("s", longKey.substr(0, 255).c_str()), "v");
}

TEST(IniFileParserTest, LookupSearchesEverySectionOfTheNameInOrder) {
    // The lookup for c moves on to the second section named s, while b stops at the first match
    // and gives first, not 2. The upper-case lookups below show that both names are compared with
    // case.
    auto p = parse("[s]\na = 1\nb = first\n[t]\nb = other\n[s]\nb = 2\nc = 3\n");
    EXPECT_STREQ(p->GetValuePtr("s", "a"), "1");
    EXPECT_STREQ(p->GetValuePtr("s", "b"), "first");
    EXPECT_STREQ(p->GetValuePtr("s", "c"), "3");
    EXPECT_EQ(p->GetValuePtr("S", "a"), nullptr);
    EXPECT_EQ(p->GetValuePtr("s", "A"), nullptr);
    const IniFileElement* e = p->GetElement("t", "b");
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->GetKey(), "b");
}

TEST(IniFileParserTest, GetValueCopiesOnlyWhenItFits) {
    auto p = parse("[s]\nthree = abc\ntwo = ab\n");
    char buffer[8] = "zzzzzzz";
    // With size 4 the two characters of ab fit and the three of abc do not, so a caller must not
    // size the buffer as length plus one. A refused call leaves the buffer as it was.
    EXPECT_FALSE(p->GetValue("s", "three", buffer, 4));
    EXPECT_STREQ(buffer, "zzzzzzz");
    EXPECT_TRUE(p->GetValue("s", "two", buffer, 4));
    EXPECT_STREQ(buffer, "ab");
    EXPECT_FALSE(p->GetValue("s", "two", buffer, 1));
    EXPECT_FALSE(p->GetValue("s", "two", buffer, 0));
    EXPECT_FALSE(p->GetValue("s", "two", buffer, -5));
    EXPECT_FALSE(p->GetValue("s", "missing", buffer, 8));
}

TEST(IniFileParserTest, WriteFileWritesTheExactFormAndReadsBack) {
    TempDir dir;
    const std::string path = dir.path() + "/out.cfg";
    auto p = parse("[s]\nk = v\n");
    ASSERT_TRUE(p->WriteFile(path.c_str()));
    EXPECT_EQ(readFile(path), "\n[s]\nk = v\n");

    zuIniFileParser q;
    ASSERT_NE(q.AddSection("server"), nullptr);
    ASSERT_TRUE(q.AddValue("server", "serverUrl", "http://127.0.0.1:8080/a?b=c:d"));
    // The reader drops blanks outside quotes, so the writer puts quotes around a value that has
    // them. The address above has none and goes out bare; its ':' and '=' do no harm because only
    // the first separator of a line counts.
    ASSERT_TRUE(q.AddValue("server", "title", " two  words "));
    ASSERT_TRUE(q.AddValue("other", "k", "x"));
    ASSERT_TRUE(q.WriteFile(path.c_str()));
    const std::string text = readFile(path);
    EXPECT_EQ(text,
              "\n[server]\nserverUrl = http://127.0.0.1:8080/a?b=c:d\ntitle = \" two  words \"\n\n[other]\nk "
              "= x\n");
    auto back = parse(text);
    EXPECT_STREQ(back->GetValuePtr("server", "serverUrl"), "http://127.0.0.1:8080/a?b=c:d");
    EXPECT_STREQ(back->GetValuePtr("server", "title"), " two  words ");
    EXPECT_STREQ(back->GetValuePtr("other", "k"), "x");
}

TEST(IniFileParserTest, WriteRefusesTextThatWouldInjectLinesOrComments) {
    TempDir dir;
    const std::string path = dir.path() + "/version.cfg";
    writeText(path, "\n[old]\nk = v\n");
    struct Bad {
        const char* section;
        const char* key;
        const char* value;
    };
    // "k = " and the value make 1,030 characters: the reader's cut at 1,023
    // would leave "admin=1" as an entry of its own.
    const std::string injectedByCut = std::string(1019, 'a') + "admin=1";
    // These rows would not read back as given: a line feed starts a new line, '#' and ';' cut the
    // value, a '=' in the key moves the split, and a blank in the key is lost.
    const Bad bad[] = {
        {"s", "k", injectedByCut.c_str()},
        {"s", "k", "a\n[evil]\nx = 1"},
        {"s", "k", "http://h/#frag"},
        {"s", "k", "a;b"},
        {"s", "k", "say \"hi\""},
        {"s", "a=b", "v"},
        {"s", "a b", "v"},
        {"s", "[k", "v"},
        {"s]", "k", "v"},
        {"s\n", "k", "v"},
    };
    for (const Bad& b : bad) {
        zuIniFileParser p;
        // AddValue takes all of these texts and makes the section itself. The check comes in
        // WriteFile, which must leave the existing file unchanged.
        ASSERT_TRUE(p.AddValue(b.section, b.key, b.value));
        EXPECT_FALSE(p.WriteFile(path.c_str())) << b.section << "/" << b.key << "/" << b.value;
        EXPECT_EQ(readFile(path), "\n[old]\nk = v\n");
    }
    // WriteFile builds its output under the name with .tmp added, and a refusal must not leave
    // that file behind.
    EXPECT_NE(access((path + ".tmp").c_str(), F_OK), 0);
}

// The longest line the reader takes whole is 1,023 characters, "k = " included.
TEST(IniFileParserTest, WriteKeepsEveryLineTheReaderTakesWhole) {
    TempDir dir;
    const std::string path = dir.path() + "/long.cfg";
    const struct {
        size_t valueLength;
        bool quoted;
        bool written;
    } cases[] = {
        {1019, false, true},
        {1020, false, false},
        {1017, true, true},  // the two quotes count
        {1018, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.valueLength) + (c.quoted ? " quoted" : ""));
        std::string value(c.valueLength, 'v');
        // One blank is enough to make the writer add quotes, so 1,017 characters, 2 quotes and the
        // 4 of "k = " reach 1,023 exactly, and 1,018 is one too many.
        if (c.quoted) value[1] = ' ';
        zuIniFileParser p;
        ASSERT_TRUE(p.AddValue("s", "k", value.c_str()));
        ASSERT_EQ(p.WriteFile(path.c_str()), c.written);
        // After a refused write the path does not hold this row's value, so there is nothing to
        // compare.
        if (!c.written) continue;
        auto back = parse(readFile(path));
        EXPECT_STREQ(back->GetValuePtr("s", "k"), value.c_str());
        EXPECT_EQ(back->GetSection(0)->count, 1);
    }
}

TEST(IniFileParserTest, FailedWriteLeavesTheOldFileWhole) {
    TempDir dir;
    const std::string path = dir.path() + "/x.cfg";
    writeText(path, "old");
    // The temporary file cannot be made (a directory stands in its place).
    ASSERT_EQ(mkdir((path + ".tmp").c_str(), 0700), 0);
    auto p = parse("[s]\nk = v\n");
    EXPECT_FALSE(p->WriteFile(path.c_str()));
    EXPECT_EQ(readFile(path), "old");
    EXPECT_FALSE(p->WriteFile((dir.path() + "/missing/x.cfg").c_str()));
}

TEST(IniFileParserTest, LoadFileReadsTheResourceDirectoryAndKeepsOldContentWhenMissing) {
    TempDir dir;
    writeText(dir.path() + "/setting.cfg", "[server]\nserverUrl = http://a\n");
    // LoadFile looks the name up under the resource slot, so the slot must point at the temporary
    // directory before the first load.
    dir.pointSlot(vesk::test::kResourceSlot, dir.path());
    zuIniFileParser p;
    ASSERT_TRUE(p.LoadFile("setting.cfg"));
    EXPECT_STREQ(p.GetValuePtr("server", "serverUrl"), "http://a");
    EXPECT_FALSE(p.LoadFile("missing.cfg"));
    EXPECT_STREQ(p.GetValuePtr("server", "serverUrl"), "http://a");
    // A reload replaces everything.
    writeText(dir.path() + "/setting.cfg", "[application]\nversionFile = v.cfg\n");
    ASSERT_TRUE(p.LoadFile("setting.cfg"));
    EXPECT_EQ(p.GetValuePtr("server", "serverUrl"), nullptr);
    EXPECT_STREQ(p.GetValuePtr("application", "versionFile"), "v.cfg");
    EXPECT_FALSE(p.LoadFile("../setting.cfg"));
}

TEST(IniFileParserTest, CopySectionIsDeep) {
    auto p = parse("[s]\nk = v\n");
    IniFileSection copy;
    zuIniFileParser::CopySection(copy, *p->GetSection(0));
    // Loads new text into the source before the checks. A copy that only shared the parser's
    // strings would now point at content the parser has given up.
    p->LoadFromMemory("", 0);
    EXPECT_STREQ(copy.name, "s");
    ASSERT_EQ(copy.count, 1);
    EXPECT_STREQ(copy.elements[0].GetKey(), "k");
    EXPECT_STREQ(copy.elements[0].GetValue(), "v");
}

}  // namespace
