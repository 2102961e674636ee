#include "resources/texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>


using engine::ConvertResult;
using engine::FileErrorKind;
using texts::TextId;

namespace {

TEST(Format, PutsInArgumentsByPosition)
{
    const struct {
        const char* pattern;
        std::vector<std::string> args;
        std::string expected;
    } cases[] = {
        {"%1 und %2", {"a", "b"}, "a und b"},
        {"%2 vor %1", {"a", "b"}, "b vor a"},  // a translation may reorder
        {"%1%1", {"ab"}, "abab"},
        {"没有找到 %1。", {"/网站/页.htm"}, "没有找到 /网站/页.htm。"},
        // An argument is never read as a pattern.
        {"<%1|%2>", {"%2 %1 %%", "x"}, "<%2 %1 %%|x>"},
        // A placeholder without an argument stays as written.
        {"%1 und %2", {"a"}, "a und %2"},
        {"%3", {}, "%3"},
        {"%%1 = %1", {"a"}, "%1 = a"},
        {"100%", {"a"}, "100%"},
        {"%0 %x %", {"a"}, "%0 %x %"},
        {"%10", {"a"}, "a0"},  // one digit only
        {"%9", {"1", "2", "3", "4", "5", "6", "7", "8", "9"}, "9"},
        {"", {"a"}, ""},
    };
    for (const auto& c : cases) {
        std::vector<texts::Arg> args(c.args.begin(), c.args.end());
        EXPECT_EQ(texts::FormatArgs(c.pattern, args), c.expected) << c.pattern;
    }
}

TEST(Format, TakesNumbersAndTextIds)
{
    EXPECT_EQ(texts::Format("%1 %2/%3", texts::Text(TextId::StatusProcessing), 12, std::size_t{340}),
              "正在处理... 12/340");
    EXPECT_EQ(texts::Format(TextId::ErrorConvertingPage, std::string("/s/a.htm"), "%1"),
              "转换“/s/a.htm”时出现错误:\r\n%1");
    EXPECT_EQ(texts::Format(TextId::ErrorCopyingFile, "a", "b", "c"), "复制“a”到“b”时出现错误:\r\nc");
}

TEST(StatusText, OneTextPerShownResult)
{
    const struct {
        ConvertResult result;
        std::optional<TextId> id;
        const char* text;
    } cases[] = {
        {ConvertResult::Failed, TextId::StatusFailed, "失败"},
        {ConvertResult::Converted, TextId::StatusDone, "完成"},
        {ConvertResult::NothingToConvert, TextId::StatusNothingToConvert, "没有需要转换的文件"},
        {ConvertResult::ReadOnlySkipped, TextId::StatusReadOnlySkipped, "文件为只读，已跳过"},
        {ConvertResult::OlderThan40, TextId::StatusOlderThan40, "早于 4.0 版本的菜单:"},
        {ConvertResult::InvalidCode, TextId::StatusInvalidCode, "无效的代码"},
        {ConvertResult::ForSecondConverter, std::nullopt, ""},
        {static_cast<ConvertResult>(0), std::nullopt, ""},
        {static_cast<ConvertResult>(3), std::nullopt, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(texts::StatusTextId(c.result), c.id) << engine::ToInt(c.result);
        EXPECT_STREQ(texts::StatusText(c.result), c.text) << engine::ToInt(c.result);
    }
}

TEST(FileErrorMessage, NamesThePathAndTheBackup)
{
    EXPECT_EQ(texts::FileErrorTextId(FileErrorKind::Unspecified), TextId::UnspecifiedFileError);
    EXPECT_EQ(texts::FileErrorTextId(FileErrorKind::FileNotFound), TextId::FileNotFound);
    EXPECT_EQ(texts::ToInt(texts::FileErrorTextId(FileErrorKind::SharingViolation)), 61867);
    EXPECT_EQ(texts::FileErrorTextId(FileErrorKind::EndOfFile), TextId::EndOfFile);

    const struct {
        FileErrorKind kind;
        std::string path;
        std::string backup;
        std::string expected;
    } cases[] = {
        {FileErrorKind::FileNotFound, "/site/a.htm", "", "没有找到 /site/a.htm。"},
        {FileErrorKind::BadPath, "/s/a.htm", "", "/s/a.htm 中包含无效的路径。"},
        {FileErrorKind::Unspecified, "/s/a.htm", "", "在对 /s/a.htm 进行访问时发生了一个不明错误。"},
        {FileErrorKind::DiskFull, "/s/a.htm", "/s/a.htm.bak",
         "在存取 /s/a.htm 时磁盘已满。\r\n页面原来的内容保存在 /s/a.htm.bak 中。"},
        // A path is put in as it is, even with a placeholder in its name.
        {FileErrorKind::AccessDenied, "/s/%1.htm", "/s/%1.htm[2].bak",
         "对 /s/%1.htm 的存取被拒绝。\r\n页面原来的内容保存在 /s/%1.htm[2].bak 中。"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(texts::FileErrorMessage(c.kind, c.path, c.backup), c.expected) << c.path;
        if (c.backup.empty()) { EXPECT_EQ(texts::FileErrorMessage(c.kind, c.path), c.expected) << c.path; }
    }
}

}  // namespace

namespace {

TEST(TextLanguage, EveryTextHasBothLanguagesAndTheSamePlaceholders)
{
    using texts::Language;
    for (int n = 0; n < 70000; ++n) {
        const std::optional<TextId> id = texts::FindTextId(n);
        if (!id) continue;
        const std::string chinese = texts::Text(*id, Language::Chinese);
        const std::string english = texts::Text(*id, Language::English);
        EXPECT_FALSE(english.empty()) << n;
        EXPECT_NE(chinese, english) << n;
        for (const char* placeholder : {"%1", "%2", "%3"})
            EXPECT_EQ(chinese.find(placeholder) == std::string::npos, english.find(placeholder) == std::string::npos)
                << n << " " << placeholder;
    }
}

TEST(TextLanguage, ATagNamesChineseEnglishOrNoLanguage)
{
    using texts::Language;
    struct Case {
        const char* tag;
        Language language;
    };
    const Case cases[] = {
        {"", Language::Chinese},          {"C", Language::Chinese},           {"POSIX", Language::Chinese},
        {"C.UTF-8", Language::Chinese},   {"zh", Language::Chinese},          {"zh_CN.UTF-8", Language::Chinese},
        {"zh_TW.Big5", Language::Chinese}, {"zh-Hans", Language::Chinese},    {"en", Language::English},
        {"en_US.UTF-8", Language::English}, {"de_DE@euro", Language::English}, {"ja_JP.eucJP", Language::English},
    };
    for (const Case& c : cases) EXPECT_EQ(texts::LanguageForTag(c.tag), c.language) << c.tag;
}

TEST(TextLanguage, TheCurrentLanguageChoosesTheText)
{
    texts::SetLanguage(texts::Language::English);
    EXPECT_STREQ(texts::StatusText(engine::ConvertResult::Converted), "Done");
    EXPECT_EQ(texts::FileErrorMessage(engine::FileErrorKind::FileNotFound, "/a.htm"), "/a.htm was not found.");
    texts::SetLanguage(texts::Language::Chinese);
    EXPECT_STREQ(texts::StatusText(engine::ConvertResult::Converted), "完成");
}

}  // namespace
