#include "core/site_pipeline.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/platform/error_codes.h"
#include "engine/platform/process.h"

namespace core {
namespace {

using engine::ConvertResult;

// A group of pages written together shares its flushes: at most this many
// pages, or this many bytes (old and new) held for it. Each group costs a
// flush of the file system, a few milliseconds whatever its size: the
// count lets a group of small pages hold a few megabytes too.
constexpr std::size_t kGroupPages = 512;
constexpr std::size_t kGroupBytes = 8u << 20;

// How far workers may run ahead of the face. Pages are written by the face,
// in groups, so a page converted ahead of a stop is simply dropped; one group
// is written while the next is gathered, and running a group beyond them
// keeps the workers busy meanwhile. A dry run delivers each page as soon as
// it is done: a wide window lets the face and the workers meet once per
// hundred pages or so rather than per page. The memory budget bounds what
// the pages ahead hold.
std::size_t WindowFor(const RunSettings& settings, int jobs)
{
    const std::size_t close = 4 * static_cast<std::size_t>(jobs);
    return settings.dryRun ? std::max<std::size_t>(close, 256)
                           : std::max(close, 2 * kGroupPages + kGroupPages / 2);
}

// Keeps each file error with the page it belongs to; the run hands them to
// the face in list order.
class ErrorCollector final : public engine::FileErrorSink {
public:
    explicit ErrorCollector(PageOutcome& page) : page_(page) {}

    void ReportFileError(engine::FileErrorKind kind, const std::string& path) override
    {
        page_.errors.push_back({kind, path, {}});
    }

    void ReportDamagedPage(engine::FileErrorKind kind, const std::string& path,
                           const std::string& backupPath) override
    {
        page_.errors.push_back({kind, path, backupPath});
    }

private:
    PageOutcome& page_;
};

// Converts a page; a run that writes only prepares it (prepared not null):
// the page is written later with its group.
void ConvertOne(const std::string& path, const RunSettings& settings, engine::EngineContext context,
                PageOutcome& outcome, engine::PreparedPage* prepared)
{
    outcome = PageOutcome{};
    ErrorCollector errors(outcome);
    context.errors = &errors;
    context.encoding = &outcome.encoding;
    context.decline = &outcome.decline;
    engine::PageChanges changes;
    if (settings.collectChanges) context.changes = &changes;
    if (prepared)
        outcome.result =
            engine::PreparePage(path, settings.options, outcome.supportFolder, context, *prepared);
    else
        outcome.result = engine::ConvertPage(path, settings.options, outcome.supportFolder, context);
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

// What a converted page holds until it is written (its old and new bytes)
// or, in a preview, until the face had it (its old bytes and edits).
std::uint64_t HeldBytes(const PageOutcome& outcome, const engine::PreparedPage* prepared)
{
    std::uint64_t held = outcome.oldBytes.size();
    for (const engine::Edit& edit : outcome.edits) held += sizeof edit + edit.text.size();
    if (prepared && prepared->Held()) held += prepared->oldBytes.size() + prepared->newBytes.size();
    return held;
}

// What the commit needs of a prepared page, worked out where it was
// prepared (the commit uses the system's operations too).
PageDigest DigestOfPrepared(const engine::PreparedPage& page, const RunSettings& settings)
{
    return page.Held() ? DigestOf(page, SystemFileOps(), settings.options.backup != 0) : PageDigest{};
}

}  // namespace

// The engine's conversion of one page, on a worker.
class SitePipeline::EngineWork final : public PageWork {
public:
    EngineWork(const PageList& pages, const RunSettings& settings, std::vector<PageOutcome>& outcomes,
               std::vector<engine::PreparedPage>& prepared, std::vector<PageDigest>& digests)
        : pages_(pages), settings_(settings), outcomes_(outcomes), prepared_(prepared), digests_(digests)
    {
        context_.codePage = settings.codePage;
    }

    std::uint64_t Convert(std::size_t i, engine::PageAdmission& admission) override
    {
        engine::EngineContext context = context_;
        context.admission = &admission;
        engine::PreparedPage* prepared = prepared_.empty() ? nullptr : &prepared_[i];
        ConvertOne(pages_.Path(i), settings_, context, outcomes_[i], prepared);
        // Worked out here, on a worker, rather than on the thread that writes.
        if (prepared) digests_[i] = DigestOfPrepared(*prepared, settings_);
        return HeldBytes(outcomes_[i], prepared);
    }

private:
    const PageList& pages_;
    const RunSettings& settings_;
    std::vector<PageOutcome>& outcomes_;
    std::vector<engine::PreparedPage>& prepared_;
    std::vector<PageDigest>& digests_;
    engine::EngineContext context_;
};

SitePipeline::SitePipeline(const PageList& pages, const RunSettings& settings, RunObserver& observer)
    : pages_(pages), settings_(settings), observer_(observer), writes_(!settings.dryRun)
{
}

SitePipeline::~SitePipeline() = default;

ConversionReport SitePipeline::Run()
{
    const std::size_t count = pages_.size();
    report_.outcomes.resize(count);
    report_.reached.assign(count, 0);
    report_.tally.totalFiles = static_cast<int>(count);
    if (count == 0) return std::move(report_);
    if (writes_ && !StartJournal()) return std::move(report_);

    const int jobs = static_cast<int>(std::min<std::size_t>(
        static_cast<std::size_t>(settings_.jobs > 0 ? settings_.jobs : DefaultJobs(settings_)), count));
    prepared_.resize(writes_ ? count : 0);
    plans_ = PlanPages(pages_);
    digests_.resize(writes_ ? count : 0);
    work_ = std::make_unique<EngineWork>(pages_, settings_, report_.outcomes, prepared_, digests_);
    AheadLimits limits;
    limits.jobs = jobs;
    limits.window = WindowFor(settings_, jobs);
    if (settings_.memoryBudget != 0) limits.memoryBudget = settings_.memoryBudget;
    pool_ = std::make_unique<AheadPool>(*work_, plans_, limits);

    const bool stopped = !ConvertAll();
    Finish(stopped);
    return std::move(report_);
}

// A run that writes keeps a journal from its first write to its end; no
// page is touched without one.
bool SitePipeline::StartJournal()
{
    journalFolder_ = JournalFolder(settings_.journalFolder);
    const int rc = journalFolder_.empty() ? platform::kErrorNotFound
                                          : journal_.Create(journalFolder_, settings_.options.backup != 0,
                                                            settings_.options.keepFileTime != 0);
    if (rc != 0) {
        report_.journalError = rc;
        report_.journalFolder = journalFolder_;
        report_.stopped = true;
        return false;
    }
    report_.runId = journal_.Id();
    committer_ = std::make_unique<GroupCommitter>(journal_, settings_.options);
    return true;
}

bool SitePipeline::ConvertAll()
{
    const std::size_t count = pages_.size();
    std::size_t groupLimit = 1;
    std::size_t i = 0;
    while (i < count) {
        if (observer_.StopRequested() || JournalFailed() || !Await(i)) return false;
        // A page with nothing to write goes to the face at once, unless
        // pages before it are still being written.
        if (!writes_ || (!prepared_[i].Held() && handed_.empty())) {
            Deliver(i);
            ++i;
            continue;
        }
        const std::size_t end = GatherGroup(i, groupLimit);
        std::vector<std::size_t> group;
        for (std::size_t k = i; k < end; ++k) group.push_back(k);
        if (std::vector<GroupPage> pages = GroupOf(group); !pages.empty())
            committer_->Commit(std::move(pages));
        handed_.push_back({std::move(group), committer_->Committed()});
        DeliverWritten(false);
        groupLimit = std::min(2 * groupLimit, kGroupPages);
        i = end;
    }
    return true;
}

bool SitePipeline::Await(std::size_t i)
{
    // A later name of a file is converted once its earlier name is written
    // and handed on.
    if (plans_[i].sameFileBefore != std::string::npos && !handed_.empty()) DeliverWritten(true);
    const auto stopRequested = [this] { return observer_.StopRequested(); };
    const auto waiting = [this] { observer_.Waiting(); };
    for (;;) {
        switch (pool_->WaitFor(i, stopRequested, waiting)) {
            case AheadPool::Wait::Done:
                return true;
            case AheadPool::Wait::Stopped:
                return false;
            case AheadPool::Wait::HeldBack:
                // The page waits for memory (or its turn) that pages handed
                // to the committer hold: they are written and delivered now.
                // (With nothing handed the page is the next one and gets its
                // memory at once: the pool does not say HeldBack then.)
                DeliverWritten(true);
                break;
        }
    }
}

std::size_t SitePipeline::GatherGroup(std::size_t first, std::size_t limit) const
{
    const std::size_t firstUndelivered = handed_.empty() ? first : handed_.front().indexes.front();
    std::size_t held = prepared_[first].oldBytes.size() + prepared_[first].newBytes.size();
    std::size_t end = first + 1;
    for (; end < pages_.size() && end - first < limit && held < kGroupBytes; ++end) {
        // A later name of a file waits until its earlier name is written and handed on.
        const std::size_t before = plans_[end].sameFileBefore;
        if (before != std::string::npos && before >= firstUndelivered) break;
        if (!pool_->IsDone(end)) break;
        held += prepared_[end].oldBytes.size() + prepared_[end].newBytes.size();
    }
    return end;
}

std::vector<GroupPage> SitePipeline::GroupOf(const std::vector<std::size_t>& indexes)
{
    std::vector<GroupPage> group;
    for (std::size_t k : indexes)
        if (prepared_[k].Held()) group.push_back({&prepared_[k], &report_.outcomes[k], {}, digests_[k]});
    return group;
}

// A retry, on the face's thread: the page the face is at, nothing else under way for it.
void SitePipeline::ConvertHere(std::size_t i)
{
    engine::EngineContext context;
    context.codePage = settings_.codePage;
    ConvertOne(pages_.Path(i), settings_, context, report_.outcomes[i], writes_ ? &prepared_[i] : nullptr);
    if (writes_) digests_[i] = DigestOfPrepared(prepared_[i], settings_);
}

// Writes the prepared pages among indexes as one group, complete on return.
void SitePipeline::CommitNow(const std::vector<std::size_t>& indexes)
{
    if (!committer_) return;
    if (std::vector<GroupPage> group = GroupOf(indexes); !group.empty())
        committer_->CommitNow(std::move(group));
    for (std::size_t k : indexes) Free(k);
}

void SitePipeline::DeliverWritten(bool all)
{
    if (all && committer_) committer_->Drain();
    while (!handed_.empty() && (!committer_ || committer_->Completed() >= handed_.front().ticket)) {
        const Handed done = std::move(handed_.front());
        handed_.pop_front();
        for (std::size_t k : done.indexes) Free(k);
        for (std::size_t k : done.indexes) Deliver(k);
    }
}

bool SitePipeline::JournalFailed() const
{
    return committer_ && journal_.Error() != 0;
}

void SitePipeline::Deliver(std::size_t i)
{
    PageOutcome& outcome = report_.outcomes[i];
    if (JournalFailed() && outcome.result == ConvertResult::Failed && !outcome.errors.empty() &&
        std::all_of(outcome.errors.begin(), outcome.errors.end(),
                    [&](const FileError& error) { return error.path == journal_.File(); })) {
        // Left untouched because its records could not be written: the run
        // stopped before it, the page is not reached.
        outcome = PageOutcome{};
        Free(i);
        pool_->Delivered(i);
        return;
    }
    observer_.PageStarted(i);
    for (const FileError& error : outcome.errors) observer_.FileErrorReported(i, error);
    while (outcome.result == ConvertResult::Failed &&
           observer_.PageFailed(i, outcome) == PageDecision::Retry) {
        observer_.PageStarted(i);
        ConvertHere(i);
        CommitNow({i});
        for (const FileError& error : outcome.errors) observer_.FileErrorReported(i, error);
    }
    // The page is final: the face hears of it, it is counted and its folder collected.
    report_.reached[i] = 1;
    report_.tally.Count(outcome.result);
    // A new folder is named in the journal with the next group: should the
    // run be killed, its recovery still knows where the runtime files go.
    if (outcome.result == ConvertResult::Converted && folders_.Add(outcome.supportFolder) && committer_)
        journal_.AddFolder(platform::AbsolutePath(folders_.folders().back()), settings_.copySupport);
    observer_.PageFinished(i, outcome);
    // A whole page's bytes are not kept for the rest of the run.
    std::string().swap(outcome.oldBytes);
    engine::EditList().swap(outcome.edits);
    Free(i);
    pool_->Delivered(i);
}

// The page's bytes are written (or were never to be): the memory is free.
void SitePipeline::Free(std::size_t i)
{
    if (writes_) prepared_[i] = engine::PreparedPage{};
    pool_->Released(i);
}

void SitePipeline::Finish(bool stopped)
{
    // Pages converted ahead of a stop are not written: they go unreported,
    // as pages never reached. What is being written is finished, and handed
    // on, after a stop too.
    if (stopped) pool_->RequestStop();
    DeliverWritten(true);
    pool_->Join();
    // A stop the journal made is no stop request: the face reports its cause.
    report_.stopped = stopped && !JournalFailed();
    report_.memoryPeak = pool_->PeakMemory();
    prepared_.clear();
    if (committer_) {
        // Stopped by a journal that could not be written: the pages written
        // stand, the rest were never touched; no runtime copy follows.
        const int journalError = journal_.Error();
        report_.journalStopped = journalError != 0;
        std::size_t converted = 0;
        for (std::size_t k = 0; k < pages_.size(); ++k)
            if (report_.reached[k] && report_.outcomes[k].result == ConvertResult::Converted) ++converted;
        // Absolute, as every name the journal keeps.
        std::vector<std::string> folders;
        for (const std::string& folder : folders_.folders()) folders.push_back(platform::AbsolutePath(folder));
        if (const int rc = committer_->Finish(converted, stopped, folders, settings_.copySupport); rc != 0) {
            // The run's last records are not on disk: it is not reported done.
            report_.finishError = rc;
            report_.journalFolder = journalFolder_;
        } else if (journalError != 0) {
            report_.finishError = journalError;  // its journal was discarded: nothing converted
            report_.journalFolder = journalFolder_;
        }
        if (journal_.Discarded()) report_.runId.clear();  // it changed nothing: no journal kept
        journal_.Close();
        PruneJournals(journalFolder_);
    }
    report_.supportFolders = folders_.folders();
}

}  // namespace core
