#include "cli/batch_run.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "engine/engine.h"
#include "engine/file_error.h"
#include "engine/platform/dir_enum.h"
#include "engine/platform/error_text.h"
#include "engine/platform/file_attributes.h"
#include "resources/texts.h"
#include "run/support_folders.h"
#include "selection/file_helpers.h"

namespace cli {
namespace {

// Keeps each file error with the page it belongs to; the run hands them to
// the face in list order.
class ErrorCollector final : public engine::FileErrorSink {
public:
    void ReportFileError(engine::FileErrorKind kind, const std::string& path) override
    {
        if (current_) current_->errors.push_back(texts::FileErrorMessage(kind, path));
    }

    void ReportDamagedPage(engine::FileErrorKind kind, const std::string& path,
                           const std::string& backupPath) override
    {
        if (current_) current_->errors.push_back(texts::FileErrorMessage(kind, path, backupPath));
    }

    void SetPage(PageOutcome* page) { current_ = page; }

private:
    PageOutcome* current_ = nullptr;
};

// Pages are converted several at a time: the time of a page goes mostly to
// waiting for the disk (the backup is flushed before the page is
// overwritten), and those waits overlap.
int JobCount(const BatchOptions& options, std::size_t pages)
{
    int jobs = options.jobs;
    if (jobs <= 0) {
        // Without backups a page is mostly work for a processor; with them,
        // mostly waiting for the disk, and those waits overlap.
        const int processors = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
        jobs = (options.convert.backup && !options.dryRun) ? 32 : processors;
    }
    return static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(jobs), std::max<std::size_t>(pages, 1)));
}

// What the run knows of each page before converting it.
struct PagePlan {
    std::size_t sameFileBefore = std::string::npos;  // last earlier page that is this file under another name
    unsigned long long memory = 0;                   // what converting it may hold in memory
};

// Pages that are one file under two names (a hard or symbolic link) are
// converted one after the other, in list order, as a single job would.
std::vector<PagePlan> PlanPages(const std::vector<PageOutcome>& pages)
{
    struct IdentityHash {
        std::size_t operator()(const platform::FileIdentity& id) const
        {
            return std::hash<unsigned long long>()(id.inode * 1000003ULL ^ id.device);
        }
    };
    std::vector<PagePlan> plans(pages.size());
    std::unordered_map<platform::FileIdentity, std::size_t, IdentityHash> last;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        platform::FileIdentity id;
        unsigned long long size = 0;
        if (!platform::ReadFileIdentity(pages[i].path, id, &size)) continue;
        plans[i].memory = 4 * size;  // the bytes read, the working text, the pattern subject and the output
        auto [it, inserted] = last.try_emplace(id, i);
        if (!inserted) {
            plans[i].sameFileBefore = it->second;
            it->second = i;
        }
    }
    return plans;
}

// Pages under way at once share this much memory; a larger page waits until
// it is alone.
constexpr unsigned long long kMemoryBudget = 24ULL << 20;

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

enum PageState : char { Pending, Done, Skipped };

// Converts the pages several at a time and hands each to emit in list
// order, whatever order they finish in. Returns false when stopRequested
// ended the run early: pages already under way were finished and emitted,
// the ones never started are not Done in state.
bool ConvertInListOrder(std::vector<PageOutcome>& pages, const BatchOptions& options,
                        const engine::EngineContext& context, const std::function<bool()>& stopRequested,
                        const std::function<void(std::size_t)>& emit, std::vector<char>& state)
{
    const std::size_t count = pages.size();
    const int jobs = JobCount(options, count);
    const std::vector<PagePlan> plans = jobs > 1 ? PlanPages(pages) : std::vector<PagePlan>(count);
    unsigned long long memoryInUse = 0;  // guarded by mutex

    state.assign(count, Pending);  // guarded by mutex while the workers run
    std::mutex mutex;
    std::condition_variable pageDone;      // the face's thread waits here for the next page
    std::condition_variable mayStart;      // workers wait here for their turn
    int waitingWorkers = 0;                // guarded by mutex
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    std::size_t emitted = 0;  // pages the face has heard of; guarded by mutex

    auto work = [&] {
        ErrorCollector errors;
        engine::EngineContext own = context;
        own.errors = &errors;
        for (;;) {
            const std::size_t i = next.fetch_add(1);
            if (i >= count) return;
            std::unique_lock<std::mutex> lock(mutex);
            const PagePlan& plan = plans[i];
            ++waitingWorkers;
            mayStart.wait(lock, [&] {
                if (stop) return true;
                // Stay close to what the face has been told, so that a stop
                // (or a blocked report) holds the run back soon.
                if (i >= emitted + 4 * static_cast<std::size_t>(jobs)) return false;
                if (plan.sameFileBefore != std::string::npos && state[plan.sameFileBefore] == Pending)
                    return false;
                return memoryInUse == 0 || memoryInUse + plan.memory <= kMemoryBudget;
            });
            --waitingWorkers;
            // Stopping only between pages never leaves a page half written.
            if (stop) {
                state[i] = Skipped;
                pageDone.notify_one();
                return;
            }
            memoryInUse += plan.memory;
            lock.unlock();
            PageOutcome& page = pages[i];
            errors.SetPage(&page);
            page.result = engine::ConvertPage(page.path, options.convert, page.supportFolder, own);
            errors.SetPage(nullptr);
            lock.lock();
            memoryInUse -= plan.memory;
            state[i] = Done;
            pageDone.notify_one();
            if (waitingWorkers > 0) mayStart.notify_all();
        }
    };
    std::vector<std::thread> workers;
    for (int j = 0; j < jobs; ++j) workers.emplace_back(work);

    {
        std::unique_lock<std::mutex> lock(mutex);
        while (emitted < count) {
            if (stopRequested && stopRequested()) {
                stop = true;
                mayStart.notify_all();
                break;
            }
            if (state[emitted] == Pending) {
                pageDone.wait_for(lock, std::chrono::milliseconds(50));
                continue;
            }
            lock.unlock();
            emit(emitted);
            lock.lock();
            ++emitted;
            if (waitingWorkers > 0) mayStart.notify_all();
        }
    }
    for (std::thread& worker : workers) worker.join();
    if (!stop) return true;
    // Pages already under way when the stop came were finished: emit those too.
    for (std::size_t i = emitted; i < count; ++i)
        if (state[i] == Done) emit(i);
    return false;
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

    engine::EngineContext context;
    context.codePage = options.codePage;
    context.dryRun = options.dryRun;

    report.pages.resize(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) report.pages[i].path = std::move(paths[i]);

    run::SupportFolderCollector collector;
    auto emit = [&](std::size_t i) {
        const PageOutcome& page = report.pages[i];
        if (observer.fileError)
            for (const std::string& text : page.errors) observer.fileError(text);
        report.tally.Count(page.result);
        if (page.result == engine::ConvertResult::Converted) collector.Add(page.supportFolder);
        if (observer.pageDone) observer.pageDone(i, page);
    };
    std::vector<char> state;
    if (!ConvertInListOrder(report.pages, options, context, observer.stopRequested, emit, state)) {
        // Report the pages that were converted, drop the ones never started.
        std::vector<PageOutcome> finished;
        for (std::size_t i = 0; i < report.pages.size(); ++i)
            if (state[i] == Done) finished.push_back(std::move(report.pages[i]));
        report.pages = std::move(finished);
        report.supportFolders = collector.folders();
        report.interrupted = true;
        return report;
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
