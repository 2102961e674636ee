#include "core/site_run.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "core/support_files.h"
#include "core/support_folders.h"
#include "engine/engine.h"
#include "engine/platform/error_codes.h"
#include "engine/platform/file_attributes.h"
#include "engine/platform/path_text.h"

namespace core {
namespace {

using engine::ConvertResult;

// Keeps each file error with the page it belongs to; the run hands them to
// the face in list order.
class ErrorCollector final : public engine::FileErrorSink {
public:
    void ReportFileError(engine::FileErrorKind kind, const std::string& path) override
    {
        if (current_) current_->errors.push_back({kind, path, {}});
    }

    void ReportDamagedPage(engine::FileErrorKind kind, const std::string& path,
                           const std::string& backupPath) override
    {
        if (current_) current_->errors.push_back({kind, path, backupPath});
    }

    void SetPage(PageOutcome* page) { current_ = page; }

private:
    PageOutcome* current_ = nullptr;
};

void ConvertOne(const std::string& path, const RunSettings& settings, engine::EngineContext context,
                ErrorCollector& errors, PageOutcome& outcome)
{
    outcome = PageOutcome{};
    errors.SetPage(&outcome);
    context.errors = &errors;
    outcome.result = engine::ConvertPage(path, settings.options, outcome.supportFolder, context);
    errors.SetPage(nullptr);
    // The engine gives its callers no other code; should one appear, the
    // page is a failure, listed with the others.
    switch (outcome.result) {
        case ConvertResult::Failed:
        case ConvertResult::Converted:
        case ConvertResult::NothingToConvert:
        case ConvertResult::ReadOnlySkipped:
        case ConvertResult::OlderThan40:
        case ConvertResult::InvalidCode:
            break;
        case ConvertResult::ForSecondConverter:
            outcome.result = ConvertResult::Failed;
            break;
    }
}

// What the run knows of each page before converting it.
struct PagePlan {
    std::size_t sameFileBefore = std::string::npos;  // last earlier page that is this file under another name
    unsigned long long memory = 0;                   // what converting it may hold in memory
};

// Pages that are one file under two names (a hard or symbolic link) are
// converted one after the other, in list order, as a single job would.
std::vector<PagePlan> PlanPages(const PageList& pages)
{
    struct IdentityHash {
        std::size_t operator()(const platform::FileIdentity& id) const
        {
            return std::hash<unsigned long long>()(id.inode * 1000003ULL ^ id.device);
        }
    };
    std::vector<PagePlan> plans(pages.size());
    std::unordered_map<platform::FileIdentity, std::size_t, IdentityHash> last;
    last.reserve(pages.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
        platform::FileIdentity id;
        unsigned long long size = 0;
        if (!platform::ReadFileIdentity(pages.Path(i), id, &size)) continue;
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

// How often a face waiting for the next page hears of it.
constexpr auto kWaitingInterval = std::chrono::milliseconds(20);

enum PageState : char { kPending, kWorking, kDone, kDelivered, kNotStarted };

// Converts pages ahead of the face on worker threads. A page starts only
// when the face is close behind (so that a stop holds the run back soon),
// when an earlier name of the same file was delivered (a retry of it may
// still come) and when the memory budget allows.
class AheadPool {
public:
    AheadPool(const PageList& pages, const RunSettings& settings, int jobs, std::vector<PageOutcome>& outcomes)
        : pages_(pages), settings_(settings), jobs_(jobs), outcomes_(outcomes), plans_(PlanPages(pages)),
          state_(pages.size(), kPending)
    {
        context_.codePage = settings.codePage;
        context_.dryRun = settings.dryRun;
        workers_.reserve(static_cast<std::size_t>(jobs));
        for (int j = 0; j < jobs; ++j) workers_.emplace_back([this] { Work(); });
    }

    ~AheadPool() { Stop(); }
    AheadPool(const AheadPool&) = delete;
    AheadPool& operator=(const AheadPool&) = delete;

    // Waits until page i is converted, calling waiting() every interval.
    template <typename Waiting>
    void WaitFor(std::size_t i, Waiting&& waiting)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        awaited_ = i;
        while (state_[i] != kDone) {
            if (pageDone_.wait_for(lock, kWaitingInterval) == std::cv_status::timeout) {
                lock.unlock();
                waiting();
                lock.lock();
            }
        }
        awaited_ = std::string::npos;
    }

    // The face has handed page i on: later pages may move up.
    void Delivered(std::size_t i)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        state_[i] = kDelivered;
        delivered_ = i + 1;
        if (waitingWorkers_ > 0) mayStart_.notify_all();
    }

    // No page starts any more; pages under way are finished. Returns the
    // state of every page.
    const std::vector<char>& Stop()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        mayStart_.notify_all();
        for (std::thread& worker : workers_) worker.join();
        workers_.clear();
        return state_;
    }

private:
    void Work()
    {
        ErrorCollector errors;
        for (;;) {
            const std::size_t i = next_.fetch_add(1);
            if (i >= state_.size()) return;
            const PagePlan& plan = plans_[i];
            std::unique_lock<std::mutex> lock(mutex_);
            ++waitingWorkers_;
            mayStart_.wait(lock, [&] {
                if (stop_) return true;
                if (i >= delivered_ + 4 * static_cast<std::size_t>(jobs_)) return false;
                if (plan.sameFileBefore != std::string::npos && state_[plan.sameFileBefore] != kDelivered)
                    return false;
                return memoryInUse_ == 0 || memoryInUse_ + plan.memory <= kMemoryBudget;
            });
            --waitingWorkers_;
            if (stop_) {
                // Pages are taken in order: none behind this one starts either.
                state_[i] = kNotStarted;
                return;
            }
            state_[i] = kWorking;
            memoryInUse_ += plan.memory;
            lock.unlock();
            ConvertOne(pages_.Path(i), settings_, context_, errors, outcomes_[i]);
            lock.lock();
            memoryInUse_ -= plan.memory;
            state_[i] = kDone;
            if (awaited_ == i) pageDone_.notify_one();
            if (waitingWorkers_ > 0) mayStart_.notify_all();
        }
    }

    const PageList& pages_;
    const RunSettings& settings_;
    const int jobs_;
    std::vector<PageOutcome>& outcomes_;
    const std::vector<PagePlan> plans_;
    engine::EngineContext context_;

    std::mutex mutex_;
    std::condition_variable pageDone_;  // the face's thread waits here for the awaited page
    std::condition_variable mayStart_;  // workers wait here for their turn
    std::vector<char> state_;           // guarded by mutex_
    std::size_t awaited_ = std::string::npos;
    std::size_t delivered_ = 0;
    unsigned long long memoryInUse_ = 0;
    int waitingWorkers_ = 0;
    bool stop_ = false;
    std::atomic<std::size_t> next_{0};
    std::vector<std::thread> workers_;
};

}  // namespace

int DefaultJobs(const RunSettings& settings)
{
    const int processors = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    return (settings.options.backup && !settings.dryRun) ? 32 : processors;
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
    ConversionReport report;
    const std::size_t count = pages.size();
    report.outcomes.resize(count);
    report.reached.assign(count, 0);
    report.tally.totalFiles = static_cast<int>(count);
    if (count == 0) return report;

    const int jobs = static_cast<int>(
        std::min<std::size_t>(static_cast<std::size_t>(settings.jobs > 0 ? settings.jobs : DefaultJobs(settings)),
                              count));
    engine::EngineContext context;
    context.codePage = settings.codePage;
    context.dryRun = settings.dryRun;
    ErrorCollector errors;  // for pages converted on this thread
    SupportFolderCollector folders;

    // The page is final: the face hears of it, it is counted and its folder collected.
    auto finish = [&](std::size_t i) {
        const PageOutcome& outcome = report.outcomes[i];
        report.reached[i] = 1;
        report.tally.Count(outcome.result);
        if (outcome.result == ConvertResult::Converted) folders.Add(outcome.supportFolder);
        observer.PageFinished(i, outcome);
    };
    auto reportErrors = [&](std::size_t i) {
        for (const FileError& error : report.outcomes[i].errors) observer.FileErrorReported(i, error);
    };

    std::unique_ptr<AheadPool> pool;
    if (jobs > 1) pool = std::make_unique<AheadPool>(pages, settings, jobs, report.outcomes);

    std::size_t i = 0;
    for (; i < count; ++i) {
        if (observer.StopRequested()) {
            report.stopped = true;
            break;
        }
        observer.PageStarted(i);
        if (pool)
            pool->WaitFor(i, [&] { observer.Waiting(); });
        else
            ConvertOne(pages.Path(i), settings, context, errors, report.outcomes[i]);
        reportErrors(i);
        while (report.outcomes[i].result == ConvertResult::Failed &&
               observer.PageFailed(i, report.outcomes[i]) == PageDecision::Retry) {
            observer.PageStarted(i);
            ConvertOne(pages.Path(i), settings, context, errors, report.outcomes[i]);
            reportErrors(i);
        }
        finish(i);
        if (pool) pool->Delivered(i);
    }

    if (pool) {
        // Pages converted ahead of a stop are on disk: they are reported too.
        const std::vector<char>& state = pool->Stop();
        for (; i < count; ++i) {
            if (state[i] != kDone) continue;
            observer.PageStarted(i);
            reportErrors(i);
            finish(i);
        }
    }
    report.supportFolders = folders.folders();
    return report;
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
