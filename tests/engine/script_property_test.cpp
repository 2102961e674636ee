// A property over generated pages, in every code page a user may force: a
// conversion never leaves a script that parsed before unparsable. Pages of
// the "sound" kind must convert with every edited script still parsing; on
// pages the conversion rules cannot help breaking (a frame name that holds
// the "}" ending its statement) the page-level conversion declines instead
// of writing a broken page.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/converters.h"
#include "engine/engine.h"
#include "engine/include_block.h"
#include "engine/page_encoding.h"
#include "engine/script_gate.h"
#include "support/test_files.h"

namespace engine {
namespace {

struct CodePageWords {
    int codePage;
    const char* label;
    std::vector<std::string> words;  // text in that code page, some with a trail byte 0x5C
};

const std::vector<CodePageWords>& Languages()
{
    static const std::vector<CodePageWords> languages = {
        {936, "gb2312", {"\xB2\xCB\xB5\xA5", "\x81\x5C", "\xCA\xD7\xD2\xB3"}},  // 菜单, a 0x5C trail, 首页
        {950, "big5", {"\xA5\x5C\xAF\xE0", "\xB3\x5C", "\xAD\xBA\xAD\xB6"}},    // 功能, 許, 首頁
        {932, "shift_jis", {"\x95\x5C", "\x83\x5C\x83\x74\x83\x67", "\x83\x81\x83\x6A\x83\x85\x81\x5B"}},
        {949, "euc-kr", {"\xB8\xDE\xB4\xBA", "\xC8\xA8"}},  // 메뉴, 홈
        {65001, "utf-8", {"\xE8\x8F\x9C\xE5\x8D\x95", "\xE2\x80\x94", "\xC3\xA9"}},
        {1252, "windows-1252", {"caf\xE9", "\x93quoted\x94", "na\xEFve"}},
    };
    return languages;
}

class PageMaker {
public:
    PageMaker(const CodePageWords& language, std::mt19937& rng) : language_(language), rng_(rng) {}

    bool adversarial = false;  // the page holds what the rules cannot convert soundly

    std::string Make()
    {
        std::string page = "<html><head><meta charset=\"" + std::string(language_.label) + "\">\r\n";
        page += "<title>" + Word() + "</title>\r\n";
        page += Include() + "\r\n";
        if (Chance(3)) page += "<script>var note = \"" + Word() + "\"; // " + Word() + "\r\n</script>\r\n";
        page += "</head><body>\r\n";
        const int menus = Chance(4) ? 2 : 1;
        const bool frames = Chance(3);
        for (int m = 0; m < menus; ++m) page += MenuScript(m, frames) + "<p>" + Word() + "</p>\r\n";
        page += "</body></html>\r\n";
        return page;
    }

private:
    bool Chance(int oneIn) { return std::uniform_int_distribution<int>(0, oneIn - 1)(rng_) == 0; }
    template <typename T>
    const T& Pick(const std::vector<T>& from)
    {
        return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(rng_)];
    }
    std::string Word() { return Pick(language_.words); }

    std::string Folder()
    {
        const std::vector<std::string> plain = {"",        "menu/", "js/",
                                                "../lib/", "a b/",  "http://cdn.example/m/"};
        switch (std::uniform_int_distribution<int>(0, 4)(rng_)) {
            case 0:
                return Word() + "/";  // a folder named in the page's code page
            case 1:
                return "js\\";  // written with a backslash
            default:
                return Pick(plain);
        }
    }

    // The runtime include in the spellings pages use, with other attributes around it.
    std::string Include()
    {
        const std::string value = Folder() + "vqm31.js";
        std::string source;
        switch (std::uniform_int_distribution<int>(0, 3)(rng_)) {
            case 0:
                source = "src=\"" + value + "\"";
                break;
            case 1:
                source = "SRC='" + value + "'";
                break;
            case 2:
                source = value.find(' ') == std::string::npos ? "src=" + value : "Src = \"" + value + "\"";
                break;
            default:
                source = "src\r\n\t=\t\"" + value + "\"";
                break;
        }
        const std::vector<std::string> before = {
            "",
            " language=\"JavaScript\"",
            " xsrc=\"a\"",
            " data-src='other/x.js'",
            " title='<img src=\"p.gif\">'",
            "\r\n type=\"text/javascript\"\r\n",
        };
        const std::vector<std::string> after = {"", " defer",
                                                " charset=\"" + std::string(language_.label) + "\""};
        return "<script" + Pick(before) + " " + source + Pick(after) + "></script>";
    }

    std::string Caption()
    {
        const std::vector<std::string> captions = {
            "\"" + Word() + "\"",
            "\"&lt;b&gt;" + Word() + "&lt;/b&gt;\"",
            "\"line<br>two\"",
            "\"&lt;/script&gt;\"",
            "\"say \\\"hi\\\" &amp; go\"",
            "'it\\'s &lt;i&gt;" + Word() + "&lt;/i&gt;'",
            "\"<img src=\\\"i.gif\\\">\"",
            "\"" + Word() + "\\\\\"",
        };
        return Pick(captions);
    }

    std::string FrameName()
    {
        std::vector<std::string> names = {
            "\"main\"",           "\"my frame\"",          "'left side'", "\"a\\\"b\"",
            "\"" + Word() + "\"", "parent.frames[1].name", "'x;y'",       "\"it's\"",
        };
        if (adversarial) names = {"\"a}b\"", "'{x}'"};
        return Pick(names);
    }

    std::string MenuScript(int index, bool frames)
    {
        std::string script = "<script language=\"JavaScript\">\r\n";
        const bool hidden = Chance(3);
        if (hidden) script += "<!--\r\n";
        const std::string name = "\"m" + std::to_string(index) + "\"";
        if (Chance(4))
            script += "vqm_bm([" + name + ",400,2,3,4,5,6,7,8,9,10,11,12,13,14]);\r\n";
        else
            script +=
                "vqm_bm([" + name + ",500,2,\"" + Word() + "\",4,5,6,7,8,9,10,11,12,13,14,15,16,17]);\r\n";
        const int items = std::uniform_int_distribution<int>(1, 4)(rng_);
        for (int i = 0; i < items; ++i)
            script += "vqm_ai([0," + Caption() + ",\"page" + std::to_string(i) + ".htm\"]);\r\n";
        if (Chance(3)) script += "vqm_sc([1,2]);\r\n";
        if (frames) {
            std::string with =
                "with(vq_ms[vq_cm-1]){ mcff = " + FrameName() + "; mcfn = " + std::to_string(index) + ";";
            if (Chance(2)) with += " mcfd = 250; mcfx = -1; mcfy = 10;";
            script += with + " }\r\n";
        }
        script += "vqm_em();\r\n";
        if (hidden) script += Chance(2) ? "//-->\r\n" : "-->\r\n";
        script += "</script>\r\n";
        return script;
    }

    const CodePageWords& language_;
    std::mt19937& rng_;
};

// Every script body of the page parses (an element that loads a file has none).
bool AllScriptsParse(std::string_view page, int codePage)
{
    for (const ScriptElement& element : FindScriptElements(page))
        if (!ScriptParses(page.substr(element.bodyStart, element.bodyEnd - element.bodyStart), codePage))
            return false;
    return true;
}

class ScriptProperty : public ::testing::TestWithParam<CodePageWords> {};

TEST_P(ScriptProperty, NoConvertedScriptBreaks)
{
    const CodePageWords& language = GetParam();
    std::mt19937 rng(static_cast<unsigned>(20261213 + language.codePage));
    testfiles::TempDir dir;
    int parsedBefore = 0;
    int converted = 0;
    int declined = 0;
    for (int i = 0; i < 600; ++i) {
        PageMaker maker(language, rng);
        maker.adversarial = i % 10 == 9;
        const std::string page = maker.Make();
        ASSERT_EQ(DeclaredCodePage(page), language.codePage);
        if (!AllScriptsParse(page, language.codePage)) continue;
        ++parsedBefore;

        // The rules on the text, no check: on sound pages nothing breaks.
        std::string text = page;
        EditList edits;
        const MenuTextOutcome outcome = ConvertMenuText(text, language.codePage, &edits);
        if (!maker.adversarial && outcome.result == ConvertResult::Converted) {
            ASSERT_TRUE(AllScriptsParse(text, language.codePage)) << testing::PrintToString(page) << "\n->\n"
                                                                  << testing::PrintToString(text);
        }

        // The whole conversion: what it would write always parses.
        const std::string path = dir / ("p" + std::to_string(i) + ".htm");
        testfiles::WriteFile(path, page);
        PageChanges changes;
        DeclineReason decline = DeclineReason::None;
        EngineContext context;
        context.changes = &changes;
        context.decline = &decline;
        std::string supportFolder;
        const ConvertResult result = ConvertPage(path, ConvertOptions{}, supportFolder, context);
        if (result == ConvertResult::Converted) {
            ++converted;
            const std::string written = ApplyEdits(changes.oldBytes, changes.edits);
            ASSERT_TRUE(AllScriptsParse(written, language.codePage)) << testing::PrintToString(page);
        }
        if (decline == DeclineReason::ScriptWouldBreak) {
            ++declined;
            EXPECT_TRUE(maker.adversarial) << testing::PrintToString(page);
            EXPECT_EQ(result, ConvertResult::InvalidCode);
        }
    }
    // The generator must make pages that parse, that convert and that are declined.
    EXPECT_GT(parsedBefore, 500);
    EXPECT_GT(converted, 400);
    EXPECT_GT(declined, 10);
}

INSTANTIATE_TEST_SUITE_P(CodePages, ScriptProperty, ::testing::ValuesIn(Languages()),
                         [](const auto& test) { return std::to_string(test.param.codePage); });

}  // namespace
}  // namespace engine
