// Rewriting old menu definitions to the 24-argument form.
#include "engine/menu_definition.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/script_call.h"

namespace engine {
namespace {

// An old argument list: "\"m\"", the version, then a2, a3, ... up to count.
std::vector<std::string> OldArguments(std::size_t count, const std::string& version)
{
    // Checks RewriteMenuDefinition, which takes an old menu definition's argument texts, its
    // version as read by ArgumentNumber and a path prefix. It writes a bracketed 24-argument list,
    // or it returns false and leaves the output alone. The new list keeps the first argument, puts
    // 640 in place of the version and carries arguments 2 to 14 as written. Positions 15 to 17
    // come from old arguments or from defaults, five fixed values follow, and the prefix ends the
    // list as an escaped string literal.
    std::vector<std::string> args{"\"m\"", version};
    for (std::size_t i = 2; i < count; ++i) args.push_back("a" + std::to_string(i));
    return args;
}

std::string Join(const std::vector<std::string>& parts)
{
    std::string s = "[";
    // Bare commas with no blanks, so the expectation can be compared with the output byte for
    // byte.
    for (std::size_t i = 0; i < parts.size(); ++i) s += (i ? "," : "") + parts[i];
    return s + "]";
}

// Thirteen old arguments, a2 to a14, carried unchanged to new positions 2 to 14.
const std::vector<std::string> kCarried14 = {"a2", "a3",  "a4",  "a5",  "a6",  "a7", "a8",
                                             "a9", "a10", "a11", "a12", "a13", "a14"};

std::vector<std::string> Expected(const std::vector<std::string>& middle, const std::string& prefixArg)
{
    std::vector<std::string> all{"\"m\"", "640"};
    all.insert(all.end(), kCarried14.begin(), kCarried14.end());
    all.insert(all.end(), middle.begin(), middle.end());
    // The five fixed values take positions 18 to 22, and the prefix takes 23.
    for (const char* tail : {"0", "1", "2", "\"default\"", "\"hand\""}) all.emplace_back(tail);
    all.push_back(prefixArg);
    return all;
}

struct AcceptedCase {
    const char* name;
    std::size_t count;
    const char* version;
    const char* prefix;
    std::vector<std::string> middle;  // new positions 15 to 17
    const char* prefixArg;
};

class AcceptedDefinition : public ::testing::TestWithParam<AcceptedCase> {};

TEST_P(AcceptedDefinition, GivesTheTwentyFourArgumentArray)
{
    const AcceptedCase& c = GetParam();
    const auto args = OldArguments(c.count, c.version);
    std::string out = "untouched";
    // ArgumentNumber reads the version from its text, so a quoted version counts as zero.
    ASSERT_TRUE(RewriteMenuDefinition(args, ArgumentNumber(args[1]), c.prefix, out));
    const auto expected = Expected(c.middle, c.prefixArg);
    ASSERT_EQ(expected.size(), 24u);
    EXPECT_EQ(out, Join(expected));
}

// 18 arguments are accepted for every version tried here (500, 400, a quoted one read as zero, and
// -5) and fill positions 15 to 17 with a15 to a17. Version 400 also accepts 16 arguments, padded
// with an empty string and 0, and 15, padded with two empty strings and 0.
INSTANTIATE_TEST_SUITE_P(
    Layouts, AcceptedDefinition,
    ::testing::Values(
        AcceptedCase{"Version500Eighteen", 18, "500", "menu/", {"a15", "a16", "a17"}, "\"menu/\""},
        AcceptedCase{"Version400Eighteen", 18, "400", "menu/", {"a15", "a16", "a17"}, "\"menu/\""},
        AcceptedCase{"Version400Sixteen", 16, "400", "menu/", {"a15", "\"\"", "0"}, "\"menu/\""},
        AcceptedCase{"Version400Fifteen", 15, "400", "menu/", {"\"\"", "\"\"", "0"}, "\"menu/\""},
        AcceptedCase{"EmptyPrefixGivesEmptyString", 18, "500", "", {"a15", "a16", "a17"}, "\"\""},
        AcceptedCase{"UnreadableVersionCountsAsZero", 18, "\"500\"", "js/", {"a15", "a16", "a17"}, "\"js/\""},
        AcceptedCase{"NegativeVersion", 18, "-5", "", {"a15", "a16", "a17"}, "\"\""}),
    [](const auto& test) { return std::string(test.param.name); });

struct DeclinedCase {
    const char* name;
    std::size_t count;
    const char* version;
};

class DeclinedDefinition : public ::testing::TestWithParam<DeclinedCase> {};

TEST_P(DeclinedDefinition, GivesFalseAndLeavesTheOutputAlone)
{
    const DeclinedCase& c = GetParam();
    const auto args = OldArguments(c.count, c.version);
    const auto before = args;
    std::string out = "untouched";
    EXPECT_FALSE(RewriteMenuDefinition(args, ArgumentNumber(args[1]), "menu/", out));
    EXPECT_EQ(out, "untouched");
    EXPECT_EQ(args, before);
}

// Other counts are declined, and so are 15 and 16 unless the version reads as exactly 400; the
// quoted 400 reads as zero and is turned down at 15.
INSTANTIATE_TEST_SUITE_P(Layouts, DeclinedDefinition,
                         ::testing::Values(DeclinedCase{"Version400Seventeen", 17, "400"},
                                           DeclinedCase{"Version400Nineteen", 19, "400"},
                                           DeclinedCase{"Version500Sixteen", 16, "500"},
                                           DeclinedCase{"Version500Fifteen", 15, "500"},
                                           DeclinedCase{"Version500Nineteen", 19, "500"},
                                           DeclinedCase{"Version400Fourteen", 14, "400"},
                                           DeclinedCase{"Version400Two", 2, "400"},
                                           DeclinedCase{"QuotedVersion400Fifteen", 15, "\"400\""}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(RewriteMenuDefinition, CarriesArgumentsByteForByte)
{
    // Blanks behind commas, quotes, escapes and multibyte bytes all stay as written.
    std::vector<std::string> args = OldArguments(18, "500");
    // Arguments 0, 2 and 3 keep their blanks, quote kinds and escapes. Argument 17 is the old last
    // one and lands at new position 17, just before the fixed values.
    args[0] = " \"menu one\"";
    args[2] = " 'single'";
    args[3] = "\"a\\\"b\"";
    args[17] = "\"\xC4\xE3\xBA\xC3\"";
    std::string out;
    ASSERT_TRUE(RewriteMenuDefinition(args, 500, "m/", out));
    // The first 37 bytes cover the name, 640 and the next three arguments, each behind a bare
    // comma.
    EXPECT_EQ(out.substr(0, 37), "[ \"menu one\",640, 'single',\"a\\\"b\",a4,");
    EXPECT_NE(out.find(",\"\xC4\xE3\xBA\xC3\",0,1,2,\"default\",\"hand\",\"m/\"]"), std::string::npos);
    EXPECT_EQ(out.find("500"), std::string::npos);  // the old version is gone
}

// The prefix is the src value as written: whatever it holds, the literal
// ends at its own closing quote (the prefix once went in unescaped, and a
// quote or a trailing backslash ended it early).
TEST(RewriteMenuDefinition, PrefixIsEscapedForItsLiteral)
{
    std::string out;
    // A quote in the prefix becomes backslash-quote and a backslash is doubled, so the literal
    // closes at its own last quote.
    ASSERT_TRUE(RewriteMenuDefinition(OldArguments(18, "500"), 500, "a \"b\"\\", out));
    EXPECT_TRUE(out.ends_with(",\"hand\",\"a \\\"b\\\"\\\\\"]")) << out;
    // Carriage return and line feed are written as the escapes \r and \n.
    ASSERT_TRUE(RewriteMenuDefinition(OldArguments(18, "500"), 500, "js\r\n", out));
    EXPECT_TRUE(out.ends_with(",\"hand\",\"js\\r\\n\"]")) << out;
    // Shift-JIS "表/": its trail byte is no backslash.
    ASSERT_TRUE(RewriteMenuDefinition(OldArguments(18, "500"), 500, "\x95\x5C/", out, 932));
    EXPECT_TRUE(out.ends_with(",\"hand\",\"\x95\x5C/\"]")) << out;
}

}  // namespace
}  // namespace engine
