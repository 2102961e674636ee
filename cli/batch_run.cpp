#include "cli/batch_run.h"

#include <cerrno>
#include <unordered_set>

#include "engine/engine.h"
#include "engine/file_error.h"
#include "engine/platform/dir_enum.h"
#include "engine/platform/error_text.h"
#include "engine/platform/file_attributes.h"
#include "run/support_folders.h"
#include "selection/file_helpers.h"

namespace cli {
namespace {

// Hands each file error to the face at once and keeps it with the page.
class ErrorCollector final : public engine::FileErrorSink {
public:
    explicit ErrorCollector(const BatchObserver& observer) : observer_(observer) {}

    void ReportFileError(engine::FileErrorKind kind, const std::string& path) override
    {
        std::string text = engine::FormatFileError(kind, path);
        if (observer_.fileError) observer_.fileError(text);
        if (current_) current_->errors.push_back(std::move(text));
    }

    void SetPage(PageOutcome* page) { current_ = page; }

private:
    const BatchObserver& observer_;
    PageOutcome* current_ = nullptr;
};

void Count(Tally& tally, engine::ConvertResult result)
{
    switch (result) {
        case engine::ConvertResult::Converted:
            ++tally.convertedFiles;
            break;
        case engine::ConvertResult::OlderThan40:
            ++tally.olderThan40Files;
            break;
        case engine::ConvertResult::Failed:
        case engine::ConvertResult::ReadOnlySkipped:
            ++tally.failedFiles;
            break;
        case engine::ConvertResult::NothingToConvert:
            ++tally.nothingToConvertFiles;
            break;
        case engine::ConvertResult::InvalidCode:
            ++tally.invalidCodeFiles;
            break;
        case engine::ConvertResult::ForSecondConverter:
            break;  // never leaves the engine
    }
}

CopyOutcome CopyOne(const std::string& source, const std::string& target, bool dryRun)
{
    CopyOutcome copy{source, target, CopyState::Planned, {}};
    if (dryRun) {
        // Nothing is written; a source that is not there would fail the copy.
        if (!platform::PathExists(source) || platform::IsDirectory(source)) {
            copy.state = CopyState::Failed;
            copy.error = platform::SystemErrorText(platform::PathExists(source) ? EISDIR : ENOENT);
        }
        return copy;
    }
    // Overwrite what is there, clearing a read-only target first, as the
    // wizard's copy page does.
    copy.state = selection::CopyFileRetry(source, target, false, true, &copy.error) ? CopyState::Done
                                                                                    : CopyState::Failed;
    return copy;
}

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

std::vector<std::string> ListPages(const BatchOptions& options, std::vector<std::string>& unreadable,
                                   const BatchObserver& observer)
{
    std::vector<std::string> pages;
    std::unordered_set<std::string> listed;  // exact comparison, as the file system compares names
    auto addUnique = [&](const std::string& path) {
        if (listed.insert(path).second) pages.push_back(path);
    };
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
            selection::ScanFolder(path, options.extensions, options.recursive, addUnique);
        } else
            addUnique(path);  // a missing page fails in the engine with its own message
    }
    return pages;
}

BatchReport RunBatch(const BatchOptions& options, const BatchObserver& observer)
{
    BatchReport report;
    std::vector<std::string> paths = ListPages(options, report.unreadableFolders, observer);
    report.tally.totalFiles = static_cast<int>(paths.size());
    if (observer.listed) observer.listed(paths.size());

    ErrorCollector errors(observer);
    engine::EngineContext context;
    context.errors = &errors;
    context.codePage = options.codePage;
    context.dryRun = options.dryRun;

    run::SupportFolderCollector collector;
    report.pages.reserve(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // Stopping only between pages never leaves a page half written.
        if (observer.stopRequested && observer.stopRequested()) {
            report.interrupted = true;
            return report;
        }
        report.pages.push_back(PageOutcome{std::move(paths[i]), engine::ConvertResult::Failed, {}, {}});
        PageOutcome& page = report.pages.back();
        errors.SetPage(&page);
        page.result = engine::ConvertPage(page.path, options.convert, page.supportFolder, context);
        errors.SetPage(nullptr);
        Count(report.tally, page.result);
        if (page.result == engine::ConvertResult::Converted) collector.Add(page.supportFolder);
        if (observer.pageDone) observer.pageDone(i, page);
    }
    report.supportFolders = collector.folders();
    if (observer.stopRequested && observer.stopRequested()) {
        report.interrupted = true;
        return report;
    }

    if (options.copySupport) {
        const std::vector<std::string> sources = selection::SupportFilePaths();
        for (const std::string& folder : report.supportFolders) {
            for (std::size_t f = 0; f < sources.size(); ++f) {
                report.copies.push_back(
                    CopyOne(sources[f], folder + selection::SupportFileNames[f], options.dryRun));
                if (observer.copyDone) observer.copyDone(report.copies.back());
            }
        }
    }
    return report;
}

}  // namespace cli
