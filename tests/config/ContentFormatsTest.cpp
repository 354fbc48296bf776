// The content builder's writers for these formats, read back by their dumpers
// (which go through the library's readers), and the dumpers' refusals.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/content/ContentFormat.h"
#include "tools/content/ContentJson.h"
#include "tools/content/formats/message_table.h"
#include "tools/content/formats/option_preset.h"
#include "tools/content/formats/preferences.h"
#include "tools/content/formats/settings_file.h"
#include "tests/support/TempDir.h"

namespace {

using namespace vesk::content;
using vesk::test::TempDir;

// The dump of bytes as the named format: true with the JSON, or false with the reason.
bool dump(const char* format, const std::string& name, const std::vector<unsigned char>& bytes,
          std::string& result) {
    const ContentFormat* f = findFormat(format);
    if (f == nullptr || f->dump == nullptr) {
        result = "no such format";
        return false;
    }
    DumpInput in;
    in.path = name;
    in.name = name;
    in.bytes = bytes;
    JsonWriter out;
    std::string reason;
    const bool ok = f->dump(in, out, reason);
    result = ok ? out.str() : reason;
    return ok;
}

std::vector<unsigned char> bytesOf(const std::string& s) {
    return std::vector<unsigned char>(s.begin(), s.end());
}

TEST(ContentFormatsTest, MessageTableDumpsEveryTextAndRefusesACutFile) {
    std::vector<unsigned char> file;
    ASSERT_TRUE(buildMessageTable({"hello", "", "音"}, file));
    std::string json;
    ASSERT_TRUE(dump("messages", "sysmes.dat", file, json)) << json;
    EXPECT_EQ(json, "{\"count\":3,\"messages\":[\"hello\",\"\",\"音\"]}");
    file.pop_back();
    EXPECT_FALSE(dump("messages", "sysmes.dat", file, json));
    EXPECT_NE(json.find("corrupt"), std::string::npos) << json;
    EXPECT_FALSE(dump("messages", "sysmes.dat", {0x00}, json));
    EXPECT_NE(json.find("corrupt"), std::string::npos) << json;
    EXPECT_FALSE(buildMessageTable({std::string(70000, 'x')}, file));
}

TEST(ContentFormatsTest, OptionPresetDumpsRecordsAndRefusesACutFile) {
    std::vector<OptionPresetRecord> records(2);
    records[0].model = "a";
    records[0].values.gameOffset = -3;
    records[1].model = "b";
    records[1].values.audioSource = 5;
    std::vector<unsigned char> file;
    ASSERT_TRUE(buildOptionPreset(records, file));
    std::string json;
    ASSERT_TRUE(dump("option-preset", "option_default.dat", file, json)) << json;
    EXPECT_NE(json.find("\"model\":\"a\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"model\":\"b\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"defaultsWithoutModel\":{\"effectLevel\":3,\"gameOffset\":-3"), std::string::npos)
        << json;
    const std::vector<unsigned char> whole = file;
    file.resize(file.size() - 30);  // into the second record, which a device without a model still reads
    EXPECT_FALSE(dump("option-preset", "option_default.dat", file, json));
    EXPECT_NE(json.find("corrupt"), std::string::npos) << json;

    // A cut in the third record: a device without a model never reads it, but
    // one whose model is in no record reads every record and refuses the file.
    records.resize(3);
    records[2].model = "c";
    ASSERT_TRUE(buildOptionPreset(records, file));
    file.resize(file.size() - 5);
    EXPECT_FALSE(dump("option-preset", "option_default.dat", file, json));
    EXPECT_NE(json.find("record 3 of 3"), std::string::npos) << json;
    ASSERT_TRUE(dump("option-preset", "option_default.dat", whole, json)) << json;
    EXPECT_FALSE(dump("option-preset", "option_default.dat", {}, json));
    records[0].values.effectLevel = 256;  // a one-byte field would read back as 0
    EXPECT_FALSE(buildOptionPreset(records, file));
}

TEST(ContentFormatsTest, SettingsWriterOutputDumpsBack) {
    TempDir dir;
    const std::string path = dir.path() + "/setting.cfg";
    std::vector<SettingsSection> sections(2);
    sections[0].name = "server";
    sections[0].entries = {{"serverUrl", "http://127.0.0.1:1/x"}, {"title", "a b"}};
    sections[1].name = "application";
    sections[1].entries = {{"versionFile", "ver.cfg"}};
    ASSERT_TRUE(writeSettingsFile(path, sections));
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string json;
    ASSERT_TRUE(dump("settings", "setting.cfg", bytesOf(text.str()), json)) << json;
    EXPECT_EQ(json,
              "{\"sections\":[{\"name\":\"server\",\"entries\":[{\"key\":\"serverUrl\",\"value\":\"http://"
              "127.0.0.1:1/x\"},"
              "{\"key\":\"title\",\"value\":\"a "
              "b\"}]},{\"name\":\"application\",\"entries\":[{\"key\":\"versionFile\","
              "\"value\":\"ver.cfg\"}]}]}");
    ASSERT_TRUE(dump("settings", "setting.cfg", {}, json)) << json;  // no sections at all
    EXPECT_EQ(json, "{\"sections\":[]}");
    sections[0].entries.push_back({"bad", "x\n[evil]"});
    EXPECT_FALSE(writeSettingsFile(path, sections));
}

TEST(ContentFormatsTest, PreferenceDocumentDumpsBackAndDamageIsReported) {
    std::string doc;
    ASSERT_TRUE(buildPreferenceDocument({{"A", "1"}, {"B", "x<y"}}, doc));
    EXPECT_EQ(doc, "<root>\n    <B>x&lt;y</B>\n    <A>1</A>\n</root>\n");
    std::string json;
    ASSERT_TRUE(dump("preferences", "prefs.xml", bytesOf(doc), json)) << json;
    EXPECT_EQ(json, "{\"keys\":[{\"B\":\"x<y\"},{\"A\":\"1\"}]}");
    EXPECT_FALSE(buildPreferenceDocument({{"bad key", "1"}}, doc));
    EXPECT_FALSE(dump("preferences", "prefs.xml", bytesOf("<root><A>1</root>"), json));
    EXPECT_NE(json.find("not a preference document"), std::string::npos) << json;
    EXPECT_FALSE(dump("preferences", "prefs.xml", bytesOf("<other/>"), json));
}

// A byte that is not part of a UTF-8 character must not decode to the
// character of that code: "caf\xE9" and "café" have to dump differently.
TEST(ContentFormatsTest, JsonStringsShowBytesThatAreNotUtf8AsEscapes) {
    const struct {
        std::string bytes;
        const char* json;
    } cases[] = {
        {"caf\xC3\xA9", "\"caf\xC3\xA9\""}, {"caf\xE9", "\"caf\\\\xE9\""},
        {"\xE2\x82", "\"\\\\xE2\\\\x82\""},  // a three-byte character cut short
        {"\xC0\xAF", "\"\\\\xC0\\\\xAF\""},  // an overlong "/"
        {"a\\b\x01", "\"a\\\\b\\u0001\""},   // a backslash and a control byte are text
    };
    for (const auto& c : cases) {
        JsonWriter out;
        out.value(c.bytes);
        EXPECT_EQ(out.str(), c.json) << c.bytes;
    }
}

}  // namespace
