/*
 * Holds the program's user-visible texts in a compile-time table, each row worded in Chinese and
 * English, and finds rows by id with a binary search. A process-wide language, set by SetLanguage
 * or derived from the locale variables, picks the column that Text returns when no language is
 * passed. FormatArgs fills "%N" placeholders and "%{N:one|other}" plural choices from the
 * arguments. The remaining functions turn engine and core results (page statuses, file errors,
 * journal failures, stopped runs, undo reports) into finished messages, passing paths and system
 * errors through a Spelling before they go into the text.
 */
#include "resources/texts.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <iterator>

namespace texts {
namespace {

// One row of the table; Text returns english only for Language::English and chinese for every
// other language value.
struct Entry {
    TextId id;
    const char* chinese;  // the program's own language
    const char* english;
};

// Kept sorted by id.
constexpr Entry kTable[] = {
    {TextId::PageAddFilesTitle, "选择要转换的 HTML 页面",
     "Choose the HTML pages to convert"},
    {TextId::PageSettingsTitle, "查看/更改设置",
     "Review or change the settings"},
    {TextId::PageConvertTitle, "转换文件",
     "Converting the files"},
    {TextId::PageFinishedTitle, "已完成",
     "Completed"},
    {TextId::PageCopySupportFilesTitle, "复制支持文件",
     "Copy the support files"},
    {TextId::PageNoticeTitle, "通知信息",
     "Notice"},
    {TextId::NoticeText,
     "注意:\r\n"
     "   * 7.* 版本的转换向导仅支持转换由 4.0 或更高版本的程序所创建的菜单。\r\n"
     "   * 它不可以转换跨框架菜单页面或者包含 JS 包含文件的页面。你必须使用新版本的 Veltrix "
     "程序打开 pgt 文件并重新生成文件。\r\n"
     "   * 当菜单内容类型为文本时，下列内容将必须被替换: "
     "替换“<br>”为“\\r\\n”、替换“&lt;”为“<”、替换“&gt;”为“>”、替换“&amp”为“&”。",
     "Please note:\r\n"
     "   * Version 7.* of the conversion wizard only converts menus created with version 4.0 or later of "
     "the program.\r\n"
     "   * It cannot convert cross-frame menu pages or pages that use JS include files. Open the pgt file "
     "in the new version of the Veltrix program and generate the files again.\r\n"
     "   * When the menu content type is text, the following must be replaced: “<br>” with “\\r\\n”, "
     "“&lt;” with “<”, “&gt;” with “>”, “&amp” with “&”."},
    {TextId::StatusFailed, "失败",
     "Failed"},
    {TextId::StatusDone, "完成",
     "Done"},
    {TextId::StatusProcessing, "正在处理...",
     "Processing..."},
    {TextId::StatusNothingToConvert, "没有需要转换的文件",
     "Nothing to convert"},
    {TextId::StatusOlderThan40, "早于 4.0 版本的菜单:",
     "Menu older than 4.0:"},
    {TextId::StatusInvalidCode, "无效的代码",
     "Invalid code"},
    {TextId::StatusReadOnlySkipped, "文件为只读，已跳过",
     "Read-only file, skipped"},
    {TextId::StatusScriptWouldBreak, "转换会破坏页面脚本，未转换",
     "Not converted: would break a script"},
    {TextId::ScriptWouldBreakExplained,
     "转换后，这个页面中的一段脚本将不再是有效的 JavaScript，浏览器会停止运行它(页面的菜单也会失效)。"
     "页面保持原样；请用新版本的 Veltrix 程序重新生成该菜单。",
     "After the conversion one of this page's scripts would no longer be valid JavaScript, and browsers "
     "would stop running it (the page's menu with it). The page is left as it is; generate its menu again "
     "with the new version of the Veltrix program."},
    {TextId::FileListHeadings, "文件\n状态",
     "File\nStatus"},
    {TextId::NoFilesChosen, "你没有选择任何要转换的文件。请点击“添加”按钮选择文件。",
     "You have not chosen any files to convert. Click “Add” to choose files."},
    {TextId::FilesAlreadyListed, "下列文件已位于该列表中并且无法被重新添加:%1",
     "The following files are already in the list and cannot be added again:%1"},
    {TextId::ErrorConvertingPage, "转换“%1”时出现错误:\r\n%2",
     "An error occurred while converting “%1”:\r\n%2"},
    {TextId::ConfirmQuitUnfinished, "不是所有的文件都已被转换。你确定你想要立即退出吗?",
     "Not all files have been converted. Are you sure you want to quit now?"},
    {TextId::ConfirmQuitBeforeCopy,
     "页面已经转换，但运行文件还没有复制: %1 个文件夹仍需要这些文件，在复制之前其中页面的菜单无法工作。"
     "你确定你想要立即退出吗?",
     "The pages were converted, but the runtime files were not copied yet: %1 folders still need them, and "
     "the menus of their pages do not work until they have them. Are you sure you want to quit now?"},
    {TextId::ErrorCopyingFile, "复制“%1”到“%2”时出现错误:\r\n%3",
     "An error occurred while copying “%1” to “%2”:\r\n%3"},
    {TextId::FileColumnHeading, "文件",
     "File"},
    {TextId::FolderColumnHeading, "文件夹",
     "Folder"},
    {TextId::InvalidFilter, "请输入一个有效的过滤",
     "Please enter a valid filter."},
    {TextId::NoFileMatchesFilter, "文件夹“%1”中没有与过滤“%2”相匹配的文件。",
     "No file in the folder “%1” matches the filter “%2”."},
    {TextId::NoFileInFolder, "文件夹“%1”中没有任何文件。",
     "There are no files in the folder “%1”."},
    {TextId::NoAssociatedApplication, "没有应用程序与此操作的指定文件有关联。",
     "No application is associated with the specified file for this operation."},
    {TextId::FolderScanGaps, "下列文件夹或文件无法读取，其中的页面没有添加:%1",
     "These folders or files could not be read; their pages were not added:%1"},
    {TextId::BackupNote, "页面原来的内容保存在 %1 中。",
     "The page’s original content is kept in %1."},
    {TextId::SummaryTotal, "总计已处理的文件:", "Files processed in all:"},
    {TextId::SummaryConverted, "发现并转换的 4.x 或 5.x 版本:", "Release 4.x or 5.x menus found and converted:"},
    {TextId::SummaryOlderThan40, "早于 4.0 版本的菜单:", "Menus older than release 4.0:"},
    {TextId::SummaryFailed, "转换失败的文件:", "Files that could not be converted:"},
    {TextId::SummaryNothingToConvert, "没有需要转换的文件:", "Files with nothing to convert:"},
    {TextId::SummaryInvalidCode, "无效的代码:", "Invalid code:"},
    {TextId::FoldersToCopyNote, "相关的支持文件必须被复制到下列文件夹。",
     "The support files must be copied into the following folders."},
    {TextId::SummaryUnreadableFolders, "无法读取的文件夹 (其中的页面没有处理):", "Folders that could not be read (their pages were not processed):"},
    {TextId::SummaryUnreachableFiles, "无法访问的文件 (没有处理):", "Files that could not be reached (not processed):"},
    {TextId::CliCannotReadFolder, "%1: 无法读取文件夹 %2: %3", "%1: cannot read the folder %2: %3"},
    {TextId::CliRuntimeFilesMissing,
     "%1: 第 7 版运行文件应位于 %2 (请从菜单工具中把它们复制到那里，或使用 --no-copy-support)",
     "%1: the release-7 runtime files belong in %2 (copy them there from your menu tool, or use "
     "--no-copy-support)"},
    {TextId::CliStopped, "%1: 在 %3 个页面中处理了 %2 个后停止；没有复制任何文件",
     "%1: stopped after %2 of %3 %{3:page|pages}; nothing was copied"},
    {TextId::CliUsageError, "%1: %2 (参见 --help)", "%1: %2 (see --help)"},
    {TextId::ProgressElapsed, "已用 %1", "%1 elapsed"},
    {TextId::ProgressLeft, "剩余约 %1", "about %1 left"},
    {TextId::ProgressWriting, "正在写入磁盘…", "writing to disk…"},
    {TextId::CliCannotReachFile, "%1: 无法访问文件 %2: %3", "%1: cannot reach the file %2: %3"},
    {TextId::CliStoppedAtOnce, "%1: 立即停止；下一次转换 (或 --recover) 会恢复它留下的页面",
     "%1: stopped at once; the next run (or --recover) puts right the pages it left"},
    {TextId::HelpDescription,
     "把由菜单工具 4.x 或 5.x 版本制作的菜单页面就地升级为第 7 版菜单脚本，"
     "并把九个第 7 版运行文件复制到每个收到已转换页面的文件夹中。",
     "Upgrades pages with menus of menu tool release 4.x or 5.x to the release-7 menu script, in place, "
     "and copies the nine release-7 runtime files into every folder that received a converted page."},
    {TextId::HelpHelp, "显示此帮助并退出。", "Print this help and exit."},
    {TextId::HelpVersion, "显示版本并退出。", "Print the version and exit."},
    {TextId::HelpFilter, "文件夹的扩展名列表，以“;”分隔 (默认为“htm;html”；“*.htm”即“htm”；多个 --filter 合在一起)。",
     "Extension list for folders, separated by \";\" (default \"htm;html\"; \"*.htm\" means \"htm\"; several --filter add up)."},
    {TextId::HelpAllFiles, "取文件夹中的所有文件。", "Take every file of a folder."},
    {TextId::HelpNoRecursive, "不搜索子文件夹。", "Do not search sub-folders."},
    {TextId::HelpNoBackup, "不为已转换的页面制作“.bak”备份。", "Make no \".bak\" copies of converted pages."},
    {TextId::HelpNoKeepTime, "已转换的页面采用改写时的时间。", "Converted pages take the time of the rewrite."},
    {TextId::HelpConvertReadOnly, "也转换只读页面。", "Convert read-only pages too."},
    {TextId::HelpCodePage,
     "页面的代码页: auto (默认，也可写 0: 每个页面用它自己声明的编码，没有声明时用区域设置的代码页)，"
     "或强制所有页面使用 936、950、932、949、65001 或 1252。",
     "Code page of the pages: auto (the default, also 0: each page in the encoding it declares, else the "
     "locale's), or 936, 950, 932, 949, 65001 or 1252 forced on every page."},
    {TextId::HelpNoCopySupport, "不复制九个运行文件。", "Do not copy the nine runtime files."},
    {TextId::HelpDryRun, "只在内存中转换: 报告将会发生的情况，不写入任何内容 (与 --undo 或 --recover 一起时，报告它们将会做什么)。",
     "Convert in memory only: report what would happen, write nothing (with --undo or --recover: report what "
     "they would do)."},
    {TextId::HelpJson, "在标准输出上打印一个 JSON 报告，代替文本报告。",
     "Print one JSON report on stdout instead of the text report."},
    {TextId::HelpJobs, "同时转换的页面数 (默认: 每个处理器一个；1: 逐个转换)。",
     "Pages converted at the same time (default: one per processor; 1: one after the other)."},
    {TextId::HelpPath, "一个页面文件，或一个文件夹 (转换其中匹配的文件)。",
     "A page file, or a folder whose matching files are converted."},
    {TextId::HelpQuiet, "不在终端上显示进度行。", "Show no progress line on the terminal."},
    {TextId::HelpLang, "消息和报告的语言: zh (中文) 或 en (英文)；默认取自 LANGUAGE、LC_ALL、LC_MESSAGES 和 LANG。",
     "Language of the messages and the report: zh (Chinese) or en (English); by default from LANGUAGE, "
     "LC_ALL, LC_MESSAGES and LANG."},
    {TextId::HelpFilesFrom, "从文件 FILE 中读取更多的 PATH，每行一个 (“-”为标准输入；与 -0 一起时以 NUL 分隔)。",
     "Read more PATHs from FILE, one a line (\"-\": standard input; with -0, each ended by a NUL)."},
    {TextId::HelpNull, "--files-from 中的名称以 NUL 分隔；文本报告中每个页面写作路径、NUL、状态、NUL。",
     "Names in --files-from end in NUL; in the text report each page is its path, a NUL, its status, a NUL."},
    {TextId::UsageNoPath, "没有给出 PATH", "no PATH given"},
    {TextId::UsageEmptyPath, "给出了一个空的 PATH", "an empty PATH was given"},
    {TextId::UsageEmptyFilter, "--filter 至少需要一个扩展名", "--filter needs at least one extension"},
    {TextId::UsageBadCodePage, "--code-page 只接受 auto、936、950、932、949、65001 或 1252，而不是“%1”",
     "--code-page takes auto, 936, 950, 932, 949, 65001 or 1252, not \"%1\""},
    {TextId::UsageBadJobs, "--jobs 需要一个从 1 到 256 的数字，而不是“%1”",
     "--jobs needs a number from 1 to 256, not \"%1\""},
    {TextId::UsageBadLanguage, "--lang 只接受 zh 或 en，而不是“%1”", "--lang takes zh or en, not \"%1\""},
    {TextId::UsageUnknownArgument, "不认识的参数“%1”", "unknown argument \"%1\""},
    {TextId::UsageNeedsValue, "%1 需要一个值", "%1 needs a value"},
    {TextId::UsageTakesNoValue, "%1 不接受值", "%1 takes no value"},
    {TextId::UsageBadCommandLine, "无法理解命令行 (%1)", "the command line cannot be understood (%1)"},
    {TextId::HelpDiff,
     "不写入任何内容 (同 --dry-run)，在标准输出上为每个将被转换的页面 (与 --undo 一起时为每个将被撤销的页面) 打印统一格式的差异；文本报告转到标准错误。",
     "Write nothing (as --dry-run) and print a unified diff on stdout for each page that would be "
     "converted (with --undo: taken back); the text report goes to stderr."},
    {TextId::HelpUnified, "差异中每处改动前后的上下文行数 (默认 3)。",
     "Lines of context around each change in the diff (default 3)."},
    {TextId::HelpColor, "差异的颜色: auto (标准输出是终端时)、always 或 never。",
     "Colour the diff: auto (when stdout is a terminal), always or never."},
    {TextId::UsageBadContext, "-U 需要一个从 0 到 100000 的行数，而不是“%1”",
     "-U needs a number of lines from 0 to 100000, not \"%1\""},
    {TextId::UsageBadColor, "--color 只接受 auto、always 或 never，而不是“%1”",
     "--color takes auto, always or never, not \"%1\""},
    {TextId::HelpLabelUsage, "用法", "Usage"},
    {TextId::HelpLabelOptions, "选项", "Options"},
    {TextId::HelpLabelArguments, "参数", "Arguments"},
    {TextId::HelpLabelList, "列表", "LIST"},
    {TextId::UsageNotWithMode, "%1 不能与 %2 一起使用 (它在那里没有作用)", "%1 has no effect with %2 and is refused"},
    {TextId::HelpGroupPages, "选择页面", "Which pages"},
    {TextId::HelpGroupConversion, "转换方式", "How the pages are converted"},
    {TextId::HelpGroupPreview, "预览", "Preview"},
    {TextId::HelpGroupReport, "报告", "Report"},
    {TextId::HelpGroupRuns, "转换记录", "Earlier runs"},
    {TextId::HelpGroupOther, "其他", "Other"},
    {TextId::UsageNeedsDiff, "%1 只能与 --diff 一起使用", "%1 only goes with --diff"},
    {TextId::UsageFilterNeverMatches,
     "--filter 只接受扩展名 (如 htm 或 *.htm)；“%1”中有通配符或文件夹，不会匹配任何文件",
     "--filter takes extensions (such as htm or *.htm); \"%1\" holds a wildcard or a folder and would match no file"},
    {TextId::UsageFilesFromUnreadable, "无法读取 --files-from 的文件 %1: %2", "cannot read the --files-from file %1: %2"},
    {TextId::RecoveredPages, "上一次转换没有正常结束，已为 %1 个页面恢复了原来的内容。",
     "The last conversion did not end normally: %1 %{1:page was|pages were} given back %{1:its|their} old content."},
    {TextId::RecoveryFailed, "无法恢复 %1（%2）。它原来的内容保存在 %3 中。",
     "%1 could not be put back (%2). Its old content is kept in %3."},
    {TextId::RecoveryFailedNoCopy, "无法恢复 %1：没有找到保存它原来内容的副本。",
     "%1 could not be put back: no copy of its old content was found."},
    {TextId::CopyNoLongerOld, "副本已被修改", "the copy was changed"},
    {TextId::RecoveredPagesHeading, "已恢复的页面:", "Pages put back:"},
    {TextId::UndoRunButton, "撤销本次转换(&U)", "&Undo this conversion"},
    {TextId::ConfirmUndoRun, "确定要撤销本次转换吗?\r\n已转换的页面将恢复为原来的内容，它们的备份文件将被删除。",
     "Undo this conversion?\r\nThe converted pages get their old content back and their backups are removed."},
    {TextId::UndoneOutcome, "已撤销 %1 个页面的转换。", "The conversion of %1 %{1:page|pages} was undone."},
    {TextId::UndoPageChanged, "%1 在转换后已被修改，没有撤销。", "%1 was changed after the conversion and was left alone."},
    {TextId::UndoBackupMissing, "%1 的备份 %2 已不存在，没有撤销。", "The backup %2 of %1 is gone; the page was left alone."},
    {TextId::UndoBackupChanged, "%1 的备份 %2 已被修改，没有撤销。",
     "The backup %2 of %1 was changed; the page was left alone."},
    {TextId::UndoWriteFailed, "无法撤销 %1：%2", "%1 could not be undone: %2"},
    {TextId::UndoNoBackups, "这次转换没有制作备份文件，无法撤销。", "This conversion made no backups and cannot be undone."},
    {TextId::UndoNoRun, "没有找到可以撤销的转换。", "No conversion to undo was found."},
    {TextId::UndoNotFinished, "转换 %1 没有正常结束，无法撤销。", "The conversion %1 did not end normally and cannot be undone."},
    {TextId::UndoAlreadyDone, "转换 %1 已经被撤销。", "The conversion %1 was undone already."},
    {TextId::UndoBusy, "转换 %1 正在进行，无法撤销。", "The conversion %1 is under way and cannot be undone."},
    {TextId::UndoJournalError, "无法写入转换 %1 的记录：%2", "The journal of the conversion %1 cannot be written: %2"},
    {TextId::JournalUnwritable, "无法在 %1 中写入转换记录（%2），没有转换任何文件。",
     "No run journal can be written in %1 (%2); nothing was converted."},
    {TextId::HelpRecover, "只恢复上一次被中断的转换留下的页面，然后退出 (有页面无法恢复时退出状态为 1)。",
     "Only put back the pages a stopped run left half done, then exit (1 when a page could not be put back)."},
    {TextId::HelpUndo, "撤销最后一次带备份转换了页面且还没有撤销的转换 (或 RUN，见 --list-runs): 它转换的页面恢复为备份的内容，备份被删除，它复制的运行文件也被撤回。",
     "Take back the last run that converted pages with backups and is not undone yet (or the run RUN, see "
     "--list-runs): the pages it converted get their backups' bytes back, the backups go, and so does its "
     "runtime copy."},
    {TextId::HelpListRuns, "列出转换记录文件夹中保存的转换，然后退出。", "List the runs kept in the journal folder and exit."},
    {TextId::UsageModeAlone, "--recover、--undo 和 --list-runs 只能单独使用", "--recover, --undo and --list-runs go alone"},
    {TextId::UsageModeTakesNoPath, "--recover、--undo 和 --list-runs 不接受 PATH", "--recover, --undo and --list-runs take no PATH"},
    {TextId::RunListLine, "%1\t%2\t%3\t%4 个页面，已转换 %5 个，%6\t%7", "%1\t%2\t%3\t%4 %{4:page|pages}, %5 converted, %6\t%7"},
    {TextId::RunStateRunning, "进行中", "under way"},
    {TextId::RunStateFinished, "已完成", "finished"},
    {TextId::RunStateRecovered, "已恢复", "recovered"},
    {TextId::RunWithBackups, "有备份", "backups"},
    {TextId::RunWithoutBackups, "无备份", "no backups"},
    {TextId::RunCanBeUndone, "可以撤销", "can be undone"},
    {TextId::RunUndone, "已撤销", "undone"},
    {TextId::RunCannotBeUndone, "不能撤销", "cannot be undone"},
    {TextId::RunCannotBeUndoneWhy, "不能撤销：%1", "cannot be undone: %1"},
    {TextId::RunIdLine, "转换记录: %1", "Run: %1"},
    {TextId::RunNotUndoable, "这次转换没有制作备份文件，无法撤销。", "This run made no backups and cannot be undone."},
    {TextId::RunStateWaiting, "中途停止，等待恢复", "stopped in the middle, waits for its recovery"},
    {TextId::RunStateStopped, "在最后一个页面之前被停止", "stopped before its last page"},
    {TextId::RunStateUndoUnderWay, "正在撤销", "undo under way"},
    {TextId::RecoveredRun, "转换 %1 没有正常结束，已经恢复：%2 个页面保留了转换结果，%3 个页面恢复了原来的内容。",
     "The conversion %1 did not end normally and was put right: %2 %{2:page keeps its|pages keep their} "
     "conversion, %3 %{3:page got its|pages got their} old content back."},
    {TextId::RecoveredUndo, "撤销转换 %1 时被中断，已经恢复；再撤销一次即可完成。",
     "The undo of the conversion %1 was interrupted and was put right; undo it again to finish."},
    {TextId::RecoveredRunNotCopied, "运行文件没有复制 (或没有复制完)。", "The runtime files were not copied (or not all)."},
    {TextId::RecoveredRunCanUndo, "这次转换可以撤销 (html-convertor-cli --undo %1)。",
     "This conversion can be undone (html-convertor-cli --undo %1)."},
    {TextId::RecoveryPagesMissing,
     "%1 个页面不存在 (网站可能已被移走，或它所在的驱动器没有连接)。它们的转换要等页面回来后再恢复:",
     "%1 %{1:page is|pages are} missing (the site may have moved, or its drive is not connected). Their conversion will be "
     "put right once the pages are back:"},
    {TextId::RunListFolder, "文件夹 %1", "folder %1"},
    {TextId::RunListFiles, "运行文件新增 %1 个，替换 %2 个", "runtime files: %1 added, %2 replaced"},
    {TextId::RunWhyRunning, "还没有结束", "it has not ended"},
    {TextId::RunWhyNoBackups, "没有备份", "no backups"},
    {TextId::RunWhyNothing, "没有带备份的页面需要撤销", "no page with a backup left to undo"},
    {TextId::UndoneFiles, "运行文件：删除了 %1 个，恢复了 %2 个。", "Runtime files: %1 removed, %2 put back."},
    {TextId::UndoProgress, "正在撤销", "Undoing"},
    {TextId::RunStateUndoWaiting, "撤销中途停止，等待恢复", "undo stopped in the middle, waits for its recovery"},
    {TextId::UndoPlanHeading, "预演，没有写入任何内容: 撤销转换 %1 会恢复下列页面 (共 %2 个):",
     "Dry run, nothing was written: the undo of the run %1 would take back these pages (%2 in all):"},
    {TextId::UndoPlanFiles, "运行文件：会删除 %1 个，恢复 %2 个。", "Runtime files: %1 would be removed, %2 put back."},
    {TextId::RecoveryPlanNone, "预演，没有写入任何内容: 没有需要恢复的转换。",
     "Dry run, nothing was written: no stopped run waits for its recovery."},
    {TextId::RecoveryPlanRun, "转换 %1 (%2) 没有正常结束；--recover 会恢复它 (页面: %3，已转换: %4)。",
     "The run %1 (%2) did not end; --recover would put it right (pages: %3, converted: %4)."},
    {TextId::HelpUtf8,
     "在 Windows 上管道和文件也得到 UTF-8 文本 (否则是控制台的代码页，没有控制台时是系统的 ANSI 代码页)；"
     "环境变量 HTML_CONVERTOR_UTF8=1 也一样。JSON 总是 UTF-8。",
     "On Windows, write UTF-8 text to a pipe or a file too (else the console's code page, or the system's ANSI "
     "code page without a console); HTML_CONVERTOR_UTF8=1 does the same. JSON is always UTF-8."},
    {TextId::RecoveryPlanCopy, "它的运行文件没有复制完；--recover 会把运行文件复制到以下文件夹：",
     "Its runtime files were not all copied; --recover would copy them into these folders:"},
    {TextId::JournalEndUnwritable, "无法在 %1 中写完转换记录（%2）。页面已经转换；下次启动时会把这次转换补全。",
     "The end of the run could not be written to its journal in %1 (%2). The pages are converted; the next "
     "start puts the run right."},
    {TextId::RecoveredCopyCompleted, "运行文件现在已经复制：%1 个已复制，%2 个无法复制。",
     "The runtime files were copied now: %1 copied, %2 could not be."},
    {TextId::RecoveredCopyPending, "运行文件没有复制到以下文件夹：", "The runtime files were not copied into these folders:"},
    {TextId::CopyStoppedFoldersLeft, "运行文件的复制被中断，以下文件夹还没有复制完 (下次启动时会补全)：",
     "The copy of the runtime files was stopped; these folders are not complete (the next start completes them):"},
    {TextId::RunStateCopyStopped, "复制未完成", "copy stopped"},
    {TextId::HelpCopySupport, "把运行文件复制到转换 RUN (默认: 复制没有完成的、或最近一次的转换) 的页面所在的支持文件夹中，然后退出。",
     "Copy the runtime files into the support folders of the run RUN (default: the newest whose copy did not end, "
     "else the newest), then exit."},
    {TextId::CopyNoRun, "没有找到有支持文件夹的转换。", "No run with support folders was found."},
    {TextId::StatusNotCopied, "未复制", "not copied"},
    {TextId::RecoveryCopyNow, "现在把运行文件复制到这些文件夹吗？", "Copy the runtime files into these folders now?"},
    {TextId::JournalStoppedRun,
     "无法在 %1 中写入转换记录：%2。转换在此停止：报告为已转换的页面已经转换，其余页面没有改动；下次启动时会把这次转换补全。",
     "The run's journal in %1 could not be written: %2. The run stopped there: the pages reported converted are "
     "converted, the others were not touched; the next start puts the run right."},
    {TextId::UndoStopped, "%1: 撤销在 %3 个页面中撤回了 %2 个后停止；%1 --undo %4 会完成它",
     "%1: the undo stopped after taking back %2 of %3 %{3:page|pages}; %1 --undo %4 completes it"},
    {TextId::AppTitle, "Veltrix 转换向导",
     "Veltrix Conversion Wizard"},
    {TextId::UnspecifiedFileError, "在对 %1 进行访问时发生了一个不明错误。",
     "An unknown error occurred while accessing %1."},
    {TextId::FileNotFound, "没有找到 %1。",
     "%1 was not found."},
    {TextId::BadPath, "%1 中包含无效的路径。",
     "%1 contains an invalid path."},
    {TextId::TooManyOpenFiles, "无法打开 %1 因为太多文件已被打开。",
     "%1 could not be opened because too many files are open."},
    {TextId::AccessDenied, "对 %1 的存取被拒绝。",
     "Access to %1 was denied."},
    {TextId::InvalidHandle, "一个无效的文件柄与 %1 相关联。",
     "An invalid file handle was associated with %1."},
    {TextId::RemoveCurrentDir, "无法删除 %1 因为它是当前目录。",
     "%1 could not be removed because it is the current folder."},
    {TextId::DirectoryFull, "该目录已满，无法创建 %1。",
     "%1 could not be created because the folder is full."},
    {TextId::BadSeek, "对 %1 进行查找失败。",
     "Seeking in %1 failed."},
    {TextId::HardwareIO, "在存取 %1 时一个硬件输入/输出错误被报告。",
     "A hardware input/output error was reported while accessing %1."},
    {TextId::SharingViolation, "在存取 %1 时发生共享违例。",
     "A sharing violation occurred while accessing %1."},
    {TextId::LockViolation, "在存取 %1 时发生锁违例。",
     "A lock violation occurred while accessing %1."},
    {TextId::DiskFull, "在存取 %1 时磁盘已满。",
     "The disk was full while accessing %1."},
    {TextId::EndOfFile, "试图越过其尾端对 %1 进行读写。",
     "An attempt was made to read or write %1 past its end."},
    {TextId::LinkLoop, "无法打开 %1，因为它的符号链接形成了循环。",
     "%1 could not be opened because its symbolic links lead round in a circle."},
    {TextId::NotAFile, "%1 不是普通文件 (而是管道、设备或套接字)，不能作为页面。",
     "%1 is no regular file (but a pipe, a device or a socket) and cannot be a page."},
    {TextId::ReadOnlyFileSystem, "%1 位于只读的文件系统上，无法写入。",
     "%1 is on a read-only file system and cannot be written."},
    {TextId::PathTooLong, "%1 的路径太长，系统无法打开。",
     "The path of %1 is longer than the system can open."},
};

// Checked at compile time: FindEntry's binary search needs the rows in ascending id order, so a
// row added out of place stops the build instead of becoming impossible to find.
static_assert(std::is_sorted(std::begin(kTable), std::end(kTable),
                             [](const Entry& a, const Entry& b) { return a.id < b.id; }));

// Takes a plain number rather than a TextId so that FindTextId can test numbers that may name no
// text; gives the matching row or nullptr.
const Entry* FindEntry(int n)
{
    // lower_bound stops at the first row whose id is not below n, which is the next larger id when
    // n has no row of its own.
    auto it = std::lower_bound(std::begin(kTable), std::end(kTable), n,
                               [](const Entry& e, int value) { return ToInt(e.id) < value; });
    // The found row is only taken when its id equals n: an n lying between two ids, or beyond the
    // last one, gives nullptr.
    return (it != std::end(kTable) && ToInt(it->id) == n) ? it : nullptr;
}

// The language Text(TextId) uses; atomic so that one thread may set it while others read it
// without a data race. It is Chinese until SetLanguage is called.
std::atomic<Language> currentLanguage{Language::Chinese};

}  // namespace

// Later Text(TextId) calls, in any thread, use the new language; texts already fetched, such as
// the ones strings::Find keeps, stay as they were.
void SetLanguage(Language language)
{
    currentLanguage = language;
}

Language CurrentLanguage()
{
    return currentLanguage;
}

Language LanguageForTag(std::string_view tag)
{
    // The language part of a locale tag is what comes before the first '_', '.', '@' or '-':
    // "en_US.UTF-8" gives "en", "zh-TW" gives "zh", "de@euro" gives "de".
    const std::string_view name = tag.substr(0, tag.find_first_of("_.@-"));
    // The plain C and POSIX locales, and a tag that is empty or starts with a separator, fall back
    // to Chinese, the program's own language.
    if (name.empty() || name == "C" || name == "POSIX") return Language::Chinese;
    // Any other name, such as "en" or "fr", gives English; only an all lower-case or all
    // upper-case "zh" stays Chinese, so a mixed "Zh" counts as English.
    return (name == "zh" || name == "ZH") ? Language::Chinese : Language::English;
}

// Reads the variables in the order listed and decides by the first one that is set and not empty,
// even when its tag names neither zh nor en; nullopt when none of them is set.
std::optional<Language> LanguageFromVariables()
{
    for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (!value || !*value) continue;
        std::string_view tag(value);
        // LANGUAGE may list several languages separated by ':'; only the first counts, so "en:zh"
        // gives English, while ":zh" leaves an empty tag, which gives Chinese.
        if (std::string_view(variable) == "LANGUAGE") tag = tag.substr(0, tag.find(':'));
        return LanguageForTag(tag);
    }
    return std::nullopt;
}

Language LanguageFromEnvironment()
{
    // With none of the variables set the program speaks Chinese.
    return LanguageFromVariables().value_or(Language::Chinese);
}

// An id without a row gives "" rather than nullptr, so the result can be printed or appended
// without a check.
const char* Text(TextId id, Language language)
{
    const Entry* e = FindEntry(ToInt(id));
    if (!e) return "";
    return language == Language::English ? e->english : e->chinese;
}

const char* Text(TextId id)
{
    // Uses the language last given to SetLanguage, Chinese when it was never called.
    return Text(id, currentLanguage);
}

// Turns an old text number into a TextId only when the table has a row for it, so a number that
// names no text never becomes a TextId.
std::optional<TextId> FindTextId(int n)
{
    if (const Entry* e = FindEntry(n)) return e->id;
    return std::nullopt;
}

// Copies pattern, replacing "%N" (N from 1 to 9) by the N-th argument, "%%" by one '%' and
// "%{N:one|other}" by one of its two forms. A placeholder whose argument is missing, or any other
// '%' sequence, is copied unchanged, so "%4" with three arguments stays "%4". Only one digit is
// read: "%12" gives the first argument followed by "2".
std::string FormatArgs(std::string_view pattern, std::span<const Arg> args)
{
    std::string out;
    // Room for 64 bytes of arguments on top of the pattern; a longer result just grows the string.
    out.reserve(pattern.size() + 64);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        // A '%' that ends the pattern has no next character and is kept as it is.
        if (c != '%' || i + 1 == pattern.size()) {
            out += c;
            continue;
        }
        const char next = pattern[i + 1];
        // "%{N:one|other}": "one" when argument N is 1, else "other" (the
        // English plural; Chinese has none).
        const std::size_t close = next == '{' ? pattern.find('}', i) : std::string_view::npos;
        // The plural form is only taken when a '}' follows, a ':' stands right after the digit,
        // and the digit names an existing argument; otherwise the branches below handle the '%'
        // and the text comes out unchanged. The first '}' ends the form, so neither wording can
        // contain '}'.
        if (close != std::string_view::npos && i + 3 < close && pattern[i + 3] == ':' && pattern[i + 2] >= '1' &&
            pattern[i + 2] <= '9' && static_cast<std::size_t>(pattern[i + 2] - '1') < args.size()) {
            // forms is the text between ':' and '}': for "%{3:page|pages}" it is "page|pages".
            const std::string_view forms = pattern.substr(i + 4, close - (i + 4));
            // Without a '|' bar is the length of forms: the whole text is the singular and the
            // plural is empty.
            const std::size_t bar = std::min(forms.find('|'), forms.size());
            // Only an argument that reads exactly "1" picks the first form; "0", "2" or "01" pick
            // the second. For example "%{3:page|pages}" with a third argument of "2" gives
            // "pages".
            const bool one = args[static_cast<std::size_t>(pattern[i + 2] - '1')].view() == "1";
            // The min keeps bar + 1 inside forms when there is no '|'.
            out += one ? forms.substr(0, bar) : forms.substr(std::min(bar + 1, forms.size()));
            // i moves onto the '}', and the loop's ++i steps past it.
            i = close;
        } else if (next == '%') {
            out += '%';
            ++i;
        } else if (next >= '1' && next <= '9' && static_cast<std::size_t>(next - '1') < args.size()) {
            out += args[static_cast<std::size_t>(next - '1')].view();
            ++i;
        } else {
            out += c;  // the next character is copied on the next round
        }
    }
    return out;
}

// Maps a file error kind to its text by offset: kind 0 is UnspecifiedFileError, kind 1 the next
// id, and so on, so the file-error rows from UnspecifiedFileError to PathTooLong must keep the
// order of FileErrorKind's values with no gaps between their ids.
TextId FileErrorTextId(engine::FileErrorKind kind)
{
    return static_cast<TextId>(ToInt(TextId::UnspecifiedFileError) + static_cast<int>(kind));
}

std::string FileErrorMessage(engine::FileErrorKind kind, const std::string& path)
{
    // The path fills the single %1 placeholder each file-error text has.
    return Format(FileErrorTextId(kind), path);
}

std::string FileErrorMessage(engine::FileErrorKind kind, const std::string& path,
                             const std::string& backupPath)
{
    std::string text = FileErrorMessage(kind, path);
    // The note about the backup only follows when a backup path is given, on its own line after a
    // CR LF.
    if (!backupPath.empty()) {
        text += "\r\n";
        text += Format(TextId::BackupNote, backupPath);
    }
    return text;
}

// The status a page's result shows; nullopt for ForSecondConverter and for any value the switch
// does not name.
std::optional<TextId> StatusTextId(engine::ConvertResult result)
{
    using engine::ConvertResult;
    switch (result) {
        case ConvertResult::Failed:
            return TextId::StatusFailed;
        case ConvertResult::Converted:
            return TextId::StatusDone;
        case ConvertResult::NothingToConvert:
            return TextId::StatusNothingToConvert;
        case ConvertResult::OlderThan40:
            return TextId::StatusOlderThan40;
        case ConvertResult::InvalidCode:
            return TextId::StatusInvalidCode;
        case ConvertResult::ReadOnlySkipped:
            return TextId::StatusReadOnlySkipped;
        case ConvertResult::ForSecondConverter:
            break;  // internal: never shown
    }
    return std::nullopt;
}

// Gives "" where StatusTextId has no id for the result.
const char* StatusText(engine::ConvertResult result)
{
    const std::optional<TextId> id = StatusTextId(result);
    return id ? Text(*id) : "";
}

// An InvalidCode result declined because the script check failed gets its own status; every other
// pairing, including ScriptWouldBreak with another result, falls back to the plain status.
std::optional<TextId> StatusTextId(engine::ConvertResult result, engine::DeclineReason decline)
{
    if (result == engine::ConvertResult::InvalidCode && decline == engine::DeclineReason::ScriptWouldBreak)
        return TextId::StatusScriptWouldBreak;
    return StatusTextId(result);
}

const char* StatusText(engine::ConvertResult result, engine::DeclineReason decline)
{
    const std::optional<TextId> id = StatusTextId(result, decline);
    return id ? Text(*id) : "";
}

// An empty backup path is passed on as empty rather than through spelling.path, so
// FileErrorMessage leaves the backup note off.
std::string FileErrorMessage(const core::FileError& error, const Spelling& spelling)
{
    return FileErrorMessage(error.kind, spelling.path(error.path),
                            error.backupPath.empty() ? std::string() : spelling.path(error.backupPath));
}

std::string JournalUnwritableMessage(const core::ConversionReport& run, const Spelling& spelling)
{
    // Pairs the journal folder with journalError; the end-of-run message below uses finishError
    // instead.
    return Format(TextId::JournalUnwritable, spelling.path(run.journalFolder),
                  spelling.systemError(run.journalError));
}

std::string JournalEndUnwritableMessage(const core::ConversionReport& run, const Spelling& spelling)
{
    // journalStopped picks the text saying the run stopped at the failure and the remaining pages
    // were not touched; otherwise the text says the pages are converted and the next start
    // completes the run. Both texts take the same two arguments.
    return Format(run.journalStopped ? TextId::JournalStoppedRun : TextId::JournalEndUnwritable,
                  spelling.path(run.journalFolder),
                  spelling.systemError(run.finishError));
}

// Lines about a run that was found stopped and put right: a stopped undo gets one line only; a
// stopped conversion gets its summary, then what became of its runtime files, then, when
// withUndoCommand is set and the run can be undone, the command that undoes it.
std::vector<std::string> StoppedRunLines(const core::StoppedRun& run, bool withUndoCommand)
{
    if (run.undo) return {Format(TextId::RecoveredUndo, run.id)};
    std::vector<std::string> lines{Format(TextId::RecoveredRun, run.id, run.converted, run.restored)};
    // A pending copy lists its support folders, each on its own line indented by two spaces; the
    // shorter not-copied note appears only without a pending copy and only when some page kept its
    // conversion.
    if (run.copyPending) {
        lines.emplace_back(Text(TextId::RecoveredCopyPending));
        for (const std::string& folder : run.supportFolders) lines.push_back("  " + folder);
    } else if (run.supportNotCopied && run.converted > 0) {
        lines.emplace_back(Text(TextId::RecoveredRunNotCopied));
    }
    if (run.copyCompleted) {
        std::size_t copied = 0;
        // Counts the copies that ended Done; every other state counts as one that could not be
        // copied. Five copies with three Done give "3 copied, 2 could not be".
        for (const core::CopyOutcome& copy : run.copies) copied += copy.state == core::CopyState::Done;
        lines.push_back(Format(TextId::RecoveredCopyCompleted, copied, run.copies.size() - copied));
    }
    if (run.canUndo && withUndoCommand) lines.push_back(Format(TextId::RecoveredRunCanUndo, run.id));
    return lines;
}

// Names the page and, where there is one, the copy that holds its old content; the Worded result
// carries the text's id beside the finished words.
Worded UnrecoveredPageMessage(const core::UnrecoveredPage& page, const Spelling& spelling)
{
    // With no copy there is nothing to point to, so the shorter text without a reason or copy path
    // is used.
    if (page.copy.empty())
        return {TextId::RecoveryFailedNoCopy, Format(TextId::RecoveryFailedNoCopy, spelling.path(page.path))};
    // A copy that no longer holds the page's old bytes is no system error.
    const std::string reason = page.error ? spelling.systemError(page.error) : Text(TextId::CopyNoLongerOld);
    return {TextId::RecoveryFailed,
            Format(TextId::RecoveryFailed, spelling.path(page.path), reason, spelling.path(page.copy))};
}

// Words the result of an undo; lineBreak, as the caller passes it, is put between the two lines of
// a successful undo.
Worded UndoOutcome(const core::UndoReport& undo, const Spelling& spelling, std::string_view lineBreak)
{
    using Status = core::UndoReport::Status;
    switch (undo.status) {
        case Status::Done: {
            // The number of pages in undo.undone fills the count and also picks "page" or "pages"
            // in English.
            std::string text = Format(TextId::UndoneOutcome, undo.undone.size());
            // The runtime-file line is only added when some file was removed or put back; an undo
            // that touched no runtime file gives one line.
            if (undo.filesRemoved + undo.filesRestored > 0) {
                text += lineBreak;
                text += Format(TextId::UndoneFiles, undo.filesRemoved, undo.filesRestored);
            }
            return {TextId::UndoneOutcome, std::move(text)};
        }
        case Status::NoRun:
            return {TextId::UndoNoRun, Text(TextId::UndoNoRun)};
        case Status::NoBackups:
            return {TextId::UndoNoBackups, Text(TextId::UndoNoBackups)};
        case Status::NotFinished:
            return {TextId::UndoNotFinished, Format(TextId::UndoNotFinished, undo.runId)};
        case Status::AlreadyUndone:
            return {TextId::UndoAlreadyDone, Format(TextId::UndoAlreadyDone, undo.runId)};
        case Status::Busy:
            return {TextId::UndoBusy, Format(TextId::UndoBusy, undo.runId)};
        case Status::JournalError:
            break;
    }
    // JournalError, and any status the switch does not name, end here with the journal error and
    // its system error.
    return {TextId::UndoJournalError,
            Format(TextId::UndoJournalError, undo.runId, spelling.systemError(undo.error))};
}

// One line for a page the undo left alone, naming the reason; the backup's path appears only where
// the backup is the reason.
std::string UndoLeftLine(const core::UndoReport::Left& left, const Spelling& spelling)
{
    using Reason = core::UndoReport::Reason;
    switch (left.reason) {
        case Reason::PageChanged:
            return Format(TextId::UndoPageChanged, spelling.path(left.path));
        case Reason::BackupMissing:
            return Format(TextId::UndoBackupMissing, spelling.path(left.path), spelling.path(left.backup));
        case Reason::BackupChanged:
            return Format(TextId::UndoBackupChanged, spelling.path(left.path), spelling.path(left.backup));
        case Reason::WriteFailed:
            break;
    }
    // WriteFailed, and any reason the switch does not name, give the write failure with its system
    // error.
    return Format(TextId::UndoWriteFailed, spelling.path(left.path), spelling.systemError(left.error));
}

}  // namespace texts
