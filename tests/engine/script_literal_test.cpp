// Text written into a script's string literal: nothing ends the literal early.
#include "engine/script_literal.h"

#include <gtest/gtest.h>

#include <string>

namespace engine {
namespace {

// quoted escapes the input for a new literal. completed reads the input as an already open
// literal: it keeps the escapes, ends at the first unescaped quote and closes the literal.
struct LiteralCase {
    const char* name;
    std::string input;
    int codePage;
    std::string quoted;     // QuoteScriptLiteral(input, '"')
    std::string completed;  // CompleteScriptLiteral("\"" + input)
};

class ScriptLiteral : public ::testing::TestWithParam<LiteralCase> {};

TEST_P(ScriptLiteral, CannotEndEarly)
{
    const LiteralCase& c = GetParam();
    EXPECT_EQ(QuoteScriptLiteral(c.input, '"', c.codePage), c.quoted);
    EXPECT_EQ(CompleteScriptLiteral("\"" + c.input, c.codePage), c.completed);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ScriptLiteral,
    ::testing::Values(
        LiteralCase{"Plain", "menu/", 0, "\"menu/\"", "\"menu/\""},
        LiteralCase{"Empty", "", 0, "\"\"", "\"\""},
        LiteralCase{"Quote", "a\"b", 0, "\"a\\\"b\"", "\"a\""},  // a read literal ends at its quote
        LiteralCase{"OtherQuote", "it's", 0, "\"it's\"", "\"it's\""},
        LiteralCase{"Backslash", "menu\\sub\\", 0, "\"menu\\\\sub\\\\\"", "\"menu\\sub\\\\\""},
        LiteralCase{"EscapesKeptWhenCompleted", "a\\\"b\\n", 0, "\"a\\\\\\\"b\\\\n\"", "\"a\\\"b\\n\""},
        LiteralCase{"LineBreaks", "a\r\nb\nc", 0, "\"a\\r\\nb\\nc\"", "\"a\\r\\nb\\nc\""},
        LiteralCase{"LineContinuationKept", "a\\\r\nb", 0, "\"a\\\\\\r\\nb\"", "\"a\\\r\nb\""},
        LiteralCase{"ScriptEnd", "</SCRIPT>x</b>", 0, "\"<\\/SCRIPT>x</b>\"", "\"<\\/SCRIPT>x</b>\""},
        // Shift-JIS "表" (0x95 0x5C), a GBK lead byte and 0x22: trail bytes are no escape and no quote.
        LiteralCase{"ShiftJisTrailBackslash", "\x95\x5C/", 932, "\"\x95\x5C/\"", "\"\x95\x5C/\""},
        LiteralCase{"GbkTrailQuote", "\x94\x22/", 936, "\"\x94\x22/\"", "\"\x94\x22/\""},
        LiteralCase{"SingleByteHighBytes", "\x95\x5C", 1252, "\"\x95\\\\\"", "\"\x95\\\\\""},
        LiteralCase{"Utf8LineSeparator",
                    "a\xE2\x80\xA8"
                    "b\xE2\x80\xA9",
                    65001, "\"a\\u2028b\\u2029\"", "\"a\\u2028b\\u2029\""}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(ScriptLiteralQuotes, SingleQuotedKeepsItsQuote)
{
    // With a single quote only ' is escaped and double quotes stay. Completing closes the literal
    // with the quote it opened with.
    EXPECT_EQ(QuoteScriptLiteral("it's \"x\"", '\'', 0), "'it\\'s \"x\"'");
    EXPECT_EQ(CompleteScriptLiteral("'my frame'", 0), "'my frame'");
    EXPECT_EQ(CompleteScriptLiteral("'unclosed", 0), "'unclosed'");
}

}  // namespace
}  // namespace engine
