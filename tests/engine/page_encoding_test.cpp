// Which code page a page is read in: forced, declared near its start, or the
// locale's; and what that choice does to the caption search.
#include "engine/page_encoding.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/engine.h"
#include "engine/platform/code_page.h"
#include "support/page_test_support.h"

using engine::CodePageSource;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Each row pairs the start of a page with the code page DeclaredCodePage must return, where 0
// means no usable declaration. The rows cover the http-equiv/content form, the meta charset form
// and label aliases. They also cover places a declaration must not be found: comments, attribute
// values, page text, and tags that only begin with meta.
TEST(DeclaredCodePage, ReadsTheDeclarationsOldAndNewPagesCarry)
{
    // The description is streamed into each failure message, so a failing row names itself.
    // EXPECT_EQ lets the remaining rows still run.
    const struct {
        const char* description;
        std::string page;
        int codePage;
    } cases[] = {
        {"http-equiv Content-Type, gb2312",
         "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">", 936},
        {"content before http-equiv, capitals",
         "<HEAD><META CONTENT=\"text/html; CHARSET=GBK\" HTTP-EQUIV=\"content-type\">", 936},
        {"gb18030", "<meta http-equiv='Content-Type' content='text/html;charset=gb18030'>", 936},
        {"meta charset without quotes, big5", "<meta charset=big5>", 950},
        {"meta charset, self-closing", "<meta charset=\"Big5-HKSCS\"/>", 950},
        {"shift_jis", "<meta charset=\"shift_jis\">", 932},
        {"sjis", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=x-sjis\">", 932},
        {"euc-kr", "<meta charset=\"euc-kr\">", 949},
        {"ks_c_5601-1987", "<meta http-equiv=Content-Type content=\"text/html; charset=ks_c_5601-1987\">",
         949},
        {"utf-8", "<meta charset=\"utf-8\">", 65001},
        {"UTF8 spelled without a dash", "<meta charset=UTF8>", 65001},
        {"windows-1252", "<meta charset=\"windows-1252\">", 1252},
        {"iso-8859-1 counts as 1252", "<meta charset=\"ISO-8859-1\">", 1252},
        {"another Windows code page", "<meta charset=\"windows-1251\">", 1251},
        {"another ISO 8859 part", "<meta charset=\"iso-8859-2\">", 28592},
        {"a quoted charset in content",
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset='big5'\">", 950},
        {"spaces around the equals sign",
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset = gbk\">", 936},
        {"a UTF-8 byte-order mark", "\xEF\xBB\xBF<html><head><meta charset=\"gbk\">", 65001},
        {"the first known declaration wins",
         "<meta charset=\"bogus\"><meta charset=\"big5\"><meta charset=gbk>", 950},
        {"other tags before it, with > in a value",
         "<html lang=\"zh\"><head><title>a</title><link title=\"a>b\" href=\"x.css\"><meta charset=gbk>",
         936},
        {"none at all", "<html><head><title>No declaration</title></head>", 0},
        {"Content-Type content without http-equiv", "<meta name=\"x\" content=\"text/html; charset=gbk\">",
         0},
        {"http-equiv of another kind",
         "<meta http-equiv=\"Content-Language\" content=\"zh-cn; charset=gbk\">", 0},
        {"an unknown label", "<meta charset=\"x-user-defined-thing\">", 0},
        {"inside a comment", "<!-- <meta charset=\"big5\"> --><title>x</title>", 0},
        {"a comment, then the declaration", "<!-- <meta charset=\"big5\"> --><meta charset=\"gbk\">", 936},
        {"a tag merely starting with meta", "<metadata charset=\"gbk\">", 0},
        {"meta in mixed case after other tags", "<p>a</p><br><MeTa charset=big5>", 950},
        {"a meta tag only inside another tag's value", "<a title=\"<meta charset=gbk>\">x</a>", 0},
        {"charset in the page's text, not in a tag", "<p>charset=gbk</p>", 0},
        {"an empty page", "", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(engine::DeclaredCodePage(c.page), c.codePage) << c.description;
}

// DeclaredCodePage searches only the first kDeclarationWindow bytes. A declaration whose closing >
// is the window's last byte is found; the same declaration moved one byte later is not.
TEST(DeclaredCodePage, LooksOnlyAtTheStartOfThePage)
{
    const std::string declaration = "<meta charset=\"big5\">";
    // The declaration is 21 bytes, so with a window of 1024 there would be 1003 spaces and then
    // the declaration. The subtraction is on size_t, so the window must be at least as long as the
    // declaration.
    const std::string inside =
        std::string(engine::kDeclarationWindow - declaration.size(), ' ') + declaration;
    EXPECT_EQ(engine::DeclaredCodePage(inside), 950);
    // One extra leading space pushes the closing > past the window, so a declaration only counts
    // when the whole of it lies inside the window.
    EXPECT_EQ(engine::DeclaredCodePage(" " + inside), 0);
}

// A nonzero forced code page wins over any declaration, and a declaration wins over the locale.
// source records which of the three supplied the code page.
TEST(ChoosePageEncoding, ForcedThenDeclaredThenTheLocale)
{
    const std::string utf8Page = "<meta charset=\"utf-8\">";
    const std::string plainPage = "<title>x</title>";
    const struct {
        const char* description;
        int forced;
        // The rows hold references to utf8Page and plainPage, so both strings must outlive the
        // loop below.
        const std::string& page;
        int codePage;
        CodePageSource source;
    } cases[] = {
        {"a forced code page beats the declaration", 936, utf8Page, 936, CodePageSource::Forced},
        {"a forced single-byte code page", 1252, utf8Page, 1252, CodePageSource::Forced},
        {"the declaration without a forced one", 0, utf8Page, 65001, CodePageSource::Declared},
        {"no declaration: the locale's", 0, plainPage, engine::LocaleCodePage(), CodePageSource::Locale},
    };
    for (const auto& c : cases) {
        // forced is 0 where nothing is forced. The locale row compares against LocaleCodePage(),
        // so it holds whatever locale the machine runs in.
        const engine::PageEncoding encoding = engine::ChoosePageEncoding(c.forced, c.page);
        EXPECT_EQ(encoding.codePage, c.codePage) << c.description;
        EXPECT_EQ(encoding.source, c.source) << c.description;
    }
}

// Labels are spelled as system locales name them, in mixed case and under older aliases. An empty
// label and an unknown one both give 0.
TEST(CodePageOfLabel, NamesThatSystemsUse)
{
    const struct {
        const char* label;
        int codePage;
    } cases[] = {
        {"GBK", 936},           {"CP936", 936}, {"EUC-CN", 936},  {"BIG5", 950},
        {"SHIFT_JIS", 932},     {"eucKR", 949}, {"UTF-8", 65001}, {"ANSI_X3.4-1968", 1252},
        {"ISO-8859-15", 28605}, {"", 0},        {"nonsense", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(engine::CodePageOfLabel(c.label), c.codePage) << c.label;
}

// Every code page the engine reads a label into is one the system decodes
// for the preview, with no library's optional tables behind it.
TEST(DecodeCodePage, EveryCodePageOfTheTableIsReadByTheSystem)
{
    // For each entry of the platform's charset table, the charset name must map back through
    // CodePageOfLabel to the same code page, and two ASCII letters must decode to "ab".
    for (const platform::CodePageName& entry : platform::kCodePages) {
        EXPECT_EQ(engine::CodePageOfLabel(entry.charset), entry.codePage) << entry.charset;
        std::string text;
        // For 1200 each letter is followed by a zero byte, and for 1201 each letter is preceded by
        // one. Every other code page gets the two bare bytes.
        const std::string ascii = entry.codePage == 1200   ? std::string("a\0b\0", 4)
                                  : entry.codePage == 1201 ? std::string("\0a\0b", 4)
                                                           : std::string("ab");
        EXPECT_TRUE(platform::DecodeCodePage(entry.codePage, ascii, text)) << entry.charset;
        EXPECT_EQ(text, "ab") << entry.charset;
    }
    // Each code page that may be forced must also have a charset name, meaning CharsetOfCodePage
    // returns non-null for it.
    for (const int codePage : engine::kForcibleCodePages)
        EXPECT_NE(platform::CharsetOfCodePage(codePage), nullptr) << codePage;
}

// Each label goes through CodePageOfLabel and then DecodeCodePage, and the result is compared as
// UTF-8 text. The rows with two words check that the space between them survives decoding in a
// multi-byte code page.
TEST(DecodeCodePage, TheTextOfEachEncodingSitesUse)
{
    const struct {
        const char* label;
        std::string bytes;
        const char* text;
    } cases[] = {
        {"gb2312", "\xCA\xD7\xD2\xB3 \xD0\xC2\xCE\xC5", "首页 新闻"},
        {"big5", "\xAD\xBA\xAD\xB6 \xB7\x73\xBB\x44", "首頁 新聞"},
        {"shift_jis", "\x93\xFA\x96\x7B", "日本"},
        {"euc-kr", "\xC7\xD1\xB1\xB9", "한국"},
        {"utf-8", "\xE9\xA6\x96\xE9\xA1\xB5", "首页"},
        {"windows-1252", "caf\xE9 \x80", "café €"},
        {"windows-1251", "\xEC\xE8\xF0", "мир"},
        {"koi8-r", "\xCD\xC9\xD2", "мир"},
        {"iso-8859-15", "\xA4", "€"},
    };
    for (const auto& c : cases) {
        std::string text;
        EXPECT_TRUE(platform::DecodeCodePage(engine::CodePageOfLabel(c.label), c.bytes, text)) << c.label;
        EXPECT_EQ(text, c.text) << c.label;
    }
}

// A broken character in the middle must not stop decoding in either multi-byte code page or in
// UTF-8. The text on both sides must survive, and something must fill the gap.
TEST(DecodeCodePage, ABrokenCharacterDoesNotEndTheText)
{
    for (const int codePage : {936, 950, 65001}) {
        std::string text;
        // The return value is ignored. Only what lands in text is checked, whatever the call
        // reports.
        platform::DecodeCodePage(codePage,
                                 std::string("ab\xFF\xFF"
                                             "cd"),
                                 text);
        EXPECT_EQ(text.substr(0, 2), "ab") << codePage;
        EXPECT_EQ(text.substr(text.size() - 2), "cd") << codePage;
        // More than four bytes of output means the bad bytes were replaced by at least one
        // character rather than dropped.
        EXPECT_GT(text.size(), 4U) << codePage << ": the bad bytes show as something";
    }
    std::string text;
    // A lone bad byte at the very end of UTF-8 input becomes exactly one U+FFFD replacement
    // character, encoded as EF BF BD.
    platform::DecodeCodePage(65001, std::string("a\xFF", 2), text);
    EXPECT_EQ(text, "a\xEF\xBF\xBD");
}

// A UTF-8 page whose caption holds "中" (E4 B8 AD): read as GBK, AD and the
// "<" behind it make one character, so the "<br>" would stay undecoded.
TEST(PageEncodingInTheRun, AUtf8PageDecodesItsCaptionsWhateverTheLocale)
{
    // The caption holds one character, a literal <br>, and then more text, all in UTF-8.
    const std::string caption = "\xE4\xB8\xAD<br>\xE8\x8F\x9C\xE5\x8D\x95";
    // Builds a page around the given head content, with a menu script whose vqm_ai call carries
    // the caption as its second argument. Only the head differs between the rows.
    auto page = [&](const std::string& head) {
        return "<html><head>" + head +
               "<script src=\"vqmenu.js\"></script></head><body><script>\n"
               "vqm_bm([\"m\",600,\"\",0,0,1,\"#ffffff\",\"#000080\",\"Tahoma\",9,\"bold\",\"none\",1,"
               "\"#c0c0c0\",150,22,2,\"\"]);\n"
               "vqm_ai([0,\"" +
               caption + "\",\"a.htm\",\"_self\",0]);\nvqm_em();\n</script></body></html>\n";
    };
    // This is the caption after decoding: the <br> has become the escaped \r\n inside the script
    // string, so finding it shows the caption was read as UTF-8.
    const std::string decoded = "\xE4\xB8\xAD\\r\\n\xE8\x8F\x9C\xE5\x8D\x95";
    const struct {
        const char* description;
        std::string head;
        int forced;
        bool captionDecoded;
        int codePage;
        CodePageSource source;
    } cases[] = {
        {"declared UTF-8", "<meta charset=\"utf-8\">", 0, true, 65001, CodePageSource::Declared},
        {"declared UTF-8, GBK forced", "<meta charset=\"utf-8\">", 936, false, 936, CodePageSource::Forced},
        {"declared GBK", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">", 0, false,
         936, CodePageSource::Declared},
    };
    // Each row writes its page into a fresh temporary directory and runs the whole PreparePage
    // driver on it.
    for (const auto& c : cases) {
        TempDir dir;
        const std::string path = dir.file("page.htm");
        WriteFile(path, page(c.head));
        engine::ConvertOptions options;
        options.backup = 0;
        engine::PageEncoding encoding;
        engine::EngineContext context;
        // 0 here means nothing is forced, so the page's declaration or the locale decides.
        context.codePage = c.forced;
        // PreparePage records its choice through this pointer, which is how the row's codePage and
        // source are checked afterwards.
        context.encoding = &encoding;
        std::string supportFolder;
        engine::PreparedPage prepared;
        // ASSERT stops the test on any result other than Converted, because the checks below read
        // prepared.newBytes.
        ASSERT_EQ(engine::PreparePage(path, options, supportFolder, context, prepared),
                  engine::ConvertResult::Converted)
            << c.description;
        const std::string after = prepared.newBytes;
        // captionDecoded is true only for the declared UTF-8 row. Reading the page as GBK, whether
        // forced or declared, leaves the caption undecoded. The whole output is printed when this
        // check fails.
        EXPECT_EQ(after.find(decoded) != std::string::npos, c.captionDecoded) << c.description << "\n"
                                                                              << after;
        EXPECT_EQ(encoding.codePage, c.codePage) << c.description;
        EXPECT_EQ(encoding.source, c.source) << c.description;
    }
}

}  // namespace
