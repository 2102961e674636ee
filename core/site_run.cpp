#include "core/site_run.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "core/page_commit.h"
#include "core/run_journal.h"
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

// Converts a page; a run that writes only prepares it (prepared not null):
// the page is written later with its group.
void ConvertOne(const std::string& path, const RunSettings& settings, engine::EngineContext context,
                ErrorCollector& errors, PageOutcome& outcome, engine::PreparedPage* prepared)
{
    outcome = PageOutcome{};
    errors.SetPage(&outcome);
    context.errors = &errors;
    context.encoding = &outcome.encoding;
    engine::PageChanges changes;
    if (settings.collectChanges) context.changes = &changes;
    if (prepared)
        outcome.result = engine::PreparePage(path, settings.options, outcome.supportFolder, context, *prepared);
    else
        outcome.result = engine::ConvertPage(path, settings.options, outcome.supportFolder, context);
    errors.SetPage(nullptr);
    if (outcome.result == ConvertResult::Converted) {
        outcome.oldBytes = std::move(changes.oldBytes);
        outcome.edits = std::move(changes.edits);
    }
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
    bool sameFileAfter = false;                      // a later page waits for this one's delivery
};

// Pages that are one file under two names (a hard or symbolic link) are
// converted one after the other, in list order, as a single job would. A
// folder scan already knows each file's identity; only pages listed some
// other way cost a stat here.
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
        platform::FileIdentity id = pages[i].identity;
        if (id.inode == 0 && !platform::ReadFileIdentity(pages.Path(i), id)) continue;
        auto [it, inserted] = last.try_emplace(id, i);
        if (!inserted) {
            plans[i].sameFileBefore = it->second;
            plans[it->second].sameFileAfter = true;
            it->second = i;
        }
    }
    return plans;
}

// Pages under way at once share this much memory; a larger page waits until
// it is alone.
constexpr unsigned long long kMemoryBudget = 24ULL << 20;

// What converting a page of this size may hold in memory: the bytes read, the
// working text, the pattern subject and the output.
constexpr unsigned long long MemoryFor(std::uint64_t size)
{
    return 4 * static_cast<unsigned long long>(size);
}

// How often a face waiting for the next page hears of it, and how long a
// worker sleeps at most before it looks again by itself.
constexpr auto kWaitingInterval = std::chrono::milliseconds(20);

// A group of pages written together shares its flushes: at most this many
// pages, or this many bytes (old and new) held for it.
constexpr std::size_t kGroupPages = 128;
constexpr std::size_t kGroupBytes = 8u << 20;

// How far workers may run ahead of the face. Pages are written by the face,
// in groups, so a page converted ahead of a stop is simply dropped; one group
// is written while the next is gathered, and running a group beyond them
// keeps the workers busy meanwhile. The memory budget bounds what the pages ahead hold.
std::size_t WindowFor(const RunSettings& settings, int jobs)
{
    const std::size_t close = 4 * static_cast<std::size_t>(jobs);
    return settings.dryRun ? std::max<std::size_t>(close, 64)
                           : std::max(close, 2 * kGroupPages + kGroupPages / 2);
}

enum PageState : char { kPending, kWorking, kDone, kDelivered, kNotStarted };

// The memory the pages under way hold; a page's share is taken once its size
// is known (the engine asks before reading it).
class MemoryBudget {
public:
    // Waits until need fits beside the others (or the page would be alone,
    // or is the one the face waits for: pages held for a group must not keep
    // it out); held is what the caller holds already. Returns what it holds now.
    template <typename IsNext>
    unsigned long long Take(unsigned long long held, unsigned long long need, IsNext&& isNext)
    {
        if (need <= held) return held;
        unsigned long long current = inUse_.load();
        while (Fits(current, held, need) || isNext())
            if (inUse_.compare_exchange_weak(current, current - held + need)) return need;
        std::unique_lock<std::mutex> lock(mutex_);
        waiters_.fetch_add(1);
        for (;;) {
            current = inUse_.load();
            if (Fits(current, held, need) || isNext()) {
                if (inUse_.compare_exchange_strong(current, current - held + need)) break;
                continue;
            }
            freed_.wait_for(lock, kWaitingInterval);
        }
        waiters_.fetch_sub(1);
        return need;
    }

    void Give(unsigned long long held)
    {
        if (held == 0) return;
        inUse_.fetch_sub(held);
        if (waiters_.load() == 0) return;
        std::lock_guard<std::mutex> lock(mutex_);
        freed_.notify_all();
    }

private:
    static bool Fits(unsigned long long inUse, unsigned long long held, unsigned long long need)
    {
        return inUse == held || inUse - held + need <= kMemoryBudget;
    }

    std::atomic<unsigned long long> inUse_{0};
    std::atomic<int> waiters_{0};
    std::mutex mutex_;
    std::condition_variable freed_;
};

// One worker's page: its file errors and its share of the memory.
class WorkerPage final : public engine::PageAdmission {
public:
    WorkerPage(MemoryBudget& budget, const std::atomic<std::size_t>& delivered)
        : budget_(budget), delivered_(delivered)
    {
    }
    void Start(std::size_t index) { index_ = index; }
    void Admit(std::uint64_t size) override
    {
        held_ = budget_.Take(held_, MemoryFor(size), [this] { return delivered_.load() == index_; });
    }
    // Gives back all but keep (what the page holds until it is written);
    // returns what is kept.
    unsigned long long Finished(unsigned long long keep)
    {
        keep = std::min(keep, held_);
        budget_.Give(held_ - keep);
        held_ = 0;
        return keep;
    }
    ErrorCollector errors;

private:
    MemoryBudget& budget_;
    const std::atomic<std::size_t>& delivered_;
    std::size_t index_ = 0;
    unsigned long long held_ = 0;
};

// Converts pages ahead of the face on worker threads. A page starts only
// when the face is close behind (so that a stop holds the run back soon) and
// when an earlier name of the same file was delivered (a retry of it may
// still come); its bytes are read when the memory budget allows. Page states
// are atomics: a page that is done before the face asks for it, and a face
// that keeps up with the workers, cost no lock and no wake-up; workers held
// back by the face are woken in batches.
class AheadPool {
public:
    AheadPool(const PageList& pages, const RunSettings& settings, int jobs,
              std::vector<PageOutcome>& outcomes, const std::vector<PagePlan>& plans,
              std::vector<engine::PreparedPage>& prepared)
        : pages_(pages),
          settings_(settings),
          window_(WindowFor(settings, jobs)),
          outcomes_(outcomes),
          plans_(plans),
          prepared_(prepared),
          state_(pages.size()),
          charged_(pages.size(), 0)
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
    // A face that has caught up with the workers sleeps until a few pages
    // are done, not one: one wake-up per batch instead of one per page.
    template <typename Waiting>
    void WaitFor(std::size_t i, Waiting&& waiting)
    {
        if (state_[i].load() == kDone) return;
        // The face is about to wait: workers it held back may go now.
        WakeWorkers();
        // Pages up to last can all finish without the face: they are inside
        // the window and wait for no earlier name of their file.
        std::size_t last = i;
        const std::size_t end = std::min(state_.size(), i + std::max<std::size_t>(1, window_ / 2));
        while (last + 1 < end && plans_[last + 1].sameFileBefore == std::string::npos) ++last;
        std::unique_lock<std::mutex> lock(mutex_);
        awaitedFirst_.store(i);
        awaitedLast_.store(last);
        while (!AllDone(i, last)) {
            if (pageDone_.wait_for(lock, kWaitingInterval) == std::cv_status::timeout) {
                lock.unlock();
                waiting();
                lock.lock();
                // Never wait longer than needed for the page itself.
                if (state_[i].load() == kDone) break;
            }
        }
        awaitedLast_.store(std::string::npos);
    }

    // Whether page i is converted, without waiting.
    bool IsDone(std::size_t i) const { return state_[i].load() == kDone; }

    // Page i was written: the memory its bytes held is free.
    void Written(std::size_t i)
    {
        budget_.Give(charged_[i]);
        charged_[i] = 0;
    }

    // The face has handed page i on: later pages may move up.
    void Delivered(std::size_t i)
    {
        state_[i].store(kDelivered);
        delivered_.store(i + 1);
        // Workers held back by the window wait for half of it to free up; one
        // waiting for this very page goes at once.
        if (plans_[i].sameFileAfter || (i + 1) % std::max<std::size_t>(1, window_ / 2) == 0) WakeWorkers();
    }

    // No page starts any more; pages under way are finished. Returns the
    // state of every page.
    std::vector<char> Stop()
    {
        stop_.store(true);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            mayStart_.notify_all();
        }
        for (std::thread& worker : workers_) worker.join();
        workers_.clear();
        std::vector<char> states(state_.size());
        for (std::size_t i = 0; i < state_.size(); ++i) states[i] = state_[i].load();
        return states;
    }

private:
    bool AllDone(std::size_t first, std::size_t last) const
    {
        for (std::size_t j = first; j <= last; ++j)
            if (state_[j].load() != kDone) return false;
        return true;
    }

    bool MayStart(std::size_t i) const
    {
        if (i >= delivered_.load() + window_) return false;
        const std::size_t before = plans_[i].sameFileBefore;
        return before == std::string::npos || state_[before].load() == kDelivered;
    }

    void WakeWorkers()
    {
        if (waitingWorkers_.load() == 0) return;
        std::lock_guard<std::mutex> lock(mutex_);
        mayStart_.notify_all();
    }

    void Work()
    {
        MemoryBudget& budget = budget_;
        WorkerPage page(budget, delivered_);
        engine::EngineContext context = context_;
        context.admission = &page;
        for (;;) {
            const std::size_t i = next_.fetch_add(1);
            if (i >= state_.size()) return;
            if (!stop_.load() && !MayStart(i)) {
                std::unique_lock<std::mutex> lock(mutex_);
                waitingWorkers_.fetch_add(1);
                while (!stop_.load() && !MayStart(i)) mayStart_.wait_for(lock, kWaitingInterval);
                waitingWorkers_.fetch_sub(1);
            }
            if (stop_.load()) {
                // Pages are taken in order: none behind this one starts either.
                state_[i].store(kNotStarted);
                return;
            }
            state_[i].store(kWorking);
            page.Start(i);
            engine::PreparedPage* prepared = prepared_.empty() ? nullptr : &prepared_[i];
            ConvertOne(pages_.Path(i), settings_, context, page.errors, outcomes_[i], prepared);
            charged_[i] = page.Finished(
                prepared && prepared->Held()
                    ? static_cast<unsigned long long>(prepared->oldBytes.size() + prepared->newBytes.size())
                    : 0);
            state_[i].store(kDone);
            const std::size_t last = awaitedLast_.load();
            if (last != std::string::npos && i <= last && i >= awaitedFirst_.load() &&
                AllDone(awaitedFirst_.load(), last)) {
                std::lock_guard<std::mutex> lock(mutex_);
                pageDone_.notify_one();
            }
        }
    }

    const PageList& pages_;
    const RunSettings& settings_;
    const std::size_t window_;  // pages a worker may be ahead of the face
    std::vector<PageOutcome>& outcomes_;
    const std::vector<PagePlan>& plans_;
    std::vector<engine::PreparedPage>& prepared_;  // empty for a dry run
    engine::EngineContext context_;
    MemoryBudget budget_;

    // Sequentially consistent throughout: a worker stores a state and then
    // reads who waits, the waiter stores that it waits and then reads the
    // state, so one of them always sees the other.
    std::vector<std::atomic<char>> state_;
    std::vector<unsigned long long> charged_;   // memory a converted page holds until it is written
    std::atomic<std::size_t> awaitedFirst_{0};  // the pages the face waits for
    std::atomic<std::size_t> awaitedLast_{std::string::npos};
    std::atomic<std::size_t> delivered_{0};
    std::atomic<int> waitingWorkers_{0};
    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> next_{0};

    std::mutex mutex_;                  // only for the two condition variables
    std::condition_variable pageDone_;  // the face's thread waits here for the awaited page
    std::condition_variable mayStart_;  // workers wait here for their turn
    std::vector<std::thread> workers_;
};

}  // namespace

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
    ConversionReport report;
    const std::size_t count = pages.size();
    report.outcomes.resize(count);
    report.reached.assign(count, 0);
    report.tally.totalFiles = static_cast<int>(count);
    if (count == 0) return report;

    const int jobs = static_cast<int>(std::min<std::size_t>(
        static_cast<std::size_t>(settings.jobs > 0 ? settings.jobs : DefaultJobs(settings)), count));
    const bool writes = !settings.dryRun;

    // A run that writes keeps a journal from its first write to its end; no
    // page is touched without one.
    RunJournal journal;
    std::unique_ptr<GroupCommitter> committer;
    const std::string journalFolder = writes ? JournalFolder(settings.journalFolder) : std::string();
    if (writes) {
        const int rc = journalFolder.empty() ? platform::kErrorNotFound
                                             : journal.Create(journalFolder, settings.options.backup != 0,
                                                              settings.options.keepFileTime != 0);
        if (rc != 0) {
            report.journalError = rc;
            report.journalFolder = journalFolder;
            report.stopped = true;
            return report;
        }
        report.runId = journal.Id();
        committer = std::make_unique<GroupCommitter>(journal, settings.options);
    }

    engine::EngineContext context;
    context.codePage = settings.codePage;
    context.dryRun = settings.dryRun;
    ErrorCollector errors;  // for pages converted on this thread
    SupportFolderCollector folders;
    std::vector<engine::PreparedPage> prepared(writes ? count : 0);
    // Names of one file wait for each other; a dry run on this thread needs no plan.
    const std::vector<PagePlan> plans =
        (writes || jobs > 1) ? PlanPages(pages) : std::vector<PagePlan>(count);

    std::unique_ptr<AheadPool> pool;
    if (jobs > 1) pool = std::make_unique<AheadPool>(pages, settings, jobs, report.outcomes, plans, prepared);

    auto convertHere = [&](std::size_t i) {
        ConvertOne(pages.Path(i), settings, context, errors, report.outcomes[i],
                   writes ? &prepared[i] : nullptr);
    };
    auto release = [&](std::size_t k) {
        prepared[k] = engine::PreparedPage{};
        if (pool) pool->Written(k);
    };
    auto groupOf = [&](const std::vector<std::size_t>& indexes) {
        std::vector<GroupPage> group;
        for (std::size_t k : indexes)
            if (prepared[k].Held()) group.push_back({&prepared[k], &report.outcomes[k], {}});
        return group;
    };
    // Writes the prepared pages among indexes as one group, complete on return.
    auto commitNow = [&](const std::vector<std::size_t>& indexes) {
        if (!committer) return;
        if (std::vector<GroupPage> group = groupOf(indexes); !group.empty()) committer->CommitNow(std::move(group));
        for (std::size_t k : indexes) release(k);
    };
    // The page is final: the face hears of it, it is counted and its folder collected.
    auto finish = [&](std::size_t i) {
        const PageOutcome& outcome = report.outcomes[i];
        report.reached[i] = 1;
        report.tally.Count(outcome.result);
        if (outcome.result == ConvertResult::Converted) folders.Add(outcome.supportFolder);
        observer.PageFinished(i, outcome);
        // A whole page's bytes are not kept for the rest of the run.
        std::string().swap(report.outcomes[i].oldBytes);
        engine::EditList().swap(report.outcomes[i].edits);
    };
    auto reportErrors = [&](std::size_t i) {
        for (const FileError& error : report.outcomes[i].errors) observer.FileErrorReported(i, error);
    };
    auto deliver = [&](std::size_t i) {
        observer.PageStarted(i);
        reportErrors(i);
        while (report.outcomes[i].result == ConvertResult::Failed &&
               observer.PageFailed(i, report.outcomes[i]) == PageDecision::Retry) {
            observer.PageStarted(i);
            convertHere(i);
            commitNow({i});
            reportErrors(i);
        }
        finish(i);
        if (pool) pool->Delivered(i);
    };

    // Groups handed to the committer: their pages go to the face, in order,
    // once the group is written (the committer writes a group while the
    // next one is gathered).
    struct Handed {
        std::vector<std::size_t> indexes;
        std::size_t ticket;  // complete when the committer has completed this many groups
    };
    std::deque<Handed> handed;
    auto deliverWritten = [&](bool all) {
        if (all && committer) committer->Drain();
        while (!handed.empty() && (!committer || committer->Completed() >= handed.front().ticket)) {
            const Handed done = std::move(handed.front());
            handed.pop_front();
            for (std::size_t k : done.indexes) release(k);
            for (std::size_t k : done.indexes) deliver(k);
        }
    };

    std::size_t i = 0;
    std::size_t converted = 0;
    std::vector<std::size_t> group;
    // Groups start small and grow: the first pages are reported at once,
    // and a stop early in the run comes soon.
    std::size_t groupLimit = 1;
    while (i < count) {
        if (observer.StopRequested()) {
            report.stopped = true;
            break;
        }
        // A later name of a file is converted once its earlier name is
        // written and handed on.
        if (plans[i].sameFileBefore != std::string::npos && !handed.empty()) deliverWritten(true);
        if (pool)
            pool->WaitFor(i, [&] { observer.Waiting(); });
        else
            convertHere(i);
        // A page with nothing to write goes to the face at once, unless
        // pages before it are still being written.
        if (!writes || (!prepared[i].Held() && handed.empty())) {
            deliver(i);
            ++i;
            continue;
        }
        // A group: this page, and after it the pages that are ready
        // (converted ahead, or converted here without a stop in between).
        const std::size_t firstUndelivered = handed.empty() ? i : handed.front().indexes.front();
        group.assign(1, i);
        std::size_t held = prepared[i].oldBytes.size() + prepared[i].newBytes.size();
        std::size_t j = i + 1;
        for (; j < count && group.size() < groupLimit && held < kGroupBytes; ++j) {
            // A later name of a file waits until its earlier name is written and handed on.
            const std::size_t before = plans[j].sameFileBefore;
            if (before != std::string::npos && before >= firstUndelivered) break;
            if (pool) {
                if (!pool->IsDone(j)) break;
                pool->WaitFor(j, [&] { observer.Waiting(); });
            } else {
                observer.Waiting();
                if (observer.StopRequested()) break;
                convertHere(j);
            }
            group.push_back(j);
            held += prepared[j].oldBytes.size() + prepared[j].newBytes.size();
        }
        if (std::vector<GroupPage> pages = groupOf(group); !pages.empty()) committer->Commit(std::move(pages));
        handed.push_back({group, committer->Committed()});
        deliverWritten(false);
        groupLimit = std::min(2 * groupLimit, kGroupPages);
        i = j;
    }
    // What is being written is finished, and handed on, after a stop too.
    deliverWritten(true);

    // Pages converted ahead of a stop were not written: they go unreported,
    // as pages never reached.
    if (pool) pool->Stop();
    prepared.clear();
    for (std::size_t k = 0; k < count; ++k)
        if (report.reached[k] && report.outcomes[k].result == ConvertResult::Converted) ++converted;
    if (committer) {
        committer->Finish(converted);
        if (journal.Discarded()) report.runId.clear();  // it changed nothing: no journal kept
        journal.Close();
        PruneJournals(journalFolder);
    }
    report.supportFolders = folders.folders();
    return report;
}

}  // namespace core
