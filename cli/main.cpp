// html-convertor-cli: the conversion run of the wizard from a shell.
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include <chrono>
#include <clocale>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cli/batch_options.h"
#include "cli/batch_report.h"
#include "cli/batch_run.h"
#include "cli/console.h"
#include "cli/stop_signals.h"
#include "core/recovery.h"
#include "core/unified_diff.h"
#include "engine/platform/error_text.h"
#include "engine/platform/file_attributes.h"
#include "engine/platform/path_text.h"
#ifdef _WIN32
#include "engine/platform/windows/wide_path.h"
#endif
#include "resources/texts.h"

namespace {

constexpr const char* kProgramName = "html-convertor-cli";
constexpr int kExitOk = 0;
constexpr int kExitFailures = 1;
constexpr int kExitUsage = 2;

#ifdef _WIN32
// The arguments as UTF-8, the form the core keeps paths in on Windows (the
// char argv of a Windows program is in the ANSI code page, which cannot
// name every file).
std::vector<std::string> Utf8Arguments()
{
    std::vector<std::string> arguments;
    int count = 0;
    if (wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
        for (int i = 0; i < count; ++i) arguments.push_back(platform::windows::Narrow(wide[i]));
        ::LocalFree(wide);
    }
    return arguments;
}

#define STDOUT_FILENO 1
#define STDERR_FILENO 2
#endif

// A run over this many pages or fewer finishes before a progress line helps.
constexpr std::size_t kProgressThreshold = 5;

// "m:ss", or "h:mm:ss" from an hour on.
std::string ClockText(long long seconds)
{
    char text[32];
    if (seconds >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60,
                      seconds % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
    return text;
}

// Columns a UTF-8 text takes on a terminal: East Asian characters take two.
std::size_t DisplayWidth(std::string_view text)
{
    std::size_t width = 0;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const std::size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        width += (length >= 3) ? 2 : 1;
        i += length;
    }
    return width;
}

// Keeps the end of a folder (its most telling part) within width columns.
std::string ElideFront(const std::string& text, std::size_t width)
{
    if (DisplayWidth(text) <= width) return text;
    if (width < 4) return {};
    std::size_t start = 0;
    while (start < text.size() && DisplayWidth(std::string_view(text).substr(start)) > width - 3) {
        ++start;
        while (start < text.size() && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) ++start;
    }
    return "..." + text.substr(start);
}

// One live line on stderr while the pages go by: pages done of all, the
// folder at hand, the time taken and the time still to go. Redrawn in
// place at most five times a second, never wider than the terminal (a
// wrapped line could not be redrawn), wiped before anything else is
// written to the terminal. Only for a terminal: nothing of it reaches a
// pipe or a file.
class ProgressLine {
public:
    void Start(std::size_t total, bool wanted)
    {
        total_ = total;
#ifdef _WIN32
        // The console of Windows 10 and later takes the escape sequences.
        enabled_ = wanted && total > kProgressThreshold && ::_isatty(STDERR_FILENO);
        stdoutIsTerminal_ = ::_isatty(STDOUT_FILENO);
#else
        enabled_ = wanted && total > kProgressThreshold && ::isatty(STDERR_FILENO);
        stdoutIsTerminal_ = ::isatty(STDOUT_FILENO);
#endif
        started_ = std::chrono::steady_clock::now();
    }

    void Update(std::size_t done, const std::string& folder)
    {
        if (!enabled_) return;
        const auto now = std::chrono::steady_clock::now();
        if (shown_ && done < total_ && now - lastDraw_ < std::chrono::milliseconds(200)) return;
        lastDraw_ = now;
        const double elapsed = std::chrono::duration<double>(now - started_).count();
        std::string tail =
            "  " + texts::Format(texts::TextId::ProgressElapsed, ClockText(static_cast<long long>(elapsed)));
        // An estimate from the first second on, when the rate means something.
        // Once every page is done the run still writes (the last group's
        // flush, the journal's end): say so rather than sit at "n/n".
        if (done == total_) tail += std::string(", ") + texts::Text(texts::TextId::ProgressWriting);
        if (done > 0 && done < total_ && elapsed >= 1.0) {
            const double left = elapsed / static_cast<double>(done) * static_cast<double>(total_ - done);
            tail += ", " +
                    texts::Format(texts::TextId::ProgressLeft, ClockText(static_cast<long long>(left + 0.5)));
        }
        const std::string head =
            texts::Format("%1 %2/%3", texts::Text(texts::TextId::StatusProcessing), done, total_);
        const std::size_t columns = TerminalColumns();
        const std::size_t fixed = DisplayWidth(head) + DisplayWidth(tail) + 2;
        std::string line = head;
        if (!folder.empty() && columns > fixed + 8)
            line += "  " + ElideFront(platform::DisplayPath(folder), columns - fixed - 1);
        line += tail;
        if (DisplayWidth(line) >= columns) line = head;
        cli::WriteText(stderr, "\r" + line + "\033[K");
        std::fflush(stderr);
        shown_ = true;
    }

    // Before a line on stderr, or on stdout when that is the same terminal.
    void Clear(bool forStdout = false)
    {
        if (!shown_ || (forStdout && !stdoutIsTerminal_)) return;
        cli::WriteText(stderr, "\r\033[K");
        std::fflush(stderr);
        shown_ = false;
    }

private:
    static std::size_t TerminalColumns()
    {
#ifdef _WIN32
        CONSOLE_SCREEN_BUFFER_INFO info;
        if (::GetConsoleScreenBufferInfo(::GetStdHandle(STD_ERROR_HANDLE), &info) &&
            info.srWindow.Right > info.srWindow.Left)
            return static_cast<std::size_t>(info.srWindow.Right - info.srWindow.Left + 1);
#else
        struct winsize size {};
        if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
#endif
        return 80;
    }

    std::size_t total_ = 0;
    bool enabled_ = false;
    bool stdoutIsTerminal_ = false;
    bool shown_ = false;
    std::chrono::steady_clock::time_point started_{};
    std::chrono::steady_clock::time_point lastDraw_{};
};

void WriteStdout(const std::string& text)
{
    cli::WriteText(stdout, text);
}

void WriteStderrLine(const std::string& text)
{
    cli::WriteText(stderr, text + "\n");
}

}  // namespace

int main(int argc, char** argv)
{
    // The caption search follows the locale's code page unless --code-page says otherwise.
    std::setlocale(LC_ALL, "");

#ifdef _WIN32
    // Paths and texts are UTF-8; the report goes out byte for byte as on
    // other systems to a pipe or a file, as characters to a console (whose
    // code page stays the user's).
    std::vector<std::string> utf8 = Utf8Arguments();
    std::vector<char*> utf8Pointers;
    for (std::string& argument : utf8) utf8Pointers.push_back(argument.data());
    utf8Pointers.push_back(nullptr);
    if (!utf8.empty()) {
        argc = static_cast<int>(utf8.size());
        argv = utf8Pointers.data();
    }
    ::_setmode(STDOUT_FILENO, _O_BINARY);
    ::_setmode(STDERR_FILENO, _O_BINARY);
#endif
    cli::PrepareConsole();

    cli::BatchOptions options;
    switch (cli::ParseBatchOptions(argc, argv, options)) {
        case cli::ParseStatus::Done:
            return kExitOk;
        case cli::ParseStatus::UsageError:
            return kExitUsage;
        case cli::ParseStatus::Run:
            break;
    }

    switch (options.mode) {
        case cli::BatchMode::Convert:
            break;
        case cli::BatchMode::Recover: {
            const core::RecoveryReport recovery = core::RecoverUnfinishedRuns();
            WriteStdout(options.json ? cli::RecoveryJson(recovery) : cli::RecoveryText(recovery));
            return recovery.Ok() ? kExitOk : kExitFailures;
        }
        case cli::BatchMode::Undo: {
            // A stopped run is put right first: its pages are no one's to undo.
            const core::RecoveryReport recovery = core::RecoverUnfinishedRuns();
            if (!options.json) WriteStdout(cli::RecoveryText(recovery));
            // A progress line while the pages go back, as during a run.
            ProgressLine progress;
            bool started = false;
            const core::UndoReport undo =
                core::UndoRun(options.undoRun, {}, [&](std::size_t done, std::size_t total) {
                    if (!started) progress.Start(total, !options.json && !options.quiet);
                    started = true;
                    progress.Update(done, {});
                });
            progress.Clear();
            WriteStdout(options.json ? cli::UndoJson(undo) : cli::UndoText(undo));
            return undo.status == core::UndoReport::Status::Done && undo.left.empty() ? kExitOk
                                                                                      : kExitFailures;
        }
        case cli::BatchMode::ListRuns: {
            const std::vector<core::RunSummary> runs = core::ListRuns();
            WriteStdout(options.json ? cli::RunListJson(runs) : cli::RunListText(runs));
            return kExitOk;
        }
    }

    // Whatever an earlier run left half done is put right before this run
    // touches anything (a dry run writes nothing, so it leaves that alone).
    core::RecoveryReport recovery;
    if (!options.dryRun) {
        recovery = core::RecoverUnfinishedRuns();
        if (!options.json) {
            const std::string text = cli::RecoveryText(recovery);
            if (!text.empty()) {
                WriteStdout(text + "\n");
                std::fflush(stdout);
            }
        }
    }

    cli::InstallStopHandlers();
    ProgressLine progress;
    cli::BatchObserver observer;
    observer.stopRequested = cli::StopRequested;
    observer.listed = [&](std::size_t total) {
        progress.Start(total, !options.json && !options.quiet);
        progress.Update(0, {});
    };
    observer.fileError = [&](const core::FileError& error) {
        progress.Clear();
        WriteStderrLine(cli::FileErrorText(error));
    };
    observer.folderUnreadable = [&](const std::string& folder, const std::string& errorText) {
        WriteStderrLine(texts::Format(texts::TextId::CliCannotReadFolder, kProgramName, folder, errorText));
    };
    // With --diff the diffs take stdout; the text report goes to stderr.
    std::FILE* const reportOut = options.diff ? stderr : stdout;
    core::DiffStyle diffStyle;
    diffStyle.context = options.diffContext;
    diffStyle.color = options.color == cli::BatchOptions::Color::Always ||
                      (options.color == cli::BatchOptions::Color::Auto && ::isatty(STDOUT_FILENO));
    if (options.diff && !options.json) {
        observer.pageChanges = [&](const std::string& path, std::string_view oldBytes,
                                   const engine::EditList& edits) {
            progress.Clear(true);
            WriteStdout(core::UnifiedDiff(oldBytes, edits, cli::DiffName(path), diffStyle));
        };
    }
    observer.pageDone = [&](std::size_t done, const std::string& path, const core::PageOutcome& page) {
        if (!options.json) {
            progress.Clear(reportOut == stdout);
            cli::WritePageLine(reportOut, path, page.result);
        }
        const std::size_t slash = path.rfind('/');
        progress.Update(done, slash == std::string::npos ? std::string(".") : path.substr(0, slash));
    };
    observer.copyDone = [&](const core::CopyOutcome& copy) {
        if (copy.state != core::CopyState::Failed) return;
        const std::string message = cli::CopyErrorMessage(copy);
        progress.Clear();
        WriteStderrLine(message);
    };

    cli::BatchReport report = cli::RunBatch(options, observer);
    report.recovery = std::move(recovery);
    progress.Clear();
    if (report.run.journalError != 0) {
        WriteStderrLine(cli::JournalErrorText(report.run));
        if (options.json) WriteStdout(cli::JsonReport(report, options.dryRun, options.diff));
        return kExitFailures;
    }
    for (const core::CopyOutcome& copy : report.copies) {
        if (copy.state == core::CopyState::Failed && !platform::PathExists(copy.source)) {
            const std::size_t slash = platform::LastPathSeparator(copy.source);
            WriteStderrLine(texts::Format(texts::TextId::CliRuntimeFilesMissing, kProgramName,
                                          copy.source.substr(0, slash == std::string::npos ? 0 : slash)));
            break;
        }
    }

    if (options.json) {
        WriteStdout(cli::JsonReport(report, options.dryRun, options.diff));
    } else {
        std::fflush(stdout);  // the diffs come first
        const std::string summary = cli::TextSummary(report, options.copySupport, options.dryRun);
        cli::WriteText(reportOut, summary);
    }
    std::fflush(stdout);
    if (report.interrupted) {
        WriteStderrLine(texts::Format(texts::TextId::CliStopped, kProgramName, report.Reached().size(),
                                      report.run.tally.totalFiles));
        return cli::StopExitStatus();
    }
    return report.HasFailures() ? kExitFailures : kExitOk;
}
