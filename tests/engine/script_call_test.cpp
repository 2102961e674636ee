/*
 * Tests the script call scanner and the helpers around it. ScanScriptCall looks from a cursor for
 * the next name followed by a parenthesis. It splits the bracketed array that may open the
 * argument list into raw argument texts, records where the brackets sit and moves the cursor past
 * the closing parenthesis, so a loop over it walks a page's calls in order. DecodeTextItem and
 * DecodeCaption rewrite a text item's caption, and IsLeadByte, ResolveCodePage and
 * CodePageForCharset decide which bytes count as trail bytes. ScriptScanner keeps what it learnt
 * between Next calls and is checked against a byte-by-byte reference scan, also after Forget and
 * SetLength.
 */
#include "engine/script_call.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "support/reference_scanner.h"
#include "support/slow_layouts.h"

using engine::ScriptCall;

namespace {

// One grammar case holds a text and a start cursor, plus the expected call name, raw argument
// texts, bracket offsets and end cursor.
struct ScanCase {
    const char* what;
    std::string text;
    std::size_t start;
    bool found;
    std::string name;
    // Raw argument bytes as split at unquoted commas: quotes, backslashes and blanks stay, so " b"
    // keeps its leading blank.
    std::vector<std::string> arguments;
    // Index of the array's '['; cases whose call has no array expect 0 here and in closeOffset.
    std::size_t openOffset;
    // Index of the ']' that closes the array, found past quoted and backslash-escaped bytes.
    std::size_t closeOffset;
    std::size_t cursor;  // checked only when found
};

// Lets gtest show a failing parameter by its description instead of dumping the struct's bytes.
void PrintTo(const ScanCase& c, std::ostream* os)
{
    *os << c.what;
}

class ScanScriptCallTest : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScanScriptCallTest, FindsCallAndArguments)
{
    const ScanCase& c = GetParam();
    ScriptCall call;
    std::size_t cursor = c.start;
    // The cursor is passed by reference, and on a hit it is compared below with the expected end
    // position.
    const bool found = engine::ScanScriptCall(c.text, cursor, call);
    ASSERT_EQ(found, c.found) << c.what;
    // On a miss nothing else is compared, so the failing cases fill the other fields with zeros.
    if (!found) return;
    EXPECT_EQ(call.name, c.name) << c.what;
    EXPECT_EQ(call.arguments, c.arguments) << c.what;
    EXPECT_EQ(call.openOffset, c.openOffset) << c.what;
    EXPECT_EQ(call.closeOffset, c.closeOffset) << c.what;
    EXPECT_EQ(cursor, c.cursor) << c.what;
}

// In the first case '[' sits at 7 and its ']' at 21, and the cursor ends at 25, one past the ')'
// at 24; the x behind the array is no argument. In each found case the cursor lands just past the
// first ')' after the name. With g(6) it stops at 23, past g's ')' at 22, so g is never reported.
const ScanCase kScanCases[] = {
    {"menu definition with trailing argument",
     R"(vqm_bm(["Menu",400,""],x);)",
     0,
     true,
     "vqm_bm",
     {R"("Menu")", "400", R"("")"},
     7,
     21,
     25},
    {"empty parentheses", "vqm_em();", 0, true, "vqm_em", {}, 0, 0, 8},
    {"parentheses without array", "vqm_em( 1, 2 );", 0, true, "vqm_em", {}, 0, 0, 14},
    {"blank behind comma stays with next argument", "f([a, b]);", 0, true, "f", {"a", " b"}, 2, 7, 9},
    {"quoted comma and bracket", R"(f(["x,]y",2]);)", 0, true, "f", {R"("x,]y")", "2"}, 2, 11, 13},
    {"escaped quote inside quotes", R"(f(["a\"b",2]);)", 0, true, "f", {R"("a\"b")", "2"}, 2, 11, 13},
    {"line break inside quotes belongs to the argument",
     "f([\"a\r\nb\"]);",
     0,
     true,
     "f",
     {"\"a\r\nb\""},
     2,
     9,
     11},
    {"backslash passes over the next byte", R"(f([a\,b]);)", 0, true, "f", {R"(a\,b)"}, 2, 7, 9},
    {"single quotes are ordinary bytes", "f(['a,b']);", 0, true, "f", {"'a", "b'"}, 2, 8, 10},
    {"empty array: the bracket starts the first argument", "f([],x]);", 0, true, "f", {"]", "x"}, 2, 6, 8},
    {"unquoted line break abandons the call; scan resumes inside it",
     "f([a\nb]); g();",
     0,
     true,
     "g",
     {},
     0,
     0,
     13},
    {"names end at digits", R"(vqm31(["a"]); b();)", 0, true, "b", {}, 0, 0, 17},
    {"method call is found by its last name", R"(document.write("x");)", 0, true, "write", {}, 0, 0, 19},
    {"white space between name and parenthesis",
     "vqm_ai \r\n ([0,\"A\"]);",
     0,
     true,
     "vqm_ai",
     {"0", "\"A\""},
     11,
     17,
     19},
    {"starts at the cursor", "vqm_em(); vqm_sc([1]);", 9, true, "vqm_sc", {"1"}, 17, 19, 21},
    {"further arguments behind the array are passed over",
     R"(vqm_ai([0,"A"], 5, g(6));)",
     0,
     true,
     "vqm_ai",
     {"0", R"("A")"},
     7,
     13,
     23},
    {"bytes from 0x80 are no letters", "\xC3\xA9\xC3\xA9(); x();", 0, true, "x", {}, 0, 0, 11},
    {"no parenthesis behind the array", "f([a]", 0, false, "", {}, 0, 0, 0},
    {"unterminated array", "f([a", 0, false, "", {}, 0, 0, 0},
    {"empty array at the end of the text", "f([]);", 0, false, "", {}, 0, 0, 0},
    {"no call at all", "<p>Hello, world.</p>", 0, false, "", {}, 0, 0, 0},
    {"cursor at the end", "f();", 4, false, "", {}, 0, 0, 0},
    {"name at the very end", "abc", 0, false, "", {}, 0, 0, 0},
};

// The empty-array cases show that the byte after '[' always starts an argument. "f([],x]);" gives
// "]" and "x" with the ']' at 6 closing, while "f([]);" finds no closing bracket before the end
// and reports no call.
INSTANTIATE_TEST_SUITE_P(Grammar, ScanScriptCallTest, ::testing::ValuesIn(kScanCases));

TEST(ScanScriptCall, WalksEveryCallOfAMenuInOrder)
{
    // Each call sits on its own line between script tags, and the loop below ends at the first
    // miss after vqm_em.
    const std::string text =
        "<script>\r\nvqm_bm([\"m\",600]);\r\nvqm_ai([0,\"A\"]);\r\n"
        "vqm_aix([1,\"B\"]);\r\nvqm_em();\r\n</script>";
    std::vector<std::string> names;
    ScriptCall call;
    std::size_t cursor = 0;
    while (engine::ScanScriptCall(text, cursor, call)) names.push_back(call.name);
    // The order of the names shows that the cursor moves forward past each call and that the tags
    // around the script yield no call.
    EXPECT_EQ(names, (std::vector<std::string>{"vqm_bm", "vqm_ai", "vqm_aix", "vqm_em"}));
}

TEST(ScanScriptCall, ReusedCallCarriesNothingOver)
{
    // The first call fills four arguments. Later scans with the same ScriptCall must replace them,
    // not append to them, and a call without an array must reset both offsets to 0.
    const std::string text = "f([a,b,c,d]); g([x]); h();";
    ScriptCall call;
    std::size_t cursor = 0;
    ASSERT_TRUE(engine::ScanScriptCall(text, cursor, call));
    ASSERT_TRUE(engine::ScanScriptCall(text, cursor, call));
    EXPECT_EQ(call.arguments, std::vector<std::string>{"x"});
    ASSERT_TRUE(engine::ScanScriptCall(text, cursor, call));
    EXPECT_TRUE(call.arguments.empty());
    EXPECT_EQ(call.openOffset, 0u);
    EXPECT_EQ(call.closeOffset, 0u);
}

TEST(ArgumentNumber, ReadsLikeAtoi)
{
    // The expected values follow atoi's handling of leading blanks, signs and trailing bytes, with
    // out-of-range text clamped to the int limits: 99999999999 gives 2147483647. A leading quote
    // stops the reading at once, so a quoted number reads as 0.
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"500", 500},
        {"\"500\"", 0},
        {"  -12x", -12},
        {"+7", 7},
        {"", 0},
        {"abc", 0},
        {"\t\r\n 640", 640},
        {"600 ", 600},
        {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1},
    };
    for (const auto& c : cases) EXPECT_EQ(engine::ArgumentNumber(c.text), c.value) << c.text;
}

TEST(FormatArgumentArray, JoinsExactlyAsStored)
{
    // Arguments are joined with bare commas and no added blanks, so stored blanks and quotes come
    // back unchanged; an empty list gives "[]".
    EXPECT_EQ(engine::FormatArgumentArray({}), "[]");
    EXPECT_EQ(engine::FormatArgumentArray({"a", " b", "\"c,d\""}), "[a, b,\"c,d\"]");
}

// A single call, the code page to decode it in, and the text expected after decoding; the test
// appends one more call behind it.
struct DecodeCase {
    const char* what;
    std::string text;  // one call
    int codePage;
    std::string expected;  // the text after DecodeTextItem
};

void PrintTo(const DecodeCase& c, std::ostream* os)
{
    *os << c.what;
}

class DecodeTextItemTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTextItemTest, DecodesCaptionInPlace)
{
    const DecodeCase& c = GetParam();
    // The trailing vqm_em call checks that the cursor is still in front of it after the caption
    // changed length.
    std::string text = c.text + " vqm_em();";
    ScriptCall call;
    std::size_t cursor = 0;
    ASSERT_TRUE(engine::ScanScriptCall(text, cursor, call)) << c.what;
    // An edit before the cursor leaves the distance from the cursor to the end unchanged, so this
    // distance pins the cursor's place whether the caption shrinks or grows.
    const std::size_t behindCall = text.size() - cursor;
    const bool changed = engine::DecodeTextItem(text, call, cursor, c.codePage);
    // The result must be true exactly when the text differs, so a decode that finds nothing
    // reports false.
    EXPECT_EQ(changed, c.expected != c.text) << c.what;
    EXPECT_EQ(text, c.expected + " vqm_em();") << c.what;
    // The cursor lies again just behind the same call.
    EXPECT_EQ(text.size() - cursor, behindCall) << c.what;
    ASSERT_TRUE(engine::ScanScriptCall(text, cursor, call));
    EXPECT_EQ(call.name, "vqm_em");
}

// Only vqm_ai and vqm_aix calls whose first argument reads as 0 through ArgumentNumber are
// decoded, so "01" and "0 " qualify and 1 does not. The eight forms match only in all-lower or
// all-upper spelling, and <br> becomes the script escapes \r\n. One pass turns "&amp;lt;" into
// "&lt;". In 936 a '<' right after a lead byte is a trail byte and matches nothing. A decoded
// "</script" in either case gets its slash escaped.
const DecodeCase kDecodeCases[] = {
    {"escaped entity is decoded once", R"(vqm_ai([0,"A<br>B &amp;lt;"]);)", 0,
     R"(vqm_ai([0,"A\r\nB &lt;"]);)"},
    {"all eight forms", R"(vqm_ai([0,"<br><BR>&lt;&LT;&gt;&GT;&amp;&AMP;",5]);)", 0,
     R"(vqm_ai([0,"\r\n\r\n<<>>&&",5]);)"},
    {"mixed case is left", R"(vqm_ai([0,"<Br>&Amp;&lT;"]);)", 0, R"(vqm_ai([0,"<Br>&Amp;&lT;"]);)"},
    {"no pattern: unchanged", R"(vqm_ai([0,"Home & away < >"]);)", 0, R"(vqm_ai([0,"Home & away < >"]);)"},
    {"decoded text is not rescanned by earlier patterns", R"(vqm_ai([0,"&lt;br>"]);)", 0,
     R"(vqm_ai([0,"<br>"]);)"},
    {"extended item", R"(vqm_aix([0,"a&gt;b"]);)", 0, R"(vqm_aix([0,"a>b"]);)"},
    {"image item is left", R"(vqm_ai([1,"a<br>b"]);)", 0, R"(vqm_ai([1,"a<br>b"]);)"},
    {"other call is left", R"(vqm_sc([0,"a<br>b"]);)", 0, R"(vqm_sc([0,"a<br>b"]);)"},
    {"first argument 01: caption written where it starts", R"(vqm_ai([01,"a<br>"]);)", 0,
     R"(vqm_ai([01,"a\r\n"]);)"},
    {"first argument with a blank", R"(vqm_ai([0 ,"&gt;&gt;"]);)", 0, R"(vqm_ai([0 ,">>"]);)"},
    {"item without arguments", "vqm_ai();", 0, "vqm_ai();"},
    {"text item without caption", "vqm_ai([0]);", 0, "vqm_ai([0]);"},
    {"no match from a trail byte (GBK)", "vqm_ai([0,\"\x81<br>\"]);", 936, "vqm_ai([0,\"\x81<br>\"]);"},
    {"the same bytes single-byte", "vqm_ai([0,\"\x81<br>\"]);", 0, "vqm_ai([0,\"\x81\\r\\n\"]);"},
    {"match behind a whole double-byte character (GBK)", "vqm_ai([0,\"\xB2\xCB<br>\"]);", 936,
     "vqm_ai([0,\"\xB2\xCB\\r\\n\"]);"},
    {"Shift-JIS trail range", "vqm_ai([0,\"\x95\x5C&amp;\"]);", 932, "vqm_ai([0,\"\x95\x5C&\"]);"},
    // A decoded closing tag would end the page's script element.
    {"closing script tag stays in the string", R"(vqm_ai([0,"&lt;/SCRIPT&gt;&LT;/script a"]);)", 0,
     R"(vqm_ai([0,"<\/SCRIPT><\/script a"]);)"},
    {"other closing tags as they are", R"(vqm_ai([0,"&lt;/b&gt;&lt;/scripts"]);)", 0,
     R"(vqm_ai([0,"</b><\/scripts"]);)"},
    {"a raw closing tag is left", R"(vqm_ai([0,"</script>&lt;"]);)", 0, R"(vqm_ai([0,"</script><"]);)"},
};

INSTANTIATE_TEST_SUITE_P(Captions, DecodeTextItemTest, ::testing::ValuesIn(kDecodeCases));

TEST(DecodeCaption, GivesTheNewSecondArgument)
{
    ScriptCall call;
    call.name = "vqm_ai";
    // DecodeCaption returns the decoded second argument with its quotes, and the third argument
    // plays no part.
    call.arguments = {"0", "\"x&lt;y\"", "3"};
    std::string decoded;
    ASSERT_TRUE(engine::DecodeCaption(call, 0, decoded));
    EXPECT_EQ(decoded, "\"x<y\"");
}

TEST(CodePages, LeadBytesPerCodePage)
{
    // Code page 932 lead bytes include 0x81 to 0x9F and reach up to 0xFC, while 0xA0 and 0xFD are
    // not lead bytes.
    EXPECT_TRUE(engine::IsLeadByte(932, 0x81));
    EXPECT_TRUE(engine::IsLeadByte(932, 0x9F));
    EXPECT_FALSE(engine::IsLeadByte(932, 0xA0));  // half-width katakana
    EXPECT_TRUE(engine::IsLeadByte(932, 0xFC));
    EXPECT_FALSE(engine::IsLeadByte(932, 0xFD));
    // Code pages 936, 949 and 950 share the lead bytes 0x81 to 0xFE.
    for (int cp : {936, 949, 950}) {
        EXPECT_FALSE(engine::IsLeadByte(cp, 0x80)) << cp;
        EXPECT_TRUE(engine::IsLeadByte(cp, 0x81)) << cp;
        EXPECT_TRUE(engine::IsLeadByte(cp, 0xFE)) << cp;
        EXPECT_FALSE(engine::IsLeadByte(cp, 0xFF)) << cp;
    }
    // Code page 0, 1252 and UTF-8 have no lead bytes here, so 0x81 stays an ordinary byte.
    for (int cp : {0, 1252, 65001}) EXPECT_FALSE(engine::IsLeadByte(cp, 0x81)) << cp;
}

TEST(CodePages, RequestedCodePageWins)
{
    // A nonzero request is returned as given. Only 0 falls back to the locale, which may yield 0
    // or one of the four double-byte code pages.
    EXPECT_EQ(engine::ResolveCodePage(936), 936);
    EXPECT_EQ(engine::ResolveCodePage(1252), 1252);
    const int fromLocale = engine::ResolveCodePage(0);
    EXPECT_TRUE(fromLocale == 0 || fromLocale == 932 || fromLocale == 936 || fromLocale == 949 ||
                fromLocale == 950);
}

TEST(CodePages, CharsetNames)
{
    // Names match regardless of case and through several aliases per family; single-byte and UTF-8
    // names, and the empty name, give 0.
    const struct {
        const char* charset;
        int codePage;
    } cases[] = {
        {"UTF-8", 0},    {"utf8", 0},      {"ANSI_X3.4-1968", 0}, {"ISO-8859-1", 0},   {"GBK", 936},
        {"GB2312", 936}, {"gb18030", 936}, {"BIG5", 950},         {"Big5-HKSCS", 950}, {"SHIFT_JIS", 932},
        {"SJIS", 932},   {"EUC-KR", 949},  {"UHC", 949},          {"CP949", 949},      {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(engine::CodePageForCharset(c.charset), c.codePage) << c.charset;
}

#ifndef _WIN32
// Run in a fresh process (the locale's code page is read once per process)
// by LocaleDecidesTheCodePage below.
TEST(CodePagesFromLocale, Child)
{
    // The parent passes the expected code page through the environment, and without it the test is
    // skipped so a normal run does not fail.
    const char* expected = std::getenv("HC_EXPECT_CODE_PAGE");
    if (!expected) GTEST_SKIP() << "only run as a child of LocaleDecidesTheCodePage";
    EXPECT_EQ(engine::ResolveCodePage(0), std::atoi(expected));
    EXPECT_EQ(engine::ResolveCodePage(1252), 1252);
}

TEST(CodePagesFromLocale, LocaleDecidesTheCodePage)
{
    // The child runs with the variable set, and skipping here keeps it from launching children of
    // its own.
    if (std::getenv("HC_EXPECT_CODE_PAGE")) GTEST_SKIP();
    // The test binary reruns itself, found through /proc, so each locale is read by a process that
    // has not read one yet.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const struct {
        const char* lang;
        int codePage;
    } cases[] = {
        {"zh_CN.GBK", 936},   {"zh_TW.Big5", 950}, {"ja_JP.SJIS", 932},
        {"ko_KR.eucKR", 949}, {"C.UTF-8", 0},      {"de_DE.ISO-8859-1@euro", 0},
    };
    for (const auto& c : cases) {
        // LC_ALL and LC_CTYPE are removed so that LANG alone sets the character type. The output
        // is discarded and only the exit status, 0 when the child's tests pass, is checked.
        const std::string command = "env -u LC_ALL -u LC_CTYPE LANG=" + std::string(c.lang) +
                                    " HC_EXPECT_CODE_PAGE=" + std::to_string(c.codePage) + " '" + self +
                                    "' --gtest_filter=CodePagesFromLocale.Child >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << c.lang;
    }
}

#endif  // !_WIN32

}  // namespace

// The scanner passes over plain text quickly; on any text, from any cursor,
// it must find exactly the calls a byte-by-byte scan finds, and stop where it
// stops.
TEST(ScanScriptCall, FindsWhatAByteByByteScanFinds)
{
    // The fragments mix call starts, names with digits, blanks and underscores, brackets, quotes,
    // backslashes, line breaks and high bytes, so random joins reach the scanner's edge cases.
    const char* const pieces[] = {
        "vqm_bm(",
        "vqm_ai([0,\"",
        "vqm_em();",
        "document.write(",
        "x1(",
        "_(",
        "__a (",
        "a_\t(",
        "(",
        ")",
        "[",
        "]",
        ",",
        "\"",
        "\\",
        "\r\n",
        "\n",
        " ",
        "\t",
        "abc",
        "Z",
        "_",
        "9",
        "<p>",
        "\xB2\xCB",
        "vqm31.js",
        "f ( [ 1 , 2 ] )",
        "g([\"a,]\",b])",
        "h([a\r\nb])",
        ");",
        "'",
        "]);",
        "a([",
        "x([\"",
        "a(",
        "\\\\",
    };
    // A fixed seed makes every round reproducible, and each assertion prints the failing text and
    // start.
    std::mt19937 random(20261212);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    for (int round = 0; round < 4000; ++round) {
        std::string text;
        const int count = 1 + static_cast<int>(random() % 40);
        for (int i = 0; i < count; ++i) text += pieces[pick(random)];
        // The start may equal the text size, which covers a cursor at the very end.
        const std::size_t start = random() % (text.size() + 1);
        // Call by call, and with one scanner that keeps what it learnt over the text.
        std::size_t fast = start;
        std::size_t kept = start;
        std::size_t slow = start;
        // One scanner serves every Next call of the round on the same text, while ScanScriptCall
        // is called afresh each time.
        engine::ScriptScanner scanner(text);
        engine::ScriptCall fastCall;
        engine::ScriptCall keptCall;
        engine::ScriptCall slowCall;
        // Each round is capped at 100 calls and ends at the first miss, on which all three scans
        // must agree.
        for (int calls = 0; calls < 100; ++calls) {
            const bool fastFound = engine::ScanScriptCall(text, fast, fastCall);
            const bool keptFound = scanner.Next(kept, keptCall);
            const bool slowFound = testsupport::ReferenceScanScriptCall(text, slow, slowCall);
            ASSERT_EQ(fastFound, slowFound) << testing::PrintToString(text) << " from " << start;
            ASSERT_EQ(keptFound, slowFound) << testing::PrintToString(text) << " from " << start;
            ASSERT_EQ(fast, slow) << testing::PrintToString(text) << " from " << start;
            ASSERT_EQ(kept, slow) << testing::PrintToString(text) << " from " << start;
            if (!fastFound) break;
            // Both fast results must match the reference in name, name start, offsets and
            // arguments.
            for (const engine::ScriptCall* call : {&fastCall, &keptCall}) {
                ASSERT_EQ(call->name, slowCall.name) << testing::PrintToString(text);
                ASSERT_EQ(call->nameStart, slowCall.nameStart) << testing::PrintToString(text);
                ASSERT_EQ(call->openOffset, slowCall.openOffset) << testing::PrintToString(text);
                ASSERT_EQ(call->closeOffset, slowCall.closeOffset) << testing::PrintToString(text);
                ASSERT_EQ(call->arguments, slowCall.arguments) << testing::PrintToString(text);
            }
        }
    }
}

// A scanner that was told part of its text changed finds what a fresh scan
// of the new text finds: what it learnt about the old bytes is not used.
TEST(ScriptScanner, ForgetsWhatAChangeMadeWrong)
{
    // "a([x" runs into the line break and is abandoned; with the break
    // overwritten, the array closes and "a" becomes a call.
    std::string text = "a([x\n],1); b();";
    engine::ScriptScanner scanner(text);
    engine::ScriptCall call;
    std::size_t cursor = 0;
    ASSERT_TRUE(scanner.Next(cursor, call));
    EXPECT_EQ(call.name, "b");
    // Replacing the line break at 4 turns "[x\n]" into "[x ]", so the call at 0 now parses; Forget
    // tells the scanner to drop what it learnt about those bytes.
    text[4] = ' ';
    scanner.Forget(0, 5);
    cursor = 0;
    ASSERT_TRUE(scanner.Next(cursor, call));
    EXPECT_EQ(call.name, "a");
    // The blank that replaced the break stays in the argument.
    EXPECT_EQ(call.arguments, (std::vector<std::string>{"x "}));
}

// The scanner on a shorter view of its text says when the view's end took
// part in the answer, so that the caller can look again with more text.
TEST(ScriptScanner, TellsWhenTheEndOfItsTextMattered)
{
    // The first Next ends at 3, past f's ')'. g's array closes at 11, and h's array never closes.
    const std::string text = "f(); g([a,b]); h([c";
    engine::ScriptScanner scanner(text);
    engine::ScriptCall call;
    std::size_t cursor = 0;
    ASSERT_TRUE(scanner.Next(cursor, call));
    EXPECT_FALSE(scanner.ReachedEnd());
    // The cursor is kept so that the scan can repeat from the same place once the view grows.
    const std::size_t from = cursor;
    scanner.SetLength(9);  // "f(); g([a"
    ASSERT_FALSE(scanner.Next(cursor, call));
    EXPECT_TRUE(scanner.ReachedEnd());
    cursor = from;
    // What was learnt from 3 up to the old end at 9 rested on the short view, so it is dropped
    // before the full length comes back.
    scanner.Forget(from, 9);
    scanner.SetLength(text.size());
    ASSERT_TRUE(scanner.Next(cursor, call));
    EXPECT_EQ(call.name, "g");
    EXPECT_FALSE(scanner.ReachedEnd());
    // h's array is cut by the real end of the text, so this miss also reports the end as reached.
    EXPECT_FALSE(scanner.Next(cursor, call));
    EXPECT_TRUE(scanner.ReachedEnd());
}

// The layouts that once cost time growing much faster than the page: every
// call in order, as the byte-by-byte scan finds them.
class SlowLayoutScan : public ::testing::TestWithParam<testsupport::SlowLayoutInfo> {};

TEST_P(SlowLayoutScan, FindsWhatAByteByByteScanFinds)
{
    // Each layout builds a page from its pattern with 4000 as the size, and every call as well as
    // the final miss must match the reference.
    const std::string text = testsupport::SlowLayoutPage(GetParam().layout, 4000);
    engine::ScriptScanner scanner(text);
    std::size_t fast = 0;
    std::size_t slow = 0;
    engine::ScriptCall fastCall;
    engine::ScriptCall slowCall;
    for (;;) {
        const bool fastFound = scanner.Next(fast, fastCall);
        ASSERT_EQ(fastFound, testsupport::ReferenceScanScriptCall(text, slow, slowCall));
        ASSERT_EQ(fast, slow);
        if (!fastFound) break;
        ASSERT_EQ(fastCall.nameStart, slowCall.nameStart);
        ASSERT_EQ(fastCall.arguments, slowCall.arguments);
    }
}

// Each instance is named after its layout.
INSTANTIATE_TEST_SUITE_P(Layouts, SlowLayoutScan, ::testing::ValuesIn(testsupport::kSlowLayouts),
                         [](const auto& test) { return std::string(test.param.name); });
