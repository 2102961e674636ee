/*
 * Supplies the default worker count and the report's filter by result, and runs each page list
 * through a SitePipeline made for that one call.
 */
#include "core/site_run.h"

#include <algorithm>
#include <thread>

#include "core/site_pipeline.h"

namespace core {

int DefaultJobs(const RunSettings& settings)
{
    // hardware_concurrency can return 0 when the count is unknown, so at least one worker is kept.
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

}  // namespace core
