#include "engine/converters.h"
#include "engine/engine.h"
#include "engine/page_file.h"
#include "engine/platform/file_attributes.h"
#include "engine/platform/page_io.h"

namespace engine {
namespace {

// Both converters and the read-only rule on one open of the page: its mode
// and size come from that open, and a page handed to the second converter
// is not opened again.
ConvertResult ConvertOpenPage(const std::string& pagePath, const ConvertOptions& options,
                              std::string& supportFolder, const EngineContext& context, int fd,
                              const platform::PageStat& stat)
{
    const platform::FileMode mode{true, stat.mode};
    const bool readOnly = platform::IsReadOnly(mode);
    if (readOnly && options.skipReadOnly) return ConvertResult::ReadOnlySkipped;
    // Only a process that may write anyway gets here with a read-only page
    // open for writing; the mode is still cleared as for everyone else, so
    // that the backup and the rewrite see the same page.
    const bool cleared = readOnly && !context.dryRun && platform::ClearReadOnly(pagePath, mode);

    const OpenPage open{&pagePath, fd, stat.size};
    EngineContext shared = context;
    shared.openPage = &open;
    ConvertResult result = ConvertMenuPage(pagePath, options, supportFolder, shared);
    if (result == ConvertResult::ForSecondConverter) result = ConvertRelease6Page(pagePath, options, shared);

    if (cleared) platform::RestoreFileMode(pagePath, mode);
    return result;
}

}  // namespace

namespace {

ConvertResult ConvertAnyPage(const std::string& pagePath, const ConvertOptions& options,
                             std::string& supportFolder, const EngineContext& context);

}  // namespace

ConvertResult ConvertPage(const std::string& pagePath, const ConvertOptions& options,
                          std::string& supportFolder, const EngineContext& context)
{
    const ConvertResult result = ConvertAnyPage(pagePath, options, supportFolder, context);
    // A page that does not convert has no changes to show, whatever a
    // converter collected on the way.
    if (context.changes && result != ConvertResult::Converted) *context.changes = PageChanges{};
    return result;
}

namespace {

ConvertResult ConvertAnyPage(const std::string& pagePath, const ConvertOptions& options,
                             std::string& supportFolder, const EngineContext& context)
{
    // The common case: the page opens (and locks) at once. Anything else (a
    // read-only page this process may not open for writing, a missing page,
    // a lock held elsewhere) takes the path below, where the converters
    // report what went wrong.
    {
        int fd = -1;
        platform::PageStat stat;
        if (platform::OpenPageLocked(pagePath, !context.dryRun, fd, &stat) == 0) {
            const ConvertResult result = ConvertOpenPage(pagePath, options, supportFolder, context, fd, stat);
            platform::ClosePage(fd);
            return result;
        }
    }

    // A page whose mode cannot be read (a vanished file) is not read-only: the
    // converter then reports why it cannot be opened.
    const platform::FileMode mode = platform::ReadFileMode(pagePath);
    const bool readOnly = platform::IsReadOnly(mode);
    if (readOnly && options.skipReadOnly) return ConvertResult::ReadOnlySkipped;
    const bool cleared = readOnly && !context.dryRun && platform::ClearReadOnly(pagePath, mode);

    ConvertResult result = ConvertMenuPage(pagePath, options, supportFolder, context);
    if (result == ConvertResult::ForSecondConverter) result = ConvertRelease6Page(pagePath, options, context);

    if (cleared) platform::RestoreFileMode(pagePath, mode);
    return result;
}

}  // namespace

}  // namespace engine
