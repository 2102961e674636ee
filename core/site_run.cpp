#include "core/site_run.h"

#include <algorithm>
#include <thread>

#include "core/site_pipeline.h"
#include "core/support_files.h"
#include "engine/platform/error_codes.h"
#include "engine/platform/file_attributes.h"
#include "engine/platform/path_text.h"

namespace core {

int DefaultJobs(const RunSettings& settings)
{
    const int processors = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    (void)settings;
    return processors;
}

std::vector<std::size_t> ConversionReport::EntriesWithResult(int mask) const
{
    std::vector<std::size_t> entries;
    for (std::size_t i = 0; i < outcomes.size(); ++i)
        if (reached[i] && (engine::ToInt(outcomes[i].result) & mask) != 0) entries.push_back(i);
    return entries;
}

ConversionReport ConvertPages(const PageList& pages, const RunSettings& settings, RunObserver& observer)
{
    return SitePipeline(pages, settings, observer).Run();
}

CopyReport CopySupportFiles(const std::vector<std::string>& folders, const std::vector<std::string>& sources,
                            bool dryRun, RunObserver& observer)
{
    CopyReport report;
    const std::size_t total = folders.size() * sources.size();
    report.copies.reserve(total);
    std::size_t index = 0;
    for (const std::string& folder : folders) {
        for (const std::string& source : sources) {
            if (observer.StopRequested()) {
                report.aborted = true;
                return report;
            }
            const std::size_t slash = platform::LastPathSeparator(source);
            CopyOutcome copy{source, folder + source.substr(slash == std::string::npos ? 0 : slash + 1),
                             CopyState::Planned, 0};
            observer.CopyStarted(index++, total);
            for (;;) {
                if (dryRun) {
                    // Nothing is written; a source that is not there would fail the copy.
                    const bool exists = platform::PathExists(source);
                    if (!exists || platform::IsDirectory(source)) {
                        copy.state = CopyState::Failed;
                        copy.systemError = exists ? platform::kErrorIsDirectory : platform::kErrorNotFound;
                    }
                    break;
                }
                // Overwrite what is there, a read-only target included.
                copy.systemError = CopyFileRetry(source, copy.target, false, true);
                copy.state = copy.systemError == 0 ? CopyState::Done : CopyState::Failed;
                if (copy.state == CopyState::Done) break;
                const CopyDecision decision = observer.CopyFailed(copy);
                if (decision == CopyDecision::Retry) continue;
                if (decision == CopyDecision::Abort) {
                    report.copies.push_back(copy);
                    observer.CopyFinished(copy);
                    report.aborted = true;
                    return report;
                }
                break;
            }
            report.copies.push_back(copy);
            observer.CopyFinished(copy);
        }
    }
    return report;
}

}  // namespace core
