// Reading the cross-frame settings of an old page into one "vqm_cf" call.
#include "engine/cross_frame.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace engine {
namespace {

// Checks two readers of an old page's cross-frame settings. ReadScriptProperty is given a block, a
// key and a start position. It must return the raw text of the value behind the key's equals sign
// and move the position just behind that value; the cases cover blanks, line breaks, quotes,
// escapes and multibyte trail bytes. BuildCrossFrameCall is given a page's text and the position
// where its with statement starts. It either writes one vqm_cf call from the block's settings or
// declines and leaves its output alone.
struct PropertyCase {
    const char* name;
    const char* block;
    const char* key;
    std::size_t from;
    const char* value;
    std::size_t positionAfter;
};

class ReadProperty : public ::testing::TestWithParam<PropertyCase> {};

TEST_P(ReadProperty, GivesRawValueAndMovesBehindIt)
{
    const PropertyCase& c = GetParam();
    std::size_t position = c.from;
    // The value comes back exactly as written, with its quotes and any backslashes; blanks and
    // line breaks in front of it are skipped and do not count.
    EXPECT_EQ(ReadScriptProperty(c.block, c.key, position), c.value);
    // The position ends on the byte behind the value, which is never consumed: in the first case
    // the quoted "main" spans 6 to 11, so the position is 12, the semicolon. If the key or an
    // equals sign is missing, the position stays where it was. A bare equals sign at the block's
    // end still moves it to the end, which is 6 for "{mcfd=".
    EXPECT_EQ(position, c.positionAfter);
}

// In KeyInsideAQuotedValueIsPassed the search starts at 16, the semicolon behind mcff's value, so
// the mcfn at 9 inside the quotes lies before it and only the one at 17 is found, leaving the
// position at 23. EqualsSearchedAnywhereBehindKey shows that the equals sign is looked for past
// the semicolon at 7, so y's value 5 is returned.
INSTANTIATE_TEST_SUITE_P(
    Values, ReadProperty,
    ::testing::Values(
        PropertyCase{"QuotedValueEndsAtSemicolon", "{mcff=\"main\";mcfn=1;", "mcff", 0, "\"main\"", 12},
        PropertyCase{"BlanksAroundEquals", "{ mcfx = 12 ;", "mcfx", 0, "12", 11},
        PropertyCase{"LineBreaksBehindEquals", "{mcfy=\r\n\t7\n", "mcfy", 0, "7", 10},
        PropertyCase{"QuotedValueIsWhole", "{mcff=\"my frame\";", "mcff", 0, "\"my frame\"", 16},
        PropertyCase{"SingleQuotedValueIsWhole", "{mcff='a;b c';", "mcff", 0, "'a;b c'", 13},
        PropertyCase{"EscapedQuoteStaysInside", "{mcff=\"a\\\" b\";", "mcff", 0, "\"a\\\" b\"", 13},
        PropertyCase{"OtherQuoteStaysInside", "{mcff=\"it's\";", "mcff", 0, "\"it's\"", 12},
        PropertyCase{"KeyInsideAQuotedValueIsPassed", "{mcff=\"x mcfn=9\";mcfn=1;", "mcfn", 16, "1", 23},
        PropertyCase{"UnclosedQuoteEndsAtLineBreak", "{mcff=\"ab\r\nmcfn=1;", "mcff", 0, "\"ab", 9},
        PropertyCase{"UnclosedQuoteRunsToBlockEnd", "{mcff='ab c", "mcff", 0, "'ab c", 11},
        PropertyCase{"ValueRunsToBlockEnd", "{mcfd=300", "mcfd", 0, "300", 9},
        PropertyCase{"EqualsAtBlockEndGivesEmpty", "{mcfd=", "mcfd", 0, "", 6},
        PropertyCase{"MissingKeyKeepsPosition", "{mcfx=1;", "mcfy", 3, "", 3},
        PropertyCase{"KeyBeforePositionIsNotFound", "{mcfn=1;mcff=2;", "mcfn", 9, "", 9},
        PropertyCase{"NoEqualsKeepsPosition", "{mcff;", "mcff", 0, "", 0},
        PropertyCase{"EqualsSearchedAnywhereBehindKey", "{mcff x; y=5;", "mcff", 0, "5", 12},
        PropertyCase{"KeysAreCaseSensitive", "{MCFF=1;mcff=2;", "mcff", 0, "2", 14}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(ReadPropertyCodePage, TrailByteIsNoEscapeNorQuote)
{
    // Shift-JIS "表" is 0x95 0x5C; behind a GBK lead byte even 0x22 is read as
    // a trail byte (no real character, but how the engine splits the text): the second byte is part
    // of the character, not a backslash or a quote.
    std::size_t position = 0;
    // With 932 as the last argument, the 0x5C after 0x95 is taken as part of that character, so it
    // does not escape the quote at 9; the value ends there and the position stops at the
    // semicolon, 10.
    EXPECT_EQ(ReadScriptProperty("{mcff=\"\x95\x5C\";mcfn=1;", "mcff", position, 932), "\"\x95\x5C\"");
    EXPECT_EQ(position, 10u);
    position = 0;
    // Read byte by byte, the 0x22 at 8 would close the value at 9. With 936 it stays inside, the
    // quote at 11 closes the value, and the position becomes 12.
    EXPECT_EQ(ReadScriptProperty("{mcff=\"\x94\x22 x\";", "mcff", position, 936), "\"\x94\x22 x\"");
    EXPECT_EQ(position, 12u);
}

struct CallCase {
    const char* name;
    const char* text;
    std::optional<std::size_t> withPosition;
    // withPosition is where the with statement starts; the text without one passes nullopt, and
    // the builder then declines even though an mcff setting is present.
    const char* call;  // nullptr: declined
};

class CrossFrameCall : public ::testing::TestWithParam<CallCase> {};

TEST_P(CrossFrameCall, BuildsTheCallOrDeclines)
{
    const CallCase& c = GetParam();
    // The sentinel shows that a declined build does not write to out at all.
    std::string out = "untouched";
    const bool built = BuildCrossFrameCall(c.text, c.withPosition, out);
    if (c.call) {
        EXPECT_TRUE(built);
        EXPECT_EQ(out, c.call);
    } else {
        EXPECT_FALSE(built);
        EXPECT_EQ(out, "untouched");
    }
}

// The array holds mcfd, mcfx, mcfy, then mcff, window.name and mcfn, each value as written, so
// parent.f and -1 pass through unchanged; a missing setting leaves an empty place between commas.
// mcfn is looked for only behind mcff's value, so writing it first leaves the last place empty.
// The block runs from the first opening brace at or after the with position to the next closing
// brace, or to the text's end. An mcff that is absent, empty or outside the block, or a missing
// brace, makes the builder decline.
INSTANTIATE_TEST_SUITE_P(
    Blocks, CrossFrameCall,
    ::testing::Values(
        CallCase{"AllFiveInOrder", "x;with(vq_ms[vq_cm-1]){mcff=\"main\";mcfn=1;mcfd=2;mcfx=3;mcfy=4;}", 2,
                 "vqm_cf([2,3,4,\"main\",window.name,1]);"},
        CallCase{"MultiLineBlock",
                 "with(vq_ms[vq_cm-1])\r\n{\r\n  mcff = \"top\";\r\n  mcfn = 0;\r\n  mcfd = 250;\r\n"
                 "  mcfx = -1;\r\n  mcfy = 10;\r\n}",
                 0, "vqm_cf([250,-1,10,\"top\",window.name,0]);"},
        CallCase{"NameBeforeFrameGivesEmptySixth",
                 "with(vq_ms[vq_cm-1]){mcfn=1;mcff=\"f\";mcfd=2;mcfx=3;mcfy=4;}", 0,
                 "vqm_cf([2,3,4,\"f\",window.name,]);"},
        CallCase{"MissingKeysLeaveEmptyPlaces", "with(vq_ms[vq_cm-1]){mcff=parent.f;}", 0,
                 "vqm_cf([,,,parent.f,window.name,]);"},
        CallCase{"NoClosingBraceReadsToTheEnd", "with(vq_ms[vq_cm-1]){mcff=\"f\";mcfn=2;mcfd=1;mcfx=5;mcfy=6",
                 0, "vqm_cf([1,5,6,\"f\",window.name,2]);"},
        CallCase{"BraceEndsTheBlock", "with(vq_ms[vq_cm-1]){mcff=\"f\";}mcfn=2;mcfd=1;", 0,
                 "vqm_cf([,,,\"f\",window.name,]);"},
        CallCase{"FrameNameWithABlank", "with(vq_ms[vq_cm-1]){ mcff = \"my frame\"; mcfn = 2; }", 0,
                 "vqm_cf([,,,\"my frame\",window.name,2]);"},
        CallCase{"NoFrameValue", "with(vq_ms[vq_cm-1]){mcfn=1;mcfd=2;}", 0, nullptr},
        CallCase{"EmptyFrameValue", "with(vq_ms[vq_cm-1]){mcff=;mcfn=1;}", 0, nullptr},
        CallCase{"FrameOutsideTheBlock", "with(vq_ms[vq_cm-1]){mcfn=1;} mcff=\"f\";", 0, nullptr},
        CallCase{"NoOpeningBrace", "with(vq_ms[vq_cm-1]) mcff=\"f\";", 0, nullptr},
        CallCase{"NoWithStatement", "mcff=\"f\";", std::nullopt, nullptr},
        CallCase{"BraceBeforeWithPositionIsIgnored", "{mcff=1;} with(vq_ms[vq_cm-1]){mcff=2;}", 10,
                 "vqm_cf([,,,2,window.name,]);"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace engine
