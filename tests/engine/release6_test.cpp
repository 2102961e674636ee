/*
 * Tests the release-6 converter. It finds vqm_bm calls whose second argument is the number 600,
 * rewrites that argument to 640, and decodes the captions of the vqm_ai and vqm_aix calls that
 * follow, such as "<br>" into "\r\n" and "&amp;" into "&". A menu counts only once a vqm_em closes
 * it. ConvertRelease6Text has a copying form, whose EditList must rebuild its output from the
 * page, and an in-place form, and the parameter cases check both. A step-by-step reference must
 * agree with the copying form on slow layouts. ConvertRelease6Page reads a file and, when given a
 * PreparedPage, hands over the old and new bytes and the file time instead of writing.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/converters.h"
#include "engine/script_call.h"
#include "support/edit_checks.h"
#include "support/page_test_support.h"
#include "support/reference_scanner.h"
#include "support/slow_layouts.h"

using engine::ConvertResult;
using testsupport::PageFileFixture;
using testsupport::ReadFile;
using testsupport::ReadFixture;
using testsupport::RecordingSink;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// expected is read only for Converted cases; the others leave it empty.
struct TextCase {
    const char* what;
    std::string page;
    ConvertResult result;
    std::string expected;  // the page's new text when Converted
};

// googletest uses this to name a failing parameter by its what text.
void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.what;
}

class Release6TextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(Release6TextTest, ConvertsThePageText)
{
    const TextCase& c = GetParam();
    std::string out;
    engine::EditList edits;
    EXPECT_EQ(engine::ConvertRelease6Text(std::string_view(c.page), out, 0, &edits), c.result);
    // The edits must turn the page into out whatever the result.
    EXPECT_TRUE(testsupport::EditsGive(c.page, edits, out));
    if (c.result == ConvertResult::Converted) {
        EXPECT_EQ(out, c.expected);
    }

    // The in-place form changes the text only for a converted page.
    std::string text = c.page;
    EXPECT_EQ(engine::ConvertRelease6Text(text, 0), c.result);
    EXPECT_EQ(text, c.result == ConvertResult::Converted ? c.expected : c.page);
}

// These cases show several rules. Only an unquoted 600 is upgraded, and the version is replaced
// together with any blank before it, while later arguments keep theirs. Calls between a vqm_em and
// the next vqm_bm are skipped, while items before any definition are decoded. A menu with no
// vqm_em is not converted. "01" counts as a text item's first argument. Line endings and high
// bytes pass through unchanged.
const TextCase kTextCases[] = {
    {"version 600 becomes 640, captions decoded",
     R"(vqm_bm(["m",600,"x"]); vqm_ai([0,"a<br>b &amp; c"]); vqm_em();)", ConvertResult::Converted,
     R"(vqm_bm(["m",640,"x"]); vqm_ai([0,"a\r\nb & c"]); vqm_em();)"},
    {"version 640 is left alone", R"(vqm_bm(["m",640]); vqm_ai([0,"a<br>"]); vqm_em();)",
     ConvertResult::NothingToConvert, ""},
    {"first menu 500 stays, second 600 is upgraded",
     R"(vqm_bm(["a",500]); vqm_ai([0,"x<br>"]); vqm_em(); vqm_bm(["b",600]); vqm_ai([0,"y<br>"]); vqm_em();)",
     ConvertResult::Converted,
     R"(vqm_bm(["a",500]); vqm_ai([0,"x<br>"]); vqm_em(); vqm_bm(["b",640]); vqm_ai([0,"y\r\n"]); vqm_em();)"},
    {"definition with exactly two arguments", R"(vqm_bm(["m",600]);vqm_em();)", ConvertResult::Converted,
     R"(vqm_bm(["m",640]);vqm_em();)"},
    {"a blank before the version goes with it", R"(vqm_bm(["m", 600, "x"]);vqm_em();)",
     ConvertResult::Converted, R"(vqm_bm(["m",640, "x"]);vqm_em();)"},
    {"quoted version is no 600", R"(vqm_bm(["m","600"]); vqm_ai([0,"a<br>"]); vqm_em();)",
     ConvertResult::NothingToConvert, ""},
    {"definition with one argument: on to the next definition",
     R"(vqm_bm(["m"]); vqm_ai([0,"a<br>"]); vqm_em(); vqm_bm(["n",600]); vqm_em();)",
     ConvertResult::Converted,
     R"(vqm_bm(["m"]); vqm_ai([0,"a<br>"]); vqm_em(); vqm_bm(["n",640]); vqm_em();)"},
    {"definition without arguments", R"(vqm_bm(); vqm_ai([0,"a<br>"]); vqm_em();)",
     ConvertResult::NothingToConvert, ""},
    {"items and end marker before any definition are handled", R"(vqm_ai([0,"&gt;"]); vqm_em();)",
     ConvertResult::Converted, R"(vqm_ai([0,">"]); vqm_em();)"},
    {"calls between an end marker and the next definition are skipped",
     R"(vqm_bm(["a",600]); vqm_em(); vqm_ai([0,"<br>"]); vqm_bm(["b",600]); vqm_ai([0,"<br>"]); vqm_em();)",
     ConvertResult::Converted,
     R"(vqm_bm(["a",640]); vqm_em(); vqm_ai([0,"<br>"]); vqm_bm(["b",640]); vqm_ai([0,"\r\n"]); vqm_em();)"},
    {"menu without end marker is not written", R"(vqm_bm(["m",600]); vqm_ai([0,"a<br>"]);)",
     ConvertResult::NothingToConvert, ""},
    {"items without the needed arguments are left",
     R"(vqm_bm(["m",600]); vqm_ai(); vqm_ai([0]); vqm_aix([]); vqm_em();)", ConvertResult::Converted,
     R"(vqm_bm(["m",640]); vqm_ai(); vqm_ai([0]); vqm_aix([]); vqm_em();)"},
    {"caption of a text item whose first argument is 01",
     R"(vqm_bm(["m",600]);vqm_ai([01,"a<br>"]);vqm_em();)", ConvertResult::Converted,
     R"(vqm_bm(["m",640]);vqm_ai([01,"a\r\n"]);vqm_em();)"},
    {"no menu at all", "<html><body><p>plain (text)</p></body></html>", ConvertResult::NothingToConvert, ""},
    {"line endings and double-byte text pass through",
     "\xB2\xCB\xB5\xA5\r\nvqm_bm([\"m\",600]);\nvqm_ai([0,\"\xB2\xCB<br>\"]);\r\nvqm_em();\r\n\xB2\xCB",
     ConvertResult::Converted,
     "\xB2\xCB\xB5\xA5\r\nvqm_bm([\"m\",640]);\nvqm_ai([0,\"\xB2\xCB\\r\\n\"]);\r\nvqm_em();\r\n\xB2\xCB"},
};

INSTANTIATE_TEST_SUITE_P(Pages, Release6TextTest, ::testing::ValuesIn(kTextCases));

// The second converter read step by step: the byte-by-byte scanner and
// whole-string splices.
ConvertResult ReferenceRelease6(std::string& text)
{
    // result turns Converted only when a vqm_em is scanned. c is the cursor that the scanner moves
    // past each call it reads.
    ConvertResult result = ConvertResult::NothingToConvert;
    std::size_t c = 0;
    for (;;) {
        engine::ScriptCall call;
        // jump means searching on for the next "vqm_bm". This happens when the scan fails, when a
        // definition has fewer than two arguments or a version that is not 600, and after a
        // vqm_em. That search is why calls between a menu's end and the next definition are
        // skipped.
        bool jump = true;
        if (testsupport::ReferenceScanScriptCall(text, c, call)) {
            jump = false;
            if (call.name == "vqm_bm") {
                if (call.arguments.size() < 2 || engine::ArgumentNumber(call.arguments[1]) != 600) {
                    jump = true;
                } else {
                    // The array is rebuilt as the first argument, then 640, then arguments 2 and
                    // up joined by commas. Argument 1's own text, blanks included, is dropped.
                    std::string array = "[" + call.arguments[0] + ",640";
                    for (std::size_t i = 2; i < call.arguments.size(); ++i) array += "," + call.arguments[i];
                    array += "]";
                    // The old span runs from openOffset to closeOffset inclusive, and c is shifted
                    // by the change in length so that it stays just after the call. For example,
                    // ["m", 600, "x"] has 15 characters and becomes ["m",640, "x"] with 14, so c
                    // moves back by 1.
                    const std::size_t oldLength = call.closeOffset - call.openOffset + 1;
                    text.replace(call.openOffset, oldLength, array);
                    c = c + array.size() - oldLength;
                }
            } else if (call.name == "vqm_ai" || call.name == "vqm_aix") {
                // The item's caption is decoded in place in text, with c given alongside.
                engine::DecodeTextItem(text, call, c, engine::CodePageSingleByte);
            } else if (call.name == "vqm_em") {
                result = ConvertResult::Converted;
                jump = true;
            }
        }
        if (jump) {
            // This search is the loop's only exit: it stops once no "vqm_bm" remains after c.
            const std::size_t next = text.find("vqm_bm", c);
            if (next == std::string::npos) break;
            c = next;
        }
    }
    return result;
}

// The layouts that once cost time growing much faster than the page, as
// they are and with their menus made version 600: what the reference gives.
class SlowLayoutRelease6 : public ::testing::TestWithParam<testsupport::SlowLayoutInfo> {};

// Each layout is run twice: as generated for 5000, and with every ",500," turned into ",600," by
// changing the digit after the comma. The next find starts at the same place, where the text no
// longer reads ",500,". The copying form must match the reference's result and, when converted,
// its text.
TEST_P(SlowLayoutRelease6, GivesWhatTheReferenceGives)
{
    for (const bool release6 : {false, true}) {
        std::string page = testsupport::SlowLayoutPage(GetParam().layout, 5000);
        for (std::size_t at = page.find(",500,"); release6 && at != std::string::npos;
             at = page.find(",500,", at))
            page[at + 1] = '6';
        std::string fast;
        engine::EditList edits;
        const ConvertResult result = engine::ConvertRelease6Text(std::string_view(page), fast, 0, &edits);
        EXPECT_TRUE(testsupport::EditsGive(page, edits, fast)) << release6;
        std::string slow = page;
        EXPECT_EQ(result, ReferenceRelease6(slow)) << release6;
        if (result == ConvertResult::Converted) { EXPECT_EQ(fast, slow); }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, SlowLayoutRelease6, ::testing::ValuesIn(testsupport::kSlowLayouts),
                         [](const auto& test) { return std::string(test.param.name); });

// After conversion the fixture's definition still has 18 arguments, the second now "640".
TEST(Release6Text, EighteenArgumentsStayEighteen)
{
    const std::string page = ReadFixture("engine/release6/one_menu.htm");
    std::string out;
    ASSERT_EQ(engine::ConvertRelease6Text(std::string_view(page), out, 0), ConvertResult::Converted);
    const auto begin = out.find("vqm_bm(");
    ASSERT_NE(begin, std::string::npos);
    engine::ScriptCall call;
    std::size_t cursor = begin;
    ASSERT_TRUE(engine::ScanScriptCall(out, cursor, call));
    EXPECT_EQ(call.arguments.size(), 18u);
    EXPECT_EQ(call.arguments[1], "640");
}

// Each fixture converted in place must equal its expected file, and the copying form's edits must
// rebuild that same text.
TEST(Release6Text, FixturePages)
{
    const struct {
        const char* page;
        const char* expected;
    } cases[] = {
        {"one_menu.htm", "one_menu.expected.htm"},
        {"two_menus.htm", "two_menus.expected.htm"},
    };
    for (const auto& c : cases) {
        const std::string page = ReadFixture(std::string("engine/release6/") + c.page);
        ASSERT_FALSE(page.empty()) << c.page;
        std::string text = page;
        EXPECT_EQ(engine::ConvertRelease6Text(text, 0), ConvertResult::Converted) << c.page;
        EXPECT_EQ(text, ReadFixture(std::string("engine/release6/") + c.expected)) << c.page;
        std::string out;
        engine::EditList edits;
        engine::ConvertRelease6Text(std::string_view(page), out, 0, &edits);
        EXPECT_TRUE(testsupport::EditsGive(page, edits, text)) << c.page;
    }
}

// As a run that writes prepares a page: a converted page is handed over to
// prepared, never written here.
class Release6PageTest : public PageFileFixture {
protected:
    // Receives a converted page's bytes and time; nothing is written by the converter itself.
    engine::PreparedPage prepared;
};

// The held page carries the original bytes, the converted bytes and the file time, with the
// nanoseconds compared through testsupport::Stored. After Release the file on disk is still the
// original, no .bak exists and no error was reported.
TEST_F(Release6PageTest, ConvertedPageIsHandedOverWithItsNewBytesAndTime)
{
    const std::string path = dir.file("one_menu.htm");
    const std::string original = ReadFixture("engine/release6/one_menu.htm");
    WriteFile(path, original);
    testsupport::SetMTime(path, 1600000000, 111222333);
    EXPECT_EQ(engine::ConvertRelease6Page(path, Context(&prepared)), ConvertResult::Converted);
    EXPECT_EQ(prepared.oldBytes, original);
    EXPECT_EQ(prepared.newBytes, ReadFixture("engine/release6/one_menu.expected.htm"));
    EXPECT_EQ(prepared.lastWriteSeconds, 1600000000);
    EXPECT_EQ(prepared.lastWriteNanoseconds, testsupport::Stored(111222333));
    prepared.Release();
    EXPECT_EQ(ReadFile(path), original);
    EXPECT_FALSE(testsupport::fs::exists(path + ".bak"));
    EXPECT_TRUE(sink.errors.empty());
}

// Nothing is held, and both the file and its nanosecond time stay as they were.
TEST_F(Release6PageTest, PageWithNothingToDoIsNotTouched)
{
    const std::string path = dir.file("already_640.htm");
    const std::string original = ReadFixture("engine/release6/already_640.htm");
    WriteFile(path, original);
    testsupport::SetMTime(path, 1600000000, 5);
    EXPECT_EQ(engine::ConvertRelease6Page(path, Context(&prepared)), ConvertResult::NothingToConvert);
    EXPECT_FALSE(prepared.Held());
    EXPECT_EQ(ReadFile(path), original);
    EXPECT_EQ(testsupport::MTime(path).tv_nsec, testsupport::Stored(5));
}

// An empty page gives NothingToConvert with no error. A missing page gives Failed and exactly one
// FileNotFound error naming its path.
TEST_F(Release6PageTest, EmptyAndMissingPages)
{
    WriteFile(dir.file("empty.htm"), "");
    EXPECT_EQ(engine::ConvertRelease6Page(dir.file("empty.htm"), Context(&prepared)),
              ConvertResult::NothingToConvert);
    EXPECT_FALSE(prepared.Held());
    EXPECT_TRUE(sink.errors.empty());

    EXPECT_EQ(engine::ConvertRelease6Page(dir.file("gone.htm"), Context(&prepared)), ConvertResult::Failed);
    ASSERT_EQ(sink.errors.size(), 1u);
    EXPECT_EQ(sink.errors[0].kind, engine::FileErrorKind::FileNotFound);
    EXPECT_EQ(sink.errors[0].path, dir.file("gone.htm"));
}

// The explicit length keeps the NUL and what follows it in the string. Only the definition before
// the NUL is upgraded, and the tail, including the one after the NUL, is kept byte for byte.
TEST_F(Release6PageTest, TextBeforeANulIsConvertedAndTheRestKept)
{
    const std::string path = dir.file("zero.htm");  // ("nul.htm" names a device on Windows)
    const std::string tail("\0vqm_bm([\"z\",600]);vqm_em();\xFF", 30);
    WriteFile(path, std::string("vqm_bm([\"m\",600]);vqm_em();") + tail);
    EXPECT_EQ(engine::ConvertRelease6Page(path, Context(&prepared)), ConvertResult::Converted);
    EXPECT_EQ(prepared.newBytes, std::string("vqm_bm([\"m\",640]);vqm_em();") + tail);
}

// Without a PreparedPage the result is still reported, but the file, its time and the absence of a
// .bak stay unchanged.
TEST_F(Release6PageTest, InMemoryReportsButHandsNothingOverAndWritesNothing)
{
    const std::string path = dir.file("one_menu.htm");
    const std::string original = ReadFixture("engine/release6/one_menu.htm");
    WriteFile(path, original);
    testsupport::SetMTime(path, 1600000000, 7);
    EXPECT_EQ(engine::ConvertRelease6Page(path, Context()), ConvertResult::Converted);
    EXPECT_EQ(ReadFile(path), original);
    EXPECT_EQ(testsupport::MTime(path).tv_nsec, testsupport::Stored(7));
    EXPECT_FALSE(testsupport::fs::exists(path + ".bak"));
}

#ifndef _WIN32
// While another holder locks the file, conversion fails with exactly one SharingViolation error,
// the kind that platform_test maps EWOULDBLOCK to.
TEST_F(Release6PageTest, LockedPageFails)
{
    const std::string path = dir.file("one_menu.htm");
    WriteFile(path, ReadFixture("engine/release6/one_menu.htm"));
    testsupport::ForeignLock lock(path);
    ASSERT_TRUE(lock.locked());
    EXPECT_EQ(engine::ConvertRelease6Page(path, Context(&prepared)), ConvertResult::Failed);
    ASSERT_EQ(sink.errors.size(), 1u);
    EXPECT_EQ(sink.errors[0].kind, engine::FileErrorKind::SharingViolation);
}
#endif  // !_WIN32

}  // namespace
