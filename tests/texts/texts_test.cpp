/*
 * Checks how the texts module words things. FormatArgs and Format fill %1–%9 placeholders and
 * %{n:one|other} plural choices, and the status and file-error lookups map engine results to text
 * ids and text. UndoOutcome, UndoLeftLine, StoppedRunLines, UnrecoveredPageMessage and
 * JournalUnwritableMessage word core reports. The language is process-wide state: each test here
 * that sets English switches back to Chinese before it ends, and the other tests take Chinese as
 * the language they compare against. The last group passes kMarked, so every spelled path and
 * system error shows up marked in the expected strings.
 */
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
    // The cases pin the placeholder rules. Only %1 to %9, one digit each, are replaced, and %%
    // becomes a literal %. A placeholder with no argument, and a lone or unknown %, stay as
    // written. Arguments are put in once and not scanned again. For example, "%10" with {"a"}
    // reads %1 and then a literal 0, giving "a0".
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
        // Each case's strings become texts::Arg values, and a failure is labelled with the
        // pattern.
        std::vector<texts::Arg> args(c.args.begin(), c.args.end());
        EXPECT_EQ(texts::FormatArgs(c.pattern, args), c.expected) << c.pattern;
    }
}

TEST(Format, TakesNumbersAndTextIds)
{
    // Arguments can be a text looked up by id, an int or a size_t. The "%1" passed as an argument
    // in the next check comes out literally and is not expanded again.
    EXPECT_EQ(texts::Format("%1 %2/%3", texts::Text(TextId::StatusProcessing), 12, std::size_t{340}),
              "正在处理... 12/340");
    EXPECT_EQ(texts::Format(TextId::ErrorConvertingPage, std::string("/s/a.htm"), "%1"),
              "转换“/s/a.htm”时出现错误:\r\n%1");
    EXPECT_EQ(texts::Format(TextId::ErrorCopyingFile, "a", "b", "c"), "复制“a”到“b”时出现错误:\r\nc");
}

// English counts take the plural form their number asks for; a text without
// the form, or with an argument it does not have, is left as it is.
TEST(Format, ChoosesThePluralFormByTheNumber)
{
    // Counts 0, 1, 2, 11 and 21 show that the English choice takes the singular only for exactly
    // 1, so 0, 11 and 21 all take "pages".
    const struct {
        std::size_t count;
        const char* english;
    } cases[] = {{0, "0 pages, 0 converted"}, {1, "1 page, 1 converted"}, {2, "2 pages, 2 converted"},
                 {11, "11 pages, 11 converted"}, {21, "21 pages, 21 converted"}};
    for (const auto& c : cases)
        EXPECT_EQ(texts::Format("%1 %{1:page|pages}, %2 converted", c.count, c.count), c.english);
    // %{2:...} refers to a second argument that is not passed, so it stays as written. %{1:one|}
    // with 1 picks its first form, and an empty second form is accepted.
    EXPECT_EQ(texts::Format("%{2:one|other} %{1:one|}", 1), "%{2:one|other} one");
    // Without its closing brace the plural choice is not recognised, and the text is left
    // untouched.
    EXPECT_EQ(texts::Format("%{1:one|other", 1), "%{1:one|other");
    texts::SetLanguage(texts::Language::English);
    EXPECT_EQ(texts::Format(TextId::UndoneOutcome, 1), "The conversion of 1 page was undone.");
    EXPECT_EQ(texts::Format(TextId::UndoneOutcome, 3), "The conversion of 3 pages was undone.");
    texts::SetLanguage(texts::Language::Chinese);
    // The Chinese text has no plural choice; the undo test below shows a count of 2 worded the
    // same way.
    EXPECT_EQ(texts::Format(TextId::UndoneOutcome, 1), "已撤销 1 个页面的转换。");
}

TEST(StatusText, OneTextPerShownResult)
{
    // ForSecondConverter and the raw values 0 and 3 have no shown text: StatusTextId gives nullopt
    // and StatusText gives an empty string, not a null pointer.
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
        // The result is streamed as its integer so that a failing case is identified.
        EXPECT_EQ(texts::StatusTextId(c.result), c.id) << engine::ToInt(c.result);
        EXPECT_STREQ(texts::StatusText(c.result), c.text) << engine::ToInt(c.result);
    }
}

TEST(StatusText, ADeclinedPageIsWordedByItsReason)
{
    using engine::DeclineReason;
    // A DeclineReason changes the text only together with InvalidCode. The checks below show None,
    // or a result other than InvalidCode, falling back to the result's own id.
    EXPECT_EQ(texts::StatusTextId(ConvertResult::InvalidCode, DeclineReason::ScriptWouldBreak),
              TextId::StatusScriptWouldBreak);
    EXPECT_STREQ(texts::StatusText(ConvertResult::InvalidCode, DeclineReason::ScriptWouldBreak),
                 "转换会破坏页面脚本，未转换");
    // Without a reason, or with a result it does not belong to, the result's own.
    EXPECT_EQ(texts::StatusTextId(ConvertResult::InvalidCode, DeclineReason::None), TextId::StatusInvalidCode);
    EXPECT_EQ(texts::StatusTextId(ConvertResult::Converted, DeclineReason::ScriptWouldBreak), TextId::StatusDone);
    // DeclineReasonName gives the enumerator's name for a real reason and nullptr for None.
    EXPECT_STREQ(engine::DeclineReasonName(DeclineReason::ScriptWouldBreak), "ScriptWouldBreak");
    EXPECT_EQ(engine::DeclineReasonName(DeclineReason::None), nullptr);
}

TEST(FileErrorMessage, NamesThePathAndTheBackup)
{
    EXPECT_EQ(texts::FileErrorTextId(FileErrorKind::Unspecified), TextId::UnspecifiedFileError);
    EXPECT_EQ(texts::FileErrorTextId(FileErrorKind::FileNotFound), TextId::FileNotFound);
    // Pins the numeric value of the SharingViolation text id as read through texts::ToInt.
    EXPECT_EQ(texts::ToInt(texts::FileErrorTextId(FileErrorKind::SharingViolation)), 61867);
    EXPECT_EQ(texts::FileErrorTextId(FileErrorKind::EndOfFile), TextId::EndOfFile);

    // A non-empty backup adds a second line after "\r\n" naming where the page's old content is
    // kept. A path containing %1 is put in literally and is not read as a placeholder.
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
        // Without a backup, the overload that takes no backup must give the same text as passing
        // an empty one.
        if (c.backup.empty()) {
            EXPECT_EQ(texts::FileErrorMessage(c.kind, c.path), c.expected) << c.path;
        }
    }
}

}  // namespace

namespace {

TEST(TextLanguage, EveryTextHasBothLanguagesAndTheSamePlaceholders)
{
    using texts::Language;
    // Tries every integer below 70000 and skips those FindTextId does not know, so every id in
    // that range is checked without keeping a list of them.
    for (int n = 0; n < 70000; ++n) {
        const std::optional<TextId> id = texts::FindTextId(n);
        if (!id) continue;
        const std::string chinese = texts::Text(*id, Language::Chinese);
        const std::string english = texts::Text(*id, Language::English);
        EXPECT_FALSE(english.empty()) << n;
        EXPECT_NE(chinese, english) << n;
        // Each of %1, %2 and %3 must appear in both languages or in neither, so no translation
        // drops or adds an argument.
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
    // Empty, C, POSIX, C.UTF-8 and every zh tag give Chinese. Any other named language gives
    // English, even one that is neither English nor Chinese.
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
    // Once English is set, StatusText and FileErrorMessage follow it without a language argument;
    // Chinese is restored afterwards.
    texts::SetLanguage(texts::Language::English);
    EXPECT_STREQ(texts::StatusText(engine::ConvertResult::Converted), "Done");
    EXPECT_EQ(texts::FileErrorMessage(engine::FileErrorKind::FileNotFound, "/a.htm"), "/a.htm was not found.");
    texts::SetLanguage(texts::Language::Chinese);
    EXPECT_STREQ(texts::StatusText(engine::ConvertResult::Converted), "完成");
}

}  // namespace

namespace {

// A face's spelling that leaves its marks, so that a test sees every path
// and every system error go through it.
std::string MarkedPath(const std::string& path)
{
    // Wraps a path in angle brackets, e.g. "/s/a.htm" becomes "</s/a.htm>", so an expected text
    // proves the path went through the Spelling.
    return "<" + path + ">";
}

std::string MarkedError(int code)
{
    // Example: code 13 becomes "E13".
    return "E" + std::to_string(code);
}

constexpr texts::Spelling kMarked{MarkedPath, MarkedError};

TEST(OutcomeWording, AnUndoSaysWhatItTookBackOrWhyNot)
{
    using Status = core::UndoReport::Status;
    // Every report carries runId r7, error 13 and one page left alone. So each case also shows
    // that the left page never reaches the outcome, and that only the JournalError wording uses
    // the error code.
    auto report = [](Status status, std::size_t pages = 0, std::size_t removed = 0,
                     std::size_t restored = 0) {
        core::UndoReport undo;
        undo.status = status;
        undo.runId = "r7";
        undo.error = 13;
        undo.undone.assign(pages, "/s/a.htm");
        undo.filesRemoved = removed;
        undo.filesRestored = restored;
        // A page left alone is worded on its own line, never in the outcome.
        undo.left.push_back({"/s/b.htm", "/s/b.htm.bak", core::UndoReport::Reason::PageChanged, 0});
        return undo;
    };
    // The runtime-files sentence follows the separator whenever a file was removed or restored,
    // even with no page undone. With pages only, the sentence is left out.
    const struct {
        const char* name;
        core::UndoReport undo;
        TextId id;
        std::string text;
    } cases[] = {
        {"pages only", report(Status::Done, 2), TextId::UndoneOutcome, "已撤销 2 个页面的转换。"},
        {"pages and runtime files", report(Status::Done, 2, 3, 1), TextId::UndoneOutcome,
         "已撤销 2 个页面的转换。|运行文件：删除了 3 个，恢复了 1 个。"},
        {"runtime files put back only", report(Status::Done, 0, 0, 1), TextId::UndoneOutcome,
         "已撤销 0 个页面的转换。|运行文件：删除了 0 个，恢复了 1 个。"},
        {"no run", report(Status::NoRun), TextId::UndoNoRun, "没有找到可以撤销的转换。"},
        {"no backups", report(Status::NoBackups), TextId::UndoNoBackups,
         "这次转换没有制作备份文件，无法撤销。"},
        {"not finished", report(Status::NotFinished), TextId::UndoNotFinished,
         "转换 r7 没有正常结束，无法撤销。"},
        {"undone before", report(Status::AlreadyUndone), TextId::UndoAlreadyDone, "转换 r7 已经被撤销。"},
        {"busy", report(Status::Busy), TextId::UndoBusy, "转换 r7 正在进行，无法撤销。"},
        {"journal unwritable", report(Status::JournalError), TextId::UndoJournalError,
         "无法写入转换 r7 的记录：E13"},
    };
    for (const auto& c : cases) {
        // Passing "|" as the sentence separator makes the join visible in the expected text.
        const texts::Worded outcome = texts::UndoOutcome(c.undo, kMarked, "|");
        EXPECT_EQ(outcome.id, c.id) << c.name;
        EXPECT_EQ(outcome.text, c.text) << c.name;
    }
}

TEST(OutcomeWording, APageAnUndoLeftAloneIsNamedWithWhy)
{
    using Reason = core::UndoReport::Reason;
    const struct {
        Reason reason;
        std::string text;
    } cases[] = {
        {Reason::PageChanged, "</s/a.htm> 在转换后已被修改，没有撤销。"},
        {Reason::BackupMissing, "</s/a.htm> 的备份 </s/a.htm.bak> 已不存在，没有撤销。"},
        {Reason::BackupChanged, "</s/a.htm> 的备份 </s/a.htm.bak> 已被修改，没有撤销。"},
        {Reason::WriteFailed, "无法撤销 </s/a.htm>：E28"},
    };
    // Only BackupMissing and BackupChanged name the backup, and only WriteFailed uses the error
    // code, 28, spelled as E28.
    for (const auto& c : cases)
        EXPECT_EQ(texts::UndoLeftLine({"/s/a.htm", "/s/a.htm.bak", c.reason, 28}, kMarked), c.text)
            << static_cast<int>(c.reason);
}

TEST(OutcomeWording, AStoppedRunSaysWhatItHadDone)
{
    // restored is fixed at 1, so the put-right line always shows both counts; the flags decide
    // which lines follow it.
    auto run = [](bool undo, std::size_t converted, bool notCopied, bool canUndo) {
        core::StoppedRun stopped;
        stopped.id = "r3";
        stopped.undo = undo;
        stopped.converted = converted;
        stopped.restored = 1;
        stopped.supportNotCopied = notCopied;
        stopped.canUndo = canUndo;
        return stopped;
    };
    const std::string putRight =
        "转换 r3 没有正常结束，已经恢复：2 个页面保留了转换结果，1 个页面恢复了原来的内容。";
    // An interrupted undo gives a single line of its own. In these cases, the not-copied line
    // appears only when supportNotCopied is set and at least one page was converted, and the undo
    // hint appears only when canUndo is set.
    const struct {
        const char* name;
        core::StoppedRun run;
        std::vector<std::string> lines;
    } cases[] = {
        {"an undo", run(true, 2, true, true), {"撤销转换 r3 时被中断，已经恢复；再撤销一次即可完成。"}},
        {"a run", run(false, 2, false, false), {putRight}},
        {"a run before its copy, with backups",
         run(false, 2, true, true),
         {putRight, "运行文件没有复制 (或没有复制完)。",
          "这次转换可以撤销 (html-convertor-cli --undo r3)。"}},
        // Nothing converted needs no runtime files.
        {"a run that converted nothing",
         run(false, 0, true, false),
         {"转换 r3 没有正常结束，已经恢复：0 个页面保留了转换结果，1 个页面恢复了原来的内容。"}},
    };
    for (const auto& c : cases) EXPECT_EQ(texts::StoppedRunLines(c.run), c.lines) << c.name;
}

TEST(OutcomeWording, APageNotPutBackNamesWhereItsOldBytesAre)
{
    // The id tells the forms apart. An empty copy path gives RecoveryFailedNoCopy and the error
    // code is not shown. With a copy, an error of 0 is worded as a changed copy instead of as an E
    // code.
    const struct {
        const char* name;
        core::UnrecoveredPage page;
        TextId id;
        std::string text;
    } cases[] = {
        {"no copy",
         {"/s/a.htm", "", 5},
         TextId::RecoveryFailedNoCopy,
         "无法恢复 </s/a.htm>：没有找到保存它原来内容的副本。"},
        {"a system error",
         {"/s/a.htm", "/j/a.old", 5},
         TextId::RecoveryFailed,
         "无法恢复 </s/a.htm>（E5）。它原来的内容保存在 </j/a.old> 中。"},
        {"a copy that changed",
         {"/s/a.htm", "/j/a.old", 0},
         TextId::RecoveryFailed,
         "无法恢复 </s/a.htm>（副本已被修改）。它原来的内容保存在 </j/a.old> 中。"},
    };
    for (const auto& c : cases) {
        const texts::Worded message = texts::UnrecoveredPageMessage(c.page, kMarked);
        EXPECT_EQ(message.id, c.id) << c.name;
        EXPECT_EQ(message.text, c.text) << c.name;
    }
}

TEST(OutcomeWording, ARunsErrorsSpellTheirPaths)
{
    core::ConversionReport run;
    run.journalFolder = "/home/u/.local/state/html-convertor";
    run.journalError = 30;
    // Both the journal folder and the error code go through kMarked.
    EXPECT_EQ(texts::JournalUnwritableMessage(run, kMarked),
              "无法在 </home/u/.local/state/html-convertor> 中写入转换记录（E30），没有转换任何文件。");

    // The FileError overload spells the path and the backup through the Spelling, while the string
    // overload tested earlier puts them in unmarked.
    EXPECT_EQ(texts::FileErrorMessage(core::FileError{FileErrorKind::FileNotFound, "/s/a.htm", ""}, kMarked),
              "没有找到 </s/a.htm>。");
    EXPECT_EQ(texts::FileErrorMessage(core::FileError{FileErrorKind::DiskFull, "/s/a.htm", "/s/a.htm.bak"},
                                      kMarked),
              "在存取 </s/a.htm> 时磁盘已满。\r\n页面原来的内容保存在 </s/a.htm.bak> 中。");
}

TEST(OutcomeWording, InTheCurrentLanguage)
{
    core::UndoReport undo;
    undo.status = core::UndoReport::Status::Done;
    undo.undone = {"/s/a.htm"};
    undo.filesRemoved = 9;
    texts::SetLanguage(texts::Language::English);
    // Both texts are taken while English is set and checked only after Chinese is restored, so a
    // failing check cannot leave English in place for later tests. filesRestored, left at 0, still
    // shows as "0 put back".
    const std::string english = texts::UndoOutcome(undo, kMarked, "\n").text;
    core::StoppedRun run;
    run.id = "r1";
    run.converted = 1;
    run.canUndo = true;
    const std::vector<std::string> lines = texts::StoppedRunLines(run);
    texts::SetLanguage(texts::Language::Chinese);
    EXPECT_EQ(english, "The conversion of 1 page was undone.\nRuntime files: 9 removed, 0 put back.");
    EXPECT_EQ(lines.back(), "This conversion can be undone (html-convertor-cli --undo r1).");
}

}  // namespace
