#pragma once
// The site run as a pipeline of four stages, each its own piece:
//   1. the plan: which pages are one file under two names (core/page_plan.h);
//   2. reading and converting ahead on a worker pool, within a window and a
//      memory budget (core/convert_ahead.h);
//   3. delivery in list order to the observer, on the caller's thread, with
//      the page's questions (retry) asked there;
//   4. the group commit: converted pages written in groups that share their
//      flushes (core/page_commit.h), each group before its pages are
//      delivered. Groups start at one page and double up to 128, so that the
//      first pages are reported at once and a stop early in a run comes soon.
// The caller's thread is the face: it waits for pages, gathers them into
// groups, hands the groups to the committer and delivers their pages once
// written. Whenever the pool says a page waits for the face, the face writes
// and delivers what it holds before it waits again: nothing it holds can
// keep a page out.
#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/convert_ahead.h"
#include "core/page_commit.h"
#include "core/page_plan.h"
#include "core/run_journal.h"
#include "core/site_run.h"
#include "core/support_folders.h"

namespace core {

class SitePipeline {
public:
    SitePipeline(const PageList& pages, const RunSettings& settings, RunObserver& observer);
    ~SitePipeline();
    SitePipeline(const SitePipeline&) = delete;
    SitePipeline& operator=(const SitePipeline&) = delete;

    ConversionReport Run();

private:
    class EngineWork;
    // A group handed to the committer: its pages go to the face, in order,
    // once it is written (the committer writes a group while the next one
    // is gathered).
    struct Handed {
        std::vector<std::size_t> indexes;
        std::size_t ticket;  // complete when the committer has completed this many groups
    };

    bool StartJournal();
    // The face's loop; false when it stopped before the last page.
    bool ConvertAll();
    // Waits for page i, writing and delivering what the face holds whenever
    // the page waits for it; false on a stop.
    bool Await(std::size_t i);
    // The pages from first on that go into one group: done, and not a later
    // name of a file whose earlier name is not delivered yet. Returns its end.
    std::size_t GatherGroup(std::size_t first, std::size_t limit) const;
    std::vector<GroupPage> GroupOf(const std::vector<std::size_t>& indexes);
    void ConvertHere(std::size_t i);
    void CommitNow(const std::vector<std::size_t>& indexes);
    // Delivers the handed groups that are written (with all: every one,
    // waiting for its write).
    void DeliverWritten(bool all);
    // Whether the journal could not be written: the run stops.
    bool JournalFailed() const;
    void Deliver(std::size_t i);
    void Free(std::size_t i);
    void Finish(bool stopped);

    const PageList& pages_;
    const RunSettings& settings_;
    RunObserver& observer_;
    const bool writes_;
    ConversionReport report_;
    std::vector<PagePlan> plans_;
    std::vector<engine::PreparedPage> prepared_;  // empty for a dry run
    std::vector<PageDigest> digests_;             // of the prepared pages
    std::string journalFolder_;
    RunJournal journal_;
    std::unique_ptr<GroupCommitter> committer_;
    std::unique_ptr<EngineWork> work_;
    std::unique_ptr<AheadPool> pool_;
    std::deque<Handed> handed_;
    SupportFolderCollector folders_;
};

}  // namespace core
