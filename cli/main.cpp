// html-convertor-cli: the conversion run of the wizard from a shell.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <string>

#include "cli/batch_options.h"
#include "cli/batch_report.h"
#include "cli/batch_run.h"
#include "core/recovery.h"
#include "engine/platform/error_text.h"
#include "engine/platform/file_attributes.h"
#include "resources/texts.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailures = 1;
constexpr int kExitUsage = 2;
constexpr int kExitInterrupted = 130;  // as shells report a command ended by Ctrl-C

volatile std::sig_atomic_t stopRequested = 0;

extern "C" void RequestStop(int)
{
    stopRequested = 1;
}

// Ctrl-C, a closed terminal or a polite kill end the run between two pages,
// never in the middle of rewriting one. A second signal acts at once.
void InstallStopHandlers()
{
    struct sigaction action {};
    action.sa_handler = RequestStop;
    action.sa_flags = SA_RESTART | SA_RESETHAND;  // the engine's I/O is not interrupted
    sigemptyset(&action.sa_mask);
    for (int number : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(number, &action, nullptr);
}

// A run over this many pages or fewer finishes before a progress line helps.
constexpr std::size_t kProgressThreshold = 5;

// "正在处理... 12/340" on stderr, redrawn in place at most ten times a second,
// and wiped before anything else is written to the terminal.
class ProgressLine {
public:
    void Start(std::size_t total)
    {
        total_ = total;
        enabled_ = total > kProgressThreshold && ::isatty(STDERR_FILENO);
        stdoutIsTerminal_ = ::isatty(STDOUT_FILENO);
    }

    void Update(std::size_t done)
    {
        if (!enabled_) return;
        const auto now = std::chrono::steady_clock::now();
        if (shown_ && done < total_ && now - lastDraw_ < std::chrono::milliseconds(100)) return;
        lastDraw_ = now;
        std::fprintf(stderr, "\r%s %zu/%zu\033[K", texts::Text(texts::TextId::StatusProcessing), done,
                     total_);
        std::fflush(stderr);
        shown_ = true;
    }

    // Before a line on stderr, or on stdout when that is the same terminal.
    void Clear(bool forStdout = false)
    {
        if (!shown_ || (forStdout && !stdoutIsTerminal_)) return;
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        shown_ = false;
    }

private:
    std::size_t total_ = 0;
    bool enabled_ = false;
    bool stdoutIsTerminal_ = false;
    bool shown_ = false;
    std::chrono::steady_clock::time_point lastDraw_{};
};

void WriteStdout(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
}

void WriteStderrLine(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
}

}  // namespace

int main(int argc, char** argv)
{
    // The caption search follows the locale's code page unless --code-page says otherwise.
    std::setlocale(LC_ALL, "");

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
            const core::UndoReport undo = core::UndoRun(options.undoRun);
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

    InstallStopHandlers();
    ProgressLine progress;
    cli::BatchObserver observer;
    observer.stopRequested = [] { return stopRequested != 0; };
    observer.listed = [&](std::size_t total) {
        progress.Start(total);
        progress.Update(0);
    };
    observer.fileError = [&](const core::FileError& error) {
        progress.Clear();
        WriteStderrLine(cli::FileErrorText(error));
    };
    observer.folderUnreadable = [&](const std::string& folder, const std::string& errorText) {
        WriteStderrLine(
            texts::Format("html-convertor-cli: cannot read the folder %1: %2", folder, errorText));
    };
    observer.pageDone = [&](std::size_t done, const std::string& path, const cli::PageOutcome& page) {
        if (!options.json) {
            progress.Clear(true);
            cli::WritePageLine(stdout, path, page.result);
        }
        progress.Update(done);
    };
    observer.copyDone = [&](const cli::CopyOutcome& copy) {
        if (copy.state != cli::CopyState::Failed) return;
        const std::string message = cli::CopyErrorMessage(copy);
        progress.Clear();
        WriteStderrLine(message);
    };

    cli::BatchReport report = cli::RunBatch(options, observer);
    report.recovery = std::move(recovery);
    progress.Clear();
    if (report.journalError != 0) {
        WriteStderrLine(texts::Format(texts::TextId::JournalUnwritable, report.journalFolder,
                                      platform::SystemErrorText(report.journalError)));
        if (options.json) WriteStdout(cli::JsonReport(report, options.dryRun));
        return kExitFailures;
    }
    for (const cli::CopyOutcome& copy : report.copies) {
        if (copy.state == cli::CopyState::Failed && !platform::PathExists(copy.source)) {
            const std::size_t slash = copy.source.rfind('/');
            WriteStderrLine(
                texts::Format("html-convertor-cli: the release-7 runtime files belong in %1 (copy them "
                              "there from your menu tool, or use --no-copy-support)",
                              copy.source.substr(0, slash == std::string::npos ? 0 : slash)));
            break;
        }
    }

    if (options.json)
        WriteStdout(cli::JsonReport(report, options.dryRun));
    else
        WriteStdout(cli::TextSummary(report, options.copySupport, options.dryRun));
    std::fflush(stdout);
    if (report.interrupted) {
        WriteStderrLine(texts::Format("html-convertor-cli: stopped after %1 of %2 pages; nothing was copied",
                                      report.pages.size(), report.tally.totalFiles));
        return kExitInterrupted;
    }
    return report.HasFailures() ? kExitFailures : kExitOk;
}
