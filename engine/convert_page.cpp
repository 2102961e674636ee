#include <utility>

#include "engine/converters.h"
#include "engine/engine.h"
#include "engine/page_file.h"
#include "engine/platform/file_attributes.h"
#include "engine/platform/page_io.h"

namespace engine {
namespace {

// What the read-only rule did to a page: its mode is put back once the page
// is written (or left alone).
struct ModeChange {
    platform::FileMode mode;
    bool cleared = false;
};

// The converters on a page that is open or, when fd is -1, opened by them.
// With prepared set, a Converted page is handed over to it: opened by the
// converters, their descriptor comes with it; opened here, fd does.
ConvertResult RunConverters(const std::string& pagePath, std::string& supportFolder, EngineContext shared,
                            PreparedPage* prepared)
{
    shared.prepared = prepared;
    ConvertResult result = ConvertMenuPage(pagePath, supportFolder, shared);
    if (result == ConvertResult::ForSecondConverter) result = ConvertRelease6Page(pagePath, shared);
    return result;
}

// After the converters: a page handed over keeps its descriptor and the
// mode to put back; any other page is closed and its mode put back now.
ConvertResult Settle(ConvertResult result, const std::string& pagePath, int& fd, const ModeChange& change,
                     PreparedPage* prepared)
{
    if (prepared && !prepared->path.empty()) {
        if (result == ConvertResult::Converted) {
            if (prepared->fd < 0) std::swap(prepared->fd, fd);
            prepared->path = pagePath;
            prepared->restoreMode = change.mode.mode;
            prepared->modeCleared = change.cleared;
            // The copy of the old bytes gets the bits the page has while it is written.
            const platform::FileMode now = change.cleared ? platform::ReadFileMode(pagePath) : change.mode;
            prepared->copyMode = now.mode & 07777;
            platform::ClosePage(fd);
            return result;
        }
        *prepared = PreparedPage{};
    }
    platform::ClosePage(fd);
    if (change.cleared) platform::RestoreFileMode(pagePath, change.mode);
    return result;
}

ConvertResult ConvertOrPrepare(const std::string& pagePath, const ConvertOptions& options,
                               std::string& supportFolder, const EngineContext& context,
                               PreparedPage* prepared)
{
    // The common case: the page opens (and locks) at once, and its mode and
    // size come from that open; a page handed to the second converter is not
    // opened again. Anything else (a read-only page this process may not
    // open for writing, a missing page, a lock held elsewhere) takes the path
    // below, where the converters report what went wrong.
    const bool writing = prepared != nullptr;
    int fd = -1;
    platform::PageStat stat;
    if (platform::OpenPageLocked(pagePath, writing, fd, &stat) == 0) {
        ModeChange change{{true, stat.mode}, false};
        if (platform::IsReadOnly(change.mode) && options.skipReadOnly) {
            platform::ClosePage(fd);
            return ConvertResult::ReadOnlySkipped;
        }
        // Only a process that may write anyway gets here with a read-only page
        // open for writing; the mode is still cleared as for everyone else, so
        // that the backup and the rewrite see the same page.
        change.cleared =
            platform::IsReadOnly(change.mode) && writing && platform::ClearReadOnly(pagePath, change.mode);
        OpenPage::Kept kept;
        const OpenPage open{&pagePath, fd, stat.size, &kept};
        EngineContext shared = context;
        shared.openPage = &open;
        const ConvertResult result = RunConverters(pagePath, supportFolder, shared, prepared);
        return Settle(result, pagePath, fd, change, prepared);
    }

    // A page whose mode cannot be read (a vanished file) is not read-only: the
    // converter then reports why it cannot be opened.
    ModeChange change{platform::ReadFileMode(pagePath), false};
    const bool readOnly = platform::IsReadOnly(change.mode);
    if (readOnly && options.skipReadOnly) return ConvertResult::ReadOnlySkipped;
    change.cleared = readOnly && writing && platform::ClearReadOnly(pagePath, change.mode);
    const ConvertResult result = RunConverters(pagePath, supportFolder, context, prepared);
    return Settle(result, pagePath, fd, change, prepared);
}

}  // namespace

ConvertResult ConvertPage(const std::string& pagePath, const ConvertOptions& options,
                          std::string& supportFolder, const EngineContext& context)
{
    if (context.decline) *context.decline = DeclineReason::None;
    const ConvertResult result = ConvertOrPrepare(pagePath, options, supportFolder, context, nullptr);
    // A page that does not convert has no changes to show, whatever a
    // converter collected on the way.
    if (context.changes && result != ConvertResult::Converted) *context.changes = PageChanges{};
    return result;
}

ConvertResult PreparePage(const std::string& pagePath, const ConvertOptions& options,
                          std::string& supportFolder, const EngineContext& context, PreparedPage& prepared)
{
    prepared = PreparedPage{};
    if (context.decline) *context.decline = DeclineReason::None;
    const ConvertResult result = ConvertOrPrepare(pagePath, options, supportFolder, context, &prepared);
    if (context.changes && result != ConvertResult::Converted) *context.changes = PageChanges{};
    return result;
}

}  // namespace engine
