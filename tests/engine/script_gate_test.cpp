// The script check: a conversion that would leave a script unparsable is
// declined, and only what the conversion touched is looked at.
#include "engine/script_gate.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/converters.h"
#include "engine/edits.h"
#include "engine/engine.h"
#include "support/test_files.h"

namespace engine {
namespace {

struct ParseCase {
    const char* name;
    std::string body;
    int codePage;
    bool parses;
};

class ScriptBody : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ScriptBody, ParsesAsABrowserTakesIt)
{
    EXPECT_EQ(ScriptParses(GetParam().body, GetParam().codePage), GetParam().parses);
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, ScriptBody,
    ::testing::Values(
        ParseCase{"Empty", "", 0, true},
        ParseCase{"Statements", "\r\nvar a = [1,\"x\"]; with (a) { b = 2; }\r\n", 0, true},
        ParseCase{"UnterminatedString", "vqm_cf([,,,\"my,window.name,2]);", 0, false},
        ParseCase{"UnbalancedBracket", "f([1,2);", 0, false},
        ParseCase{"HtmlCommentAround", "\r\n<!--\r\nvar a = 1;\r\n//-->\r\n", 0, true},
        ParseCase{"HtmlCommentCloseAlone", "  <!-- hide\nvar a = 1;\n  -->\n", 0, true},
        ParseCase{"HtmlCommentDoesNotHideAnError", "<!--\nvar = 1;\n-->", 0, false},
        ParseCase{"ReturnOutsideAFunction", "return 1;", 0, false},
        ParseCase{"IsNeverRun", "while (true) {} throw new Error('x');", 0, true},
        // 0x94 0x22: one (made-up) double-byte character inside a string in GBK, a quote in 1252.
        ParseCase{"TrailByteQuoteInGbk", "var s = \"\x94\x22\";", 936, true},
        ParseCase{"SameBytesInWindows1252", "var s = \"\x94\x22\";", 1252, false},
        // Shift-JIS "表" is 0x95 0x5C: no escape of the quote behind it.
        ParseCase{"TrailByteBackslashInShiftJis", "var s = \"\x95\x5C\";", 932, true},
        ParseCase{"NestedAtTheLimit", std::string(200, '[') + std::string(200, ']') + ";", 0, true},
        ParseCase{"NestedBeyondIsNotAsked", std::string(201, '[') + std::string(201, ']') + ";", 0, false},
        ParseCase{"Utf8Name", "var \xE8\x8F\x9C\xE5\x8D\x95 = 1;", 65001, true}),
    [](const auto& test) { return std::string(test.param.name); });

struct EditCase {
    const char* name;
    std::string old;
    EditList edits;
    bool holds;
};

class EditedScripts : public ::testing::TestWithParam<EditCase> {};

TEST_P(EditedScripts, StillParseWhereTheyDid)
{
    const EditCase& c = GetParam();
    const std::string fresh = ApplyEdits(c.old, c.edits);
    EXPECT_EQ(EditedScriptsStillParse(c.old, c.edits, fresh, 0), c.holds);
}

const std::string kTwo = "<p>a</p><script>var a = 1;</script><SCRIPT type='x>y'>var b = 2;</SCRIPT>";

INSTANTIATE_TEST_SUITE_P(
    Edits, EditedScripts,
    ::testing::Values(
        EditCase{"NoEdits", kTwo, {}, true},  //
        EditCase{"FineEdit", kTwo, {{24, 1, "10"}}, true},
        EditCase{"BreaksTheFirst", kTwo, {{24, 1, "\"1"}}, false},
        EditCase{"BreaksTheSecondWhoseTagHoldsAQuotedGreaterThan", kTwo, {{62, 1, "("}}, false},
        EditCase{"InsertionAtTheBodysEnd", kTwo, {{26, 0, "("}}, false},
        EditCase{"InsertionAtTheBodysStart", kTwo, {{16, 0, "}"}}, false},
        EditCase{"OutsideAnyScript", kTwo, {{3, 1, "\"("}}, true},
        EditCase{"InTheOpeningTagOnly", "<script src=\"a/vqm31.js\"></script>", {{15, 8, "vqmenu.js"}}, true},
        EditCase{"ElementRemovedWhole",
                 "<script src=\"a.js\"></script>\r\n<script>var a;</script>",
                 {{0, 30, ""}},
                 true},
        EditCase{"BrokenBeforeDoesNotStop", "<script>var = 1;</script>", {{15, 0, "(("}}, true},
        EditCase{"CommentOpenedInOneEndsInTheNext", kTwo, {{17, 0, "/*"}}, false},
        EditCase{"UnclosedElementRunsToTheEnd", "<script>var a = 1;", {{16, 1, "'"}}, false}),
    [](const auto& test) { return std::string(test.param.name); });

// A page whose cross-frame block holds its closing brace inside the frame
// name: the statement's removal would cut the string. The page is declined
// with its reason, and nothing is handed over.
TEST(ScriptGatePage, ABreakingConversionIsDeclinedWithItsReason)
{
    testfiles::TempDir dir;
    const std::string path = dir / "page.htm";
    const std::string page =
        "<script src=\"menu/vqm31.js\"></script>\r\n<script>\r\n"
        "vqm_bm([\"m\",500,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17]);\r\n"
        "with(vq_ms[vq_cm-1]){mcff=\"a}b\";mcfn=1;}\r\nvqm_em();\r\n</script>\r\n";
    testfiles::WriteFile(path, page);
    std::string text = page;
    ASSERT_EQ(ConvertMenuText(text, 0).result, ConvertResult::Converted);  // the text function has no check

    DeclineReason reason = DeclineReason::ScriptWouldBreak;
    PageChanges changes;
    EngineContext context;
    context.decline = &reason;
    context.changes = &changes;
    std::string supportFolder;
    EXPECT_EQ(ConvertPage(path, ConvertOptions{}, supportFolder, context), ConvertResult::InvalidCode);
    EXPECT_EQ(reason, DeclineReason::ScriptWouldBreak);
    EXPECT_TRUE(changes.edits.empty());

    PreparedPage prepared;
    reason = DeclineReason::None;
    EXPECT_EQ(PreparePage(path, ConvertOptions{}, supportFolder, context, prepared),
              ConvertResult::InvalidCode);
    EXPECT_EQ(reason, DeclineReason::ScriptWouldBreak);
    EXPECT_FALSE(prepared.Held());
    EXPECT_EQ(testfiles::ReadFile(path), page);

    // The same page with the brace outside the string converts, and the reason is cleared.
    testfiles::WriteFile(path,
                         page.substr(0, page.find("a}b")) + "ab\";mcfn=1;}\r\nvqm_em();\r\n</script>\r\n");
    EXPECT_EQ(ConvertPage(path, ConvertOptions{}, supportFolder, context), ConvertResult::Converted);
    EXPECT_EQ(reason, DeclineReason::None);
}

// A release-6 page goes through the same check (its caption decoding is an edit too).
TEST(ScriptGatePage, SecondConverterIsCheckedToo)
{
    testfiles::TempDir dir;
    const std::string path = dir / "page6.htm";
    // A caption that decodes to a raw "</script" is escaped, so this one
    // converts; one whose block was broken before converts as well.
    testfiles::WriteFile(
        path,
        "<script src=\"vqmenu.js\"></script><script>vqm_bm([\"m\",600]);"
        "vqm_ai([0,\"&lt;/script&gt;\"]);vqm_em();</script><script>var = ;vqm_ai([0,\"&lt;\"]);</script>");
    DeclineReason reason = DeclineReason::None;
    EngineContext context;
    context.decline = &reason;
    std::string supportFolder;
    EXPECT_EQ(ConvertPage(path, ConvertOptions{}, supportFolder, context), ConvertResult::Converted);
    EXPECT_EQ(reason, DeclineReason::None);
}

}  // namespace
}  // namespace engine
