// html-convertor-cli: the conversion run of the wizard from a shell.
#include <clocale>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cli/batch_options.h"
#include "cli/batch_report.h"
#include "cli/batch_run.h"
#include "cli/console.h"
#include "cli/progress_line.h"
#include "cli/stop_signals.h"
#include "core/recovery.h"
#include "core/run_journal.h"
#include "core/support_files.h"
#include "core/unified_diff.h"
#include "engine/platform/command_line.h"
#include "engine/platform/error_text.h"
#include "engine/platform/file_attributes.h"
#include "engine/platform/path_text.h"
#include "resources/texts.h"

namespace {

constexpr const char* kProgramName = "html-convertor-cli";
constexpr int kExitOk = 0;
constexpr int kExitFailures = 1;
constexpr int kExitUsage = 2;

void WriteStdout(const std::string& text)
{
    cli::WriteText(stdout, text);
}

void WriteStderrLine(const std::string& text)
{
    cli::WriteText(stderr, text + "\n");
}

// The recovery at each start of the command: what stopped runs left is put
// right, and a runtime copy a run was asked to make is completed.
core::RecoveryReport Recover()
{
    core::RecoveryOptions options;
    options.completeCopy = true;
    options.sources = core::SupportFilePaths();
    return core::RecoverUnfinishedRuns({}, core::SystemFileOps(), options);
}

// --recover: puts right what stopped runs left, then exits; with --dry-run
// it only names the runs it would put right.
int RecoverRuns(const cli::BatchOptions& options)
{
    if (options.dryRun) {
        const std::vector<core::RunSummary> runs = core::RunsToRecover();
        WriteStdout(options.json ? cli::RecoveryPlanJson(runs) : cli::RecoveryPlanText(runs));
        return kExitOk;
    }
    const core::RecoveryReport recovery = Recover();
    WriteStdout(options.json ? cli::RecoveryJson(recovery) : cli::RecoveryText(recovery));
    return recovery.Ok() ? kExitOk : kExitFailures;
}

// The change an undo makes to one page, from its new bytes to its backup's,
// as one edit over the bytes that differ.
engine::EditList UndoEdits(std::string_view now, std::string_view old)
{
    std::size_t head = 0;
    while (head < now.size() && head < old.size() && now[head] == old[head]) ++head;
    std::size_t tail = 0;
    while (tail < now.size() - head && tail < old.size() - head &&
           now[now.size() - 1 - tail] == old[old.size() - 1 - tail])
        ++tail;
    if (head == now.size() && head == old.size()) return {};
    return {{head, now.size() - head - tail, std::string(old.substr(head, old.size() - head - tail))}};
}

// --undo --dry-run (or --diff): what the undo would take back, written
// nowhere but on the screen.
int PlanUndo(const cli::BatchOptions& options)
{
    std::vector<core::PlannedUndo> pages;
    const core::UndoReport plan = core::PlanUndo(options.undoRun, {}, options.diff ? &pages : nullptr);
    if (options.diff && !options.json) {
        core::DiffStyle style;
        style.context = options.diffContext;
        style.color = options.color == cli::BatchOptions::Color::Always ||
                      (options.color == cli::BatchOptions::Color::Auto && cli::IsTerminal(stdout));
        for (const core::PlannedUndo& page : pages) {
            std::string now, old;
            if (core::ReadFileBytes(page.path, now) != 0 || core::ReadFileBytes(page.backup, old) != 0) continue;
            WriteStdout(core::UnifiedDiff(now, UndoEdits(now, old), cli::DiffName(page.path), style));
        }
        std::fflush(stdout);
    }
    // With --diff the diffs take stdout; the text report goes to stderr.
    if (options.json)
        WriteStdout(cli::UndoJson(plan, true));
    else
        cli::WriteText(options.diff ? stderr : stdout, cli::UndoPlanText(plan));
    return plan.status == core::UndoReport::Status::Done ? kExitOk : kExitFailures;
}

// --undo [RUN]: takes back a finished run.
int UndoRun(const cli::BatchOptions& options)
{
    if (options.dryRun) return PlanUndo(options);
    // A stopped run is put right first: its pages are no one's to undo.
    const core::RecoveryReport recovery = Recover();
    if (!options.json) WriteStdout(cli::RecoveryText(recovery));
    // A progress line while the pages go back, as during a run. A stop
    // request ends the undo between two pages; a second one at once.
    cli::InstallStopHandlers();
    cli::ProgressLine progress;
    bool started = false;
    const core::UndoReport undo = core::UndoRun(
        options.undoRun, {},
        [&](std::size_t done, std::size_t total) {
            if (!started) progress.Start(total, !options.json && !options.quiet);
            started = true;
            progress.Update(done, {});
        },
        core::SystemFileOps(), [] { return cli::StopRequested(); });
    progress.Clear();
    WriteStdout(options.json ? cli::UndoJson(undo) : cli::UndoText(undo));
    if (undo.stopped) {
        WriteStderrLine(texts::Format(texts::TextId::UndoStopped, kProgramName, undo.undone.size(),
                                      undo.toUndo, undo.runId));
        return cli::StopExitStatus();
    }
    return undo.status == core::UndoReport::Status::Done && undo.left.empty() ? kExitOk : kExitFailures;
}

// --copy-support [RUN]: the runtime files of a run converted earlier (with
// --no-copy-support, or whose copy was stopped), as part of that run.
int CopySupport(const cli::BatchOptions& options)
{
    const core::RecoveryReport recovery = core::RecoverUnfinishedRuns();
    if (!options.json) WriteStdout(cli::RecoveryText(recovery));
    cli::InstallStopHandlers();
    struct Observer final : core::RunObserver {
        bool StopRequested() override { return cli::StopRequested(); }
        void CopyFinished(const core::CopyOutcome& copy) override
        {
            if (copy.state == core::CopyState::Failed) WriteStderrLine(cli::CopyErrorMessage(copy));
        }
    } observer;
    const core::CopyReport copy = core::CopyRunSupportFiles(options.copyRun, core::SupportFilePaths(), observer);
    if (copy.runId.empty()) {
        WriteStderrLine(texts::Text(texts::TextId::CopyNoRun));
        return kExitFailures;
    }
    cli::BatchReport report;
    report.copies = copy.copies;
    report.run.runId = copy.runId;
    report.interrupted = report.copyStopped = copy.stopped;
    report.foldersLeft = copy.foldersLeft;
    if (options.json) WriteStdout(cli::JsonReport(report, false, false));
    if (copy.stopped) {
        std::string text = texts::Text(texts::TextId::CopyStoppedFoldersLeft);
        for (const std::string& folder : copy.foldersLeft) text += "\n  " + folder;
        WriteStderrLine(text);
        return cli::StopExitStatus();
    }
    return report.HasFailures() ? kExitFailures : kExitOk;
}

// --list-runs: the runs that have a journal.
int ListRuns(const cli::BatchOptions& options)
{
    const std::vector<core::RunSummary> runs = core::ListRuns();
    WriteStdout(options.json ? cli::RunListJson(runs) : cli::RunListText(runs));
    return kExitOk;
}

// The pages of PATH... converted, reported page by page and summed up.
int ConvertPages(const cli::BatchOptions& options)
{
    // Whatever an earlier run left half done is put right before this run
    // touches anything (a dry run writes nothing, so it leaves that alone).
    core::RecoveryReport recovery;
    if (!options.dryRun) {
        recovery = Recover();
        if (!options.json) {
            const std::string text = cli::RecoveryText(recovery);
            if (!text.empty()) {
                WriteStdout(text + "\n");
                std::fflush(stdout);
            }
        }
    }

    cli::InstallStopHandlers();
    cli::ProgressLine progress;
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
    observer.scanProblem = [&](const core::ScanProblem& problem) {
        WriteStderrLine(cli::ScanProblemText(problem));
    };
    // With --diff the diffs take stdout; the text report goes to stderr.
    std::FILE* const reportOut = options.diff ? stderr : stdout;
    core::DiffStyle diffStyle;
    diffStyle.context = options.diffContext;
    diffStyle.color = options.color == cli::BatchOptions::Color::Always ||
                      (options.color == cli::BatchOptions::Color::Auto && cli::IsTerminal(stdout));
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
            cli::WritePageLine(reportOut, path, page.result, page.decline, options.nullSeparated);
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
        if (options.json) cli::WriteJsonReport(stdout, report, options.dryRun, options.diff);
        return kExitFailures;
    }
    if (report.run.finishError != 0) WriteStderrLine(cli::JournalErrorText(report.run));
    for (const core::CopyOutcome& copy : report.copies) {
        if (copy.state == core::CopyState::Failed && !platform::PathExists(copy.source)) {
            const std::size_t slash = platform::LastPathSeparator(copy.source);
            WriteStderrLine(texts::Format(texts::TextId::CliRuntimeFilesMissing, kProgramName,
                                          copy.source.substr(0, slash == std::string::npos ? 0 : slash)));
            break;
        }
    }

    if (options.json) {
        cli::WriteJsonReport(stdout, report, options.dryRun, options.diff);
    } else {
        std::fflush(stdout);  // the diffs come first
        const std::string summary = cli::TextSummary(report, options.copySupport, options.dryRun);
        cli::WriteText(reportOut, summary);
    }
    std::fflush(stdout);
    if (report.copyStopped) {
        std::string text = texts::Text(texts::TextId::CopyStoppedFoldersLeft);
        for (const std::string& folder : report.foldersLeft) text += "\n  " + folder;
        WriteStderrLine(text);
        return cli::StopExitStatus();
    }
    if (report.interrupted) {
        WriteStderrLine(texts::Format(texts::TextId::CliStopped, kProgramName, report.Reached().size(),
                                      report.run.tally.totalFiles));
        return cli::StopExitStatus();
    }
    return report.HasFailures() ? kExitFailures : kExitOk;
}

}  // namespace

int main(int argc, char** argv)
{
    // The caption search follows the locale's code page unless --code-page says otherwise.
    std::setlocale(LC_ALL, "");
    cli::PrepareConsole();
    if (cli::Utf8FromEnvironment()) {
        cli::KeepUtf8(stdout);
        cli::KeepUtf8(stderr);
    }

    cli::BatchOptions options;
    switch (cli::ParseBatchOptions(platform::CommandLineArguments(argc, argv), options)) {
        case cli::ParseStatus::Done:
            return kExitOk;
        case cli::ParseStatus::UsageError:
            return kExitUsage;
        case cli::ParseStatus::Run:
            break;
    }
    // JSON is UTF-8 and a diff holds the pages' own bytes, wherever they go.
    if (options.json || options.diff) cli::KeepUtf8(stdout);
    switch (options.mode) {
        case cli::BatchMode::Convert:
            return ConvertPages(options);
        case cli::BatchMode::Recover:
            return RecoverRuns(options);
        case cli::BatchMode::Undo:
            return UndoRun(options);
        case cli::BatchMode::ListRuns:
            return ListRuns(options);
        case cli::BatchMode::CopySupport:
            return CopySupport(options);
    }
    return kExitUsage;
}
