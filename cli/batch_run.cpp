#include "cli/batch_run.h"

#include <cerrno>

#include "core/folder_scan.h"
#include "core/support_files.h"
#include "engine/platform/dir_enum.h"
#include "engine/platform/error_text.h"
#include "engine/platform/file_attributes.h"
#include "resources/texts.h"

namespace cli {
namespace {

// Hands the core run's reports to the batch command's callbacks.
class BatchRunObserver final : public core::RunObserver {
public:
    BatchRunObserver(const BatchObserver& observer, BatchReport& report, bool keepEdits)
        : observer_(observer), report_(report), keepEdits_(keepEdits)
    {
    }

    bool StopRequested() override { return observer_.stopRequested && observer_.stopRequested(); }

    void FileErrorReported(std::size_t, const core::FileError& error) override
    {
        if (observer_.fileError) observer_.fileError(error);
    }

    void PageFinished(std::size_t index, const core::PageOutcome& outcome) override
    {
        PageOutcome& page = report_.pages.emplace_back();
        page.entry = index;
        page.result = outcome.result;
        page.supportFolder = outcome.supportFolder;
        page.errors = outcome.errors;
        page.encoding = outcome.encoding;
        if (outcome.result == engine::ConvertResult::Converted && !outcome.oldBytes.empty()) {
            if (observer_.pageChanges)
                observer_.pageChanges(report_.list.Path(index), outcome.oldBytes, outcome.edits);
            if (keepEdits_) page.edits = outcome.edits;
        }
        if (observer_.pageDone) observer_.pageDone(report_.pages.size(), report_.list.Path(index), page);
    }

    void CopyFinished(const core::CopyOutcome& copy) override
    {
        CopyOutcome& out = report_.copies.emplace_back();
        out.source = copy.source;
        out.target = copy.target;
        out.state = copy.state == core::CopyState::Done     ? CopyState::Done
                    : copy.state == core::CopyState::Failed ? CopyState::Failed
                                                            : CopyState::Planned;
        if (copy.state == core::CopyState::Failed) out.error = platform::SystemErrorText(copy.systemError);
        if (observer_.copyDone) observer_.copyDone(out);
    }

private:
    const BatchObserver& observer_;
    BatchReport& report_;
    bool keepEdits_;
};

}  // namespace

bool BatchReport::HasFailures() const
{
    for (const PageOutcome& page : pages) {
        if (page.result == engine::ConvertResult::Failed) return true;
    }
    for (const CopyOutcome& copy : copies) {
        if (copy.state == CopyState::Failed) return true;
    }
    return !unreadableFolders.empty() || !recovery.Ok() || journalError != 0;
}

core::PageList ListPages(const BatchOptions& options, std::vector<std::string>& unreadable,
                         const BatchObserver& observer)
{
    core::PageList pages;
    for (const std::string& path : options.paths) {
        if (platform::IsDirectory(path)) {
            // Inside the walk an unreadable folder adds nothing silently; a
            // folder the user named deserves a word.
            platform::DirectoryListing probe;
            if (!probe.Read(path)) {
                const int error = platform::LastSystemError();
                unreadable.push_back(path);
                if (observer.folderUnreadable)
                    observer.folderUnreadable(path, platform::SystemErrorText(error));
                continue;
            }
            core::ScanFolder(path, options.extensions, options.recursive,
                             [&](const std::string& file, const platform::FileIdentity& identity) {
                                 pages.Add(file, identity);
                             });
        } else
            pages.Add(path);  // a missing page fails in the engine with its own message
    }
    return pages;
}

BatchReport RunBatch(const BatchOptions& options, const BatchObserver& observer)
{
    BatchReport report;
    report.list = ListPages(options, report.unreadableFolders, observer);
    const core::PageList& pages = report.list;
    report.tally.totalFiles = static_cast<int>(pages.size());
    if (observer.listed) observer.listed(pages.size());

    core::RunSettings settings;
    settings.options = options.convert;
    settings.codePage = options.codePage;
    settings.dryRun = options.dryRun;
    settings.jobs = options.jobs;
    settings.collectChanges = options.diff;

    BatchRunObserver runObserver(observer, report, options.diff && options.json);
    report.pages.reserve(pages.size());
    const core::ConversionReport run = core::ConvertPages(pages, settings, runObserver);
    report.tally = run.tally;
    report.supportFolders = run.supportFolders;
    report.journalError = run.journalError;
    report.journalFolder = run.journalFolder;
    if (run.stopped || (observer.stopRequested && observer.stopRequested())) {
        report.interrupted = true;
        return report;
    }
    if (options.copySupport)
        core::CopySupportFiles(report.supportFolders, core::SupportFilePaths(), options.dryRun, runObserver,
                               run.runId, settings.journalFolder);
    return report;
}

}  // namespace cli
