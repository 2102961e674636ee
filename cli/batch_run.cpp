/*
 * Runs the batch command in three steps. ListPages turns the given paths into a page list,
 * scanning folders and recording what the scan could not take. RunBatch hands that list to
 * core::ConvertPages, with settings taken from the options. Unless the run was stopped or its
 * journal stopped it, RunBatch then copies the runtime support files. BatchRunObserver passes
 * core's page, error and copy reports on to the BatchObserver callbacks while it fills the
 * BatchReport it shares with RunBatch, and BatchReport's methods judge the finished report.
 */
#include "cli/batch_run.h"

#include "core/folder_scan.h"
#include "core/support_files.h"
#include "engine/platform/dir_enum.h"
#include "engine/platform/error_text.h"
#include "engine/platform/file_attributes.h"

namespace cli {
namespace {

// Hands the core run's reports to the batch command's callbacks.
class BatchRunObserver final : public core::RunObserver {
public:
    BatchRunObserver(const BatchObserver& observer, BatchReport& report, bool keepEdits)
        : observer_(observer), report_(report), keepEdits_(keepEdits)
    {
        // One slot per listed entry so PageFinished can store edits by index; this relies on
        // report_.list being filled before construction, as RunBatch does.
        if (keepEdits_) report_.edits.resize(report_.list.size());
    }

    bool StopRequested() override { return observer_.stopRequested && observer_.stopRequested(); }

    void FileErrorReported(std::size_t, const core::FileError& error) override
    {
        if (observer_.fileError) observer_.fileError(error);
    }

    void PageFinished(std::size_t index, const core::PageOutcome& outcome) override
    {
        // The done count passed to pageDone counts pages in the order they finish, starting at 1;
        // it is not the entry index.
        ++pagesDone_;
        // A converted page with empty oldBytes gets neither a pageChanges call nor stored edits.
        if (outcome.result == engine::ConvertResult::Converted && !outcome.oldBytes.empty()) {
            if (observer_.pageChanges)
                observer_.pageChanges(report_.list.Path(index), outcome.oldBytes, outcome.edits);
            if (keepEdits_) report_.edits[index] = outcome.edits;
        }
        if (observer_.pageDone) observer_.pageDone(pagesDone_, report_.list.Path(index), outcome);
    }

    void CopyFinished(const core::CopyOutcome& copy) override
    {
        report_.copies.push_back(copy);
        if (observer_.copyDone) observer_.copyDone(copy);
    }

private:
    const BatchObserver& observer_;
    BatchReport& report_;
    bool keepEdits_;
    std::size_t pagesDone_ = 0;
};

}  // namespace

std::vector<std::size_t> BatchReport::Reached() const
{
    return run.EntriesWithResult(~0);
}

std::string BatchReport::RunId() const
{
    // No id without a run id or when the journal failed to start; otherwise the id is given only
    // if something was written, e.g. zero converted files but one copy Done still yields the id.
    if (run.runId.empty() || run.journalError != 0) return {};
    bool wrote = run.tally.convertedFiles > 0;
    for (const core::CopyOutcome& copy : copies) wrote = wrote || copy.state == core::CopyState::Done;
    return wrote ? run.runId : std::string();
}

bool BatchReport::HasFailures() const
{
    // Failed pages are found by asking the run for entries whose result is Failed's integer value.
    if (!run.EntriesWithResult(engine::ToInt(engine::ConvertResult::Failed)).empty()) return true;
    for (const core::CopyOutcome& copy : copies) {
        if (copy.state == core::CopyState::Failed) return true;
    }
    return !unreadableFolders.empty() || !unreachableFiles.empty() || !recovery.Ok() || run.journalError != 0 ||
           run.finishError != 0;
}

core::PageList ListPages(const BatchOptions& options, BatchReport& report, const BatchObserver& observer)
{
    core::PageList pages;
    // Each scan problem lands in the folder list or the file list according to met.folder, then
    // goes to the observer.
    const core::ScanProblemHandler problem = [&](const core::ScanProblem& met) {
        (met.folder ? report.unreadableFolders : report.unreachableFiles).push_back(met.path);
        if (observer.scanProblem) observer.scanProblem(met);
    };
    for (const std::string& path : options.paths) {
        // A directory is scanned by extension and, if asked, recursively, adding each file with
        // its identity; any other path is added as it is.
        if (platform::IsDirectory(path))
            core::ScanFolder(
                path, options.extensions, options.recursive,
                [&](const std::string& file, const platform::FileIdentity& identity) { pages.Add(file, identity); },
                problem);
        else
            pages.Add(path);  // a missing page fails in the engine with its own message
    }
    return pages;
}

BatchReport RunBatch(const BatchOptions& options, const BatchObserver& observer)
{
    BatchReport report;
    // Backups count only when the backup option is nonzero and the run is not a dry run.
    report.backups = options.convert.backup != 0 && !options.dryRun;
    report.list = ListPages(options, report, observer);
    if (observer.listed) observer.listed(report.list.size());

    core::RunSettings settings;
    settings.options = options.convert;
    settings.codePage = options.codePage;
    settings.dryRun = options.dryRun;
    settings.jobs = options.jobs;
    settings.collectChanges = options.diff;
    // The core run copies no support files on a dry run; the copy step below still runs with
    // dryRun passed through.
    settings.copySupport = options.copySupport && !options.dryRun;

    // Edits are kept per entry only when both --diff and --json are given.
    BatchRunObserver runObserver(observer, report, options.diff && options.json);
    report.run = core::ConvertPages(report.list, settings, runObserver);
    // The stop request is checked again after the run, so a stop that arrives after the last page
    // still marks the run interrupted and skips the copy.
    if (report.run.stopped || (observer.stopRequested && observer.stopRequested())) {
        report.interrupted = true;
        return report;
    }
    // A run its journal stopped is not over: its runtime copy could not be
    // journaled either, and would only fail for the same reason.
    if (report.run.journalStopped) return report;
    if (options.copySupport) {
        core::CopyReport copy = core::CopySupportFiles(report.run.supportFolders, core::SupportFilePaths(),
                                                       options.dryRun, runObserver, report.run.runId,
                                                       settings.journalFolder);
        // The folders the stopped copy left are kept, and the report is marked both interrupted
        // and copyStopped.
        if (copy.stopped) {
            // The file under way was finished; the run is not over until the rest are there.
            report.interrupted = report.copyStopped = true;
            report.foldersLeft = std::move(copy.foldersLeft);
        }
    }
    return report;
}

}  // namespace cli
