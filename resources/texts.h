#pragma once
// The program's texts: one table, named ids, one formatter (UTF-8, no Qt).
// The engine and the core report kinds, paths and outcomes; the faces word
// them with the helpers at the end of this header.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/recovery.h"
#include "core/site_run.h"
#include "engine/convert_types.h"
#include "engine/file_error.h"

namespace texts {

// The values are the texts' numbers of old; message boxes still carry them.
enum class TextId : int {
    PageAddFilesTitle = 104,
    PageSettingsTitle = 105,
    PageConvertTitle = 106,
    PageFinishedTitle = 107,
    PageCopySupportFilesTitle = 108,
    PageNoticeTitle = 110,
    NoticeText = 111,
    StatusFailed = 120,
    StatusDone = 121,
    StatusProcessing = 122,
    StatusNothingToConvert = 123,
    StatusOlderThan40 = 124,
    StatusInvalidCode = 125,
    StatusReadOnlySkipped = 126,
    StatusScriptWouldBreak = 127,   // InvalidCode, declined for DeclineReason::ScriptWouldBreak
    ScriptWouldBreakExplained = 128,  // the preview's and the report's longer wording of it
    FileListHeadings = 135,  // "File\nStatus": one heading a line
    NoFilesChosen = 200,
    FilesAlreadyListed = 201,   // %1 the files
    ErrorConvertingPage = 202,  // %1 page, %2 reason
    ConfirmQuitUnfinished = 203,
    ConfirmQuitBeforeCopy = 204,  // %1 folders that still need the runtime files
    ErrorCopyingFile = 207,  // %1 source, %2 target, %3 reason
    FileColumnHeading = 208,
    FolderColumnHeading = 209,
    InvalidFilter = 210,
    NoFileMatchesFilter = 211,  // %1 folder, %2 filter
    NoFileInFolder = 212,       // %1 folder
    FolderScanGaps = 214,       // %1 the folders and files, one a line with its reason
    NoAssociatedApplication = 213,
    BackupNote = 240,  // %1 backup path
    // The report of the batch command: the finished page's row labels and
    // the note for folders still to receive the runtime files.
    SummaryTotal = 300,
    SummaryConverted = 301,
    SummaryOlderThan40 = 302,
    SummaryFailed = 303,
    SummaryNothingToConvert = 304,
    SummaryInvalidCode = 305,
    FoldersToCopyNote = 306,
    SummaryUnreadableFolders = 307,
    SummaryUnreachableFiles = 308,
    // The batch command's own messages; %1 is the program's name.
    CliCannotReadFolder = 320,     // %2 folder, %3 reason
    CliRuntimeFilesMissing = 321,  // %2 folder
    CliStopped = 322,              // %2 pages done, %3 pages in all
    CliUsageError = 323,           // %2 what is wrong
    ProgressElapsed = 324,         // %1 time
    ProgressLeft = 325,            // %1 time
    ProgressWriting = 326,         // every page is done: what is left goes to the disk
    CliCannotReachFile = 327,      // %2 file, %3 reason
    CliStoppedAtOnce = 328,        // a second stop request ends the command at once
    // The batch command's help.
    HelpDescription = 340,
    HelpHelp = 341,
    HelpVersion = 343,
    HelpFilter = 344,
    HelpAllFiles = 345,
    HelpNoRecursive = 346,
    HelpNoBackup = 347,
    HelpNoKeepTime = 348,
    HelpConvertReadOnly = 349,
    HelpCodePage = 350,
    HelpNoCopySupport = 351,
    HelpDryRun = 352,
    HelpJson = 353,
    HelpJobs = 354,
    HelpPath = 355,
    HelpQuiet = 356,
    HelpLang = 357,
    HelpFilesFrom = 358,
    HelpNull = 359,
    // What is wrong with a command line.
    UsageNoPath = 360,
    UsageEmptyPath = 361,
    UsageEmptyFilter = 362,
    UsageBadCodePage = 363,  // %1 the value given
    UsageBadJobs = 364,      // %1 the value given
    UsageBadLanguage = 365,  // %1 the value given
    UsageUnknownArgument = 366,  // %1 the argument
    UsageNeedsValue = 367,       // %1 the option
    UsageTakesNoValue = 368,     // %1 the option
    UsageBadCommandLine = 369,   // %1 the parser's own words
    // The words of the help's layout.
    HelpLabelUsage = 375,
    HelpLabelOptions = 376,     // the options' heading, and their place in the usage line
    HelpLabelArguments = 377,   // the positional arguments' heading
    HelpLabelList = 378,        // the value of --filter
    UsageNotWithMode = 379,     // %1 the option, %2 the mode
    UsageFilterNeverMatches = 387,  // %1 the piece of the filter
    UsageFilesFromUnreadable = 388,  // %1 the file, %2 reason
    // The headings the batch command's options are grouped under.
    HelpGroupPages = 380,
    HelpGroupConversion = 381,
    HelpGroupPreview = 382,
    HelpGroupReport = 383,
    HelpGroupRuns = 384,
    HelpGroupOther = 385,
    // The preview of the changes (--diff).
    HelpDiff = 370,
    HelpUnified = 371,
    HelpColor = 372,
    UsageBadContext = 373,  // %1 the value given
    UsageBadColor = 374,    // %1 the value given
    UsageNeedsDiff = 386,   // %1 the option
    // Runs stopped in the middle and put right, runs taken back.
    RecoveredPages = 400,        // %1 number of pages
    RecoveryFailed = 401,        // %1 page, %2 reason, %3 copy of its old bytes
    RecoveryFailedNoCopy = 402,  // %1 page
    CopyNoLongerOld = 403,       // the reason of RecoveryFailed when the copy was changed
    RecoveredPagesHeading = 404,
    UndoRunButton = 410,
    ConfirmUndoRun = 411,
    UndoneOutcome = 412,      // %1 number of pages
    UndoPageChanged = 413,    // %1 page
    UndoBackupMissing = 414,  // %1 page, %2 backup
    UndoBackupChanged = 415,  // %1 page, %2 backup
    UndoWriteFailed = 416,    // %1 page, %2 reason
    UndoNoBackups = 417,
    UndoNoRun = 418,
    UndoNotFinished = 419,    // %1 run
    UndoAlreadyDone = 420,    // %1 run
    UndoBusy = 421,           // %1 run
    UndoJournalError = 422,   // %1 run, %2 reason
    JournalUnwritable = 425,  // %1 folder, %2 reason
    HelpRecover = 430,
    HelpUndo = 431,
    HelpListRuns = 432,
    UsageModeAlone = 433,
    UsageModeTakesNoPath = 434,
    RunListLine = 435,  // %1 run, %2 time, %3 state, %4 pages, %5 converted, %6 backups or not, %7 undo
    RunStateRunning = 436,
    RunStateFinished = 437,
    RunStateRecovered = 438,
    RunWithBackups = 439,
    RunWithoutBackups = 440,
    RunCanBeUndone = 441,
    RunUndone = 442,
    RunCannotBeUndone = 443,
    RunCannotBeUndoneWhy = 444,  // %1 why not
    RunIdLine = 445,             // %1 run
    RunNotUndoable = 446,
    RunStateWaiting = 447,
    RunStateStopped = 448,
    RunStateUndoUnderWay = 449,
    // What a recovery found of a stopped run, and more of runs and undos.
    RecoveredRun = 450,          // %1 run, %2 pages converted, %3 pages put back
    RecoveredUndo = 451,         // %1 run
    RecoveredRunNotCopied = 452,
    RecoveredRunCanUndo = 453,   // %1 run
    RecoveryPagesMissing = 454,  // %1 number of pages
    RunListFolder = 455,         // %1 folder
    RunListFiles = 456,          // %1 runtime files added, %2 replaced
    RunWhyRunning = 457,
    RunWhyNoBackups = 458,
    RunWhyNothing = 459,
    UndoneFiles = 460,           // %1 runtime files removed, %2 put back
    UndoProgress = 461,
    RunStateUndoWaiting = 462,
    // What a dry run of --undo and --recover would do.
    UndoPlanHeading = 470,    // %1 run, %2 number of pages
    UndoPlanFiles = 471,      // %1 runtime files to remove, %2 to put back
    RecoveryPlanNone = 472,
    RecoveryPlanRun = 473,    // %1 run, %2 start time, %3 pages, %4 converted
    RecoveryPlanCopy = 475,   // the folders follow, one a line
    HelpUtf8 = 474,
    // The run's own end, and its runtime copy as part of it.
    JournalEndUnwritable = 480,  // %1 folder, %2 reason
    RecoveredCopyCompleted = 481,  // %1 runtime files copied, %2 failed
    RecoveredCopyPending = 482,    // the folders follow, one a line
    CopyStoppedFoldersLeft = 483,  // the folders follow, one a line
    RunStateCopyStopped = 484,
    HelpCopySupport = 485,
    CopyNoRun = 486,
    StatusNotCopied = 487,
    RecoveryCopyNow = 488,
    JournalStoppedRun = 489,  // %1 folder, %2 reason: the journal failed during the run
    UndoStopped = 490,        // %1 program, %2 pages taken back, %3 pages to take back, %4 run
    AppTitle = 57344,
    // File errors, %1 the path; in the order of engine::FileErrorKind.
    UnspecifiedFileError = 61857,
    FileNotFound = 61858,
    BadPath = 61859,
    TooManyOpenFiles = 61860,
    AccessDenied = 61861,
    InvalidHandle = 61862,
    RemoveCurrentDir = 61863,
    DirectoryFull = 61864,
    BadSeek = 61865,
    HardwareIO = 61866,
    SharingViolation = 61867,
    LockViolation = 61868,
    DiskFull = 61869,
    EndOfFile = 61870,
    LinkLoop = 61871,
    NotAFile = 61872,
    ReadOnlyFileSystem = 61873,
    PathTooLong = 61874,
};

constexpr int ToInt(TextId id)
{
    return static_cast<int>(id);
}

// The languages the texts are written in. Chinese is the program's own;
// English is for users whose languages put no Chinese first.
enum class Language { Chinese, English };

// The language Text gives from now on, for the whole process.
void SetLanguage(Language language);
Language CurrentLanguage();

// The language of a locale or language tag ("zh_CN.UTF-8", "en_US", "zh",
// "de"): Chinese for Chinese tags and for tags that name no language ("",
// "C", "POSIX", "C.UTF-8"), English for every other language.
Language LanguageForTag(std::string_view tag);

// The language the environment asks for: the first of LANGUAGE (its first
// entry), LC_ALL, LC_MESSAGES and LANG that is set and not empty; nothing
// when none is.
std::optional<Language> LanguageFromVariables();
// The same, Chinese when no variable says.
Language LanguageFromEnvironment();

// The text of id in the current language; "" for a value outside the table.
const char* Text(TextId id);
// The text of id in a given language.
const char* Text(TextId id, Language language);

// The id with number n, if the table has one.
std::optional<TextId> FindTextId(int n);

// One argument of Format: text, or a number written in decimal.
class Arg {
public:
    Arg(std::string_view text) : text_(text) {}
    Arg(const char* text) : text_(text ? text : "") {}
    Arg(const std::string& text) : text_(text) {}
    template <class Int, std::enable_if_t<std::is_integral_v<Int> && !std::is_same_v<Int, bool> &&
                                              !std::is_same_v<Int, char>,
                                          int> = 0>
    Arg(Int value) : number_(std::to_string(value)), isNumber_(true)
    {
    }

    std::string_view view() const { return isNumber_ ? std::string_view(number_) : text_; }

private:
    std::string_view text_;
    std::string number_;
    bool isNumber_ = false;
};

// The one formatter. "%1".."%9" stand for the arguments in that order of
// the list (so a translation may reorder them), "%%" for "%". A placeholder
// without an argument stays as written; any other "%" is copied. An
// argument is put in as it is: a "%1" inside it is never expanded.
std::string FormatArgs(std::string_view pattern, std::span<const Arg> args);

template <class... Args>
std::string Format(std::string_view pattern, const Args&... args)
{
    const std::array<Arg, sizeof...(Args)> list{Arg(args)...};
    return FormatArgs(pattern, list);
}

template <class... Args>
std::string Format(TextId id, const Args&... args)
{
    return Format(std::string_view(Text(id)), args...);
}

// Wording of what the engine reports.

// The text that words a file error of kind.
TextId FileErrorTextId(engine::FileErrorKind kind);

// The message of a file error, naming path.
std::string FileErrorMessage(engine::FileErrorKind kind, const std::string& path);

// The same, then "\r\n" and the line naming the backup that keeps the page's
// old content (a page the engine could not put back); just the error when
// backupPath is empty.
std::string FileErrorMessage(engine::FileErrorKind kind, const std::string& path,
                             const std::string& backupPath);

// The run's status text of a result (120..126); none for results that are
// never shown (ForSecondConverter) and values outside the enumeration.
std::optional<TextId> StatusTextId(engine::ConvertResult result);

// StatusTextId's text, "" when there is none.
const char* StatusText(engine::ConvertResult result);

// The status of a page declined for a reason: that reason's own text
// (StatusScriptWouldBreak); without one, the result's.
std::optional<TextId> StatusTextId(engine::ConvertResult result, engine::DeclineReason decline);
const char* StatusText(engine::ConvertResult result, engine::DeclineReason decline);

// Wording of what the core reports: a run, a recovery, an undo. The words
// are the same in every face; a face only says how it writes a path and
// the system's text for an error code.

struct Spelling {
    std::string (*path)(const std::string& path);
    std::string (*systemError)(int code);
};

// A text and the id it was made from (a message box carries the id).
struct Worded {
    TextId id;
    std::string text;
};

// A file error of the run (FileErrorMessage above), its paths spelled.
std::string FileErrorMessage(const core::FileError& error, const Spelling& spelling);

// A run that wrote nothing because its journal could not be started.
std::string JournalUnwritableMessage(const core::ConversionReport& run, const Spelling& spelling);
// The journal's last records could not be made durable (finishError).
std::string JournalEndUnwritableMessage(const core::ConversionReport& run, const Spelling& spelling);

// What a stopped run had done once it was put right, one line each.
// The wizard asks about the undo itself: it leaves the command out.
std::vector<std::string> StoppedRunLines(const core::StoppedRun& run, bool withUndoCommand = true);

// A page a recovery could not put back, naming where its old bytes are.
Worded UnrecoveredPageMessage(const core::UnrecoveredPage& page, const Spelling& spelling);

// The outcome of an undo: for one that was done, the pages taken back and,
// when there were any, the runtime files (two lines joined by lineBreak);
// else why it took nothing back. The pages it left alone are not in it.
Worded UndoOutcome(const core::UndoReport& undo, const Spelling& spelling, std::string_view lineBreak);

// A page an undo left alone, naming why.
std::string UndoLeftLine(const core::UndoReport::Left& left, const Spelling& spelling);

}  // namespace texts
