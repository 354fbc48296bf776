/*
 * Compares the deployment values built into the library with the settings file, and then searches
 * the library's bytes to make sure that none of them appears there in readable form. The settings
 * file is read by a small parser of its own and looked up by "section.key".
 */
#include "engine/host/VeskDeployment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

namespace {

using vesk::deployment::Value;

// A tiny independent reader of the settings file, so the test does not trust the
// build's own parser.
std::map<std::string, std::string> readIni(const char* path) {
    std::map<std::string, std::string> out;
    std::ifstream in(path);
    std::string line, section;
    // A string of blanks only comes out empty: the first erase removes everything, and in the
    // second npos + 1 wraps to 0, which is a valid position.
    auto trim = [](std::string s) {
        s.erase(0, s.find_first_not_of(" \t\r"));
        s.erase(s.find_last_not_of(" \t\r") + 1);
        return s;
    };
    while (std::getline(in, line)) {
        line = trim(line);
        // Skipping empty lines here also makes the front() and back() calls below valid.
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
        } else if (auto eq = line.find('='); eq != std::string::npos) {
            // The split is at the first '=', so a value may itself contain that character. A key
            // given twice keeps its last value.
            out[section + "." + trim(line.substr(0, eq))] = trim(line.substr(eq + 1));
        }
    }
    return out;
}

TEST(Deployment, ValuesComeFromTheSettingsFileWithTheirForm) {
    auto ini = readIni(VESK_DEPLOYMENT_FILE);
    struct Case {
        Value v;
        const char* key;
        size_t length;
        bool lettersAndDigits;
    } cases[] = {
        {Value::ArchivePassword, "archive.password", 16, true},
        {Value::AesKey, "cipher.key", 32, true},
        {Value::AesIv, "cipher.iv", 16, true},
        {Value::QueryTag, "cipher.query_tag", 17, false},
        {Value::PurchaseTag, "cipher.purchase_tag", 17, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        std::string got = vesk::deployment::valueOf(c.v);
        // For a key absent from the file, operator[] yields an empty string; the length check
        // below would then fail even if both sides agreed.
        EXPECT_EQ(got, ini[c.key]);
        EXPECT_EQ(got.size(), c.length);
        if (c.lettersAndDigits) {
            // The parameter is unsigned char because isalnum is undefined for negative values,
            // which a plain char may hold.
            EXPECT_TRUE(
                std::all_of(got.begin(), got.end(), [](unsigned char ch) { return std::isalnum(ch); }));
        } else {
            EXPECT_TRUE(
                std::all_of(got.begin(), got.end(), [](unsigned char ch) { return std::isgraph(ch); }));
        }
    }
    // The named accessors must return the same values as the lookup through the enum.
    EXPECT_EQ(vesk::deployment::archivePassword(), ini["archive.password"]);
    EXPECT_EQ(vesk::deployment::aesKey(), ini["cipher.key"]);
    EXPECT_EQ(vesk::deployment::aesIv(), ini["cipher.iv"]);
    EXPECT_EQ(vesk::deployment::queryTag(), ini["cipher.query_tag"]);
    EXPECT_EQ(vesk::deployment::purchaseTag(), ini["cipher.purchase_tag"]);
}

TEST(Deployment, NoValueAppearsInTheLibraryAsPlainText) {
    std::ifstream lib(VESK_LIBRARY_FILE, std::ios::binary);
    ASSERT_TRUE(lib.good());
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    std::string bytes((std::istreambuf_iterator<char>(lib)), std::istreambuf_iterator<char>());
    // In an empty file no value could be found, and the search below would pass without having
    // checked anything.
    ASSERT_FALSE(bytes.empty());
    for (Value v :
         {Value::ArchivePassword, Value::AesKey, Value::AesIv, Value::QueryTag, Value::PurchaseTag}) {
        EXPECT_EQ(bytes.find(vesk::deployment::valueOf(v)), std::string::npos);
    }
}

}  // namespace
