#include "app/VeskMessageFormat.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(MessageFormat, FillsOnlyTheConversionsThatMatchTheArguments) {
    struct Row {
        const char* format;
        std::string expected;
    };
    const Row rows[] = {
        {"%s got %d%%", "Mia got 42%"},
        {"%d then %s", "%d then Mia"},  // a mismatch is left as it stands and uses up nothing
        {"%s %s %s", "Mia %s %s"},      // the number is no text; the last has no argument
        {"%n%x%5d%-s%", "%n%x%5d%-s%"},
        {"plain", "plain"},
    };
    for (const Row& r : rows) EXPECT_EQ(vesk_formatMessage(r.format, {"Mia", 42}), r.expected) << r.format;
    EXPECT_EQ(vesk_formatMessage("%s %d", {"a", 1}), "a 1");
    EXPECT_EQ(vesk_formatMessage(nullptr, {1}), "");
    EXPECT_EQ(vesk_formatMessage("%s", {static_cast<const char*>(nullptr)}), "");
}

TEST(MessageFormat, CutsToTheBufferWithoutSplittingACharacter) {
    char out[8];
    vesk_formatMessage(out, sizeof out, "%s!", {"abcdefghij"});
    EXPECT_STREQ(out, "abcdefg");
    // "ab" then three 2-byte characters: 7 bytes fit, the third character does not.
    vesk_formatMessage(out, sizeof out, "ab\xC3\xA9\xC3\xA9\xC3\xA9", {});
    EXPECT_STREQ(out, "ab\xC3\xA9\xC3\xA9");
    char one[1] = {'x'};
    vesk_copyText(one, sizeof one, "abc");
    EXPECT_EQ(one[0], '\0');
}

}  // namespace
