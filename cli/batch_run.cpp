#include "cli/batch_run.h"

#include <cerrno>

#include "core/folder_scan.h"
#include "core/site_run.h"
#include "core/support_files.h"
#include "engine/file_error.h"
#include "engine/platform/dir_enum.h"
#include "engine/platform/error_text.h"
#include "engine/platform/file_attributes.h"
#include "resources/texts.h"

namespace cli {
namespace {

// Hands the core run's reports to the batch command's callbacks.
class BatchRunObserver final : public core::RunObserver {
public:
    BatchRunObserver(const BatchObserver& observer, BatchReport& report) : observer_(observer), report_(report) {}

    bool StopRequested() override { return observer_.stopRequested && observer_.stopRequested(); }

    void FileErrorReported(std::size_t, const core::FileError& error) override
    {
        const std::string text = texts::FileErrorMessage(error.kind, error.path, error.backupPath);
        errors_.push_back(text);
        if (observer_.fileError) observer_.fileError(text);
    }

    void PageFinished(std::size_t index, const core::PageOutcome& outcome) override
    {
        PageOutcome& page = report_.pages.emplace_back();
        page.path = paths_->Path(index);
        page.result = outcome.result;
        page.supportFolder = outcome.supportFolder;
        page.errors = std::move(errors_);
        errors_.clear();
        if (observer_.pageDone) observer_.pageDone(report_.pages.size() - 1, page);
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

    void SetPaths(const core::PageList& paths) { paths_ = &paths; }

private:
    const BatchObserver& observer_;
    BatchReport& report_;
    const core::PageList* paths_ = nullptr;
    std::vector<std::string> errors_;  // of the page being reported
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
    return !unreadableFolders.empty();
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
                const int error = errno;
                unreadable.push_back(path);
                if (observer.folderUnreadable)
                    observer.folderUnreadable(path, platform::SystemErrorText(error));
                continue;
            }
            core::ScanFolder(path, options.extensions, options.recursive,
                             [&](const std::string& file) { pages.Add(file); });
        } else
            pages.Add(path);  // a missing page fails in the engine with its own message
    }
    return pages;
}

BatchReport RunBatch(const BatchOptions& options, const BatchObserver& observer)
{
    BatchReport report;
    const core::PageList pages = ListPages(options, report.unreadableFolders, observer);
    report.tally.totalFiles = static_cast<int>(pages.size());
    if (observer.listed) observer.listed(pages.size());

    core::RunSettings settings;
    settings.options = options.convert;
    settings.codePage = options.codePage;
    settings.dryRun = options.dryRun;
    settings.jobs = options.jobs;

    BatchRunObserver runObserver(observer, report);
    runObserver.SetPaths(pages);
    report.pages.reserve(pages.size());
    const core::ConversionReport run = core::ConvertPages(pages, settings, runObserver);
    report.tally = run.tally;
    report.supportFolders = run.supportFolders;
    if (run.stopped || (observer.stopRequested && observer.stopRequested())) {
        report.interrupted = true;
        return report;
    }
    if (options.copySupport)
        core::CopySupportFiles(report.supportFolders, core::SupportFilePaths(), options.dryRun, runObserver);
    return report;
}

}  // namespace cli
