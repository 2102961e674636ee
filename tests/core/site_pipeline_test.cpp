// The whole run over sites whose pages straddle the memory budget, with
// every job count: run to the end, every page's result and bytes are right;
// stopped at seeded random moments, nothing is torn, the pages reached are
// the first ones of the list and the journal says the run was stopped. The
// budget is made small so that the sites stay small (a 64 KB budget and
// pages up to 100 KB play a 24 MB budget and pages up to 30 MB), but for
// the case first seen hanging, which runs at its true size.
#include <gtest/gtest.h>

#include <random>

#include "core/convert_ahead.h"
#include "core/recovery.h"
#include "core/run_journal.h"
#include "core/site_run.h"
#include "engine/edits.h"
#include "engine/page_file.h"
#include "support/test_files.h"

using testfiles::Exists;
using testfiles::Fixture;
using testfiles::ReadFile;
using testfiles::TempDir;
using testfiles::WriteFile;

namespace {

using engine::ConvertResult;

constexpr std::uint64_t kBudget = 64 << 10;

enum class Kind { Converts, Plain, Missing };

struct PageSpec {
    Kind kind = Kind::Converts;
    std::size_t size = 600;  // a page that converts, padded by a comment to about this size
};

struct SiteCase {
    const char* name;
    std::vector<PageSpec> pages;
    std::uint64_t budget = kBudget;  // 0: the run's own
};

std::string Padding(std::size_t index, std::size_t size)
{
    std::string comment = "<!-- " + std::to_string(index) + " ";
    const std::size_t base = Fixture("release5_menu.htm").size();
    if (size > base + comment.size() + 5) comment.append(size - base - comment.size() - 5, 'x');
    return comment + " -->\n";
}

std::vector<SiteCase> SiteCases()
{
    std::vector<SiteCase> cases;
    auto withLarge = [&](const char* name, std::vector<std::size_t> at, std::size_t size) {
        SiteCase c{name, std::vector<PageSpec>(40)};
        for (std::size_t i = 0; i < c.pages.size(); i += 7) c.pages[i].kind = Kind::Plain;
        for (std::size_t i : at) c.pages[i] = {Kind::Converts, size};
        cases.push_back(c);
    };
    withLarge("a page above the budget first", {0}, 40 << 10);
    withLarge("a page above the budget in the middle", {20}, 40 << 10);
    withLarge("a page above the budget last", {39}, 40 << 10);
    withLarge("several pages above the budget in a row", {10, 11, 12, 13}, 100 << 10);
    SiteCase random{"random sizes up to 100 KB", std::vector<PageSpec>(30)};
    std::mt19937 generator(2026);
    for (PageSpec& page : random.pages) page.size = 500 + generator() % (100 << 10);
    random.pages[3].kind = Kind::Plain;
    random.pages[17].kind = Kind::Missing;
    cases.push_back(random);
    // Pages that each take a good part of the budget, many of them.
    cases.push_back({"300 pages of 1.2 KB", std::vector<PageSpec>(300, {Kind::Converts, 1200}), 16 << 10});
    SiteCase seen{"a 7 MB page 21st of 41, at the run's own budget", std::vector<PageSpec>(41), 0};
    seen.pages[20].size = 7 << 20;
    cases.push_back(seen);
    return cases;
}

enum class Mode { Backup, NoBackup, DryRun };
const char* ModeName(Mode mode)
{
    return mode == Mode::Backup ? "with backups" : mode == Mode::NoBackup ? "without backups" : "dry run";
}

// A site of the case, written afresh, with what each page must become.
struct Site {
    Site(const SiteCase& c, const std::string& root)
    {
        for (std::size_t i = 0; i < c.pages.size(); ++i) {
            const std::string path = root + "/p" + std::to_string(i) + ".htm";
            const PageSpec& shape = c.pages[i];
            ConvertResult result = ConvertResult::Converted;
            std::string bytes, converted;
            if (shape.kind == Kind::Converts) {
                bytes = Fixture("release5_menu.htm") + Padding(i, shape.size);
                converted = Fixture("release5_menu.converted.htm") + Padding(i, shape.size);
                largest = std::max<std::uint64_t>(largest, bytes.size());
            } else if (shape.kind == Kind::Plain) {
                bytes = converted = Fixture("plain_page.htm");
                result = ConvertResult::NothingToConvert;
            } else {
                result = ConvertResult::Failed;
            }
            if (shape.kind != Kind::Missing) WriteFile(path, bytes);
            list.Add(path);
            oldBytes.push_back(bytes);
            newBytes.push_back(converted);
            results.push_back(result);
        }
    }

    core::PageList list;
    std::vector<std::string> oldBytes, newBytes;
    std::vector<ConvertResult> results;
    std::uint64_t largest = 0;
};

// Notes the order of the calls and stops when told to.
struct Observer : core::RunObserver {
    std::vector<std::size_t> started, finished;
    std::vector<std::string> newTexts;  // with changes collected: each converted page's new bytes
    std::size_t stopAt = static_cast<std::size_t>(-1);  // the StopRequested call that says yes
    std::size_t asked = 0;

    bool StopRequested() override { return ++asked >= stopAt; }
    void PageStarted(std::size_t i) override { started.push_back(i); }
    void PageFinished(std::size_t i, const core::PageOutcome& outcome) override
    {
        finished.push_back(i);
        if (!outcome.oldBytes.empty())
            newTexts.push_back(engine::ApplyEdits(outcome.oldBytes, outcome.edits));
    }
};

std::vector<std::string> Leftovers(const std::string& folder)
{
    std::vector<std::string> found;
    for (const testfiles::FileState& file : testfiles::Snapshot(folder))
        if (file.relativePath.ends_with(engine::kTemporarySuffix)) found.push_back(file.relativePath);
    return found;
}

class SitePipelineTest : public ::testing::TestWithParam<int> {
protected:
    // Runs the case in the mode (stopping at the stopAt-th question, if
    // given) and checks everything a run must leave.
    void RunAndCheck(const SiteCase& c, Mode mode, std::size_t stopAt = static_cast<std::size_t>(-1))
    {
        TempDir root, journals;
        Site site(c, root.path());
        core::RunSettings settings;
        settings.jobs = GetParam();
        settings.memoryBudget = c.budget;
        settings.dryRun = mode == Mode::DryRun;
        settings.collectChanges = mode == Mode::DryRun;
        settings.options.backup = mode == Mode::Backup ? 1 : 0;
        settings.journalFolder = journals.path();
        Observer observer;
        observer.stopAt = stopAt;
        const core::ConversionReport report = core::ConvertPages(site.list, settings, observer);

        const std::size_t count = site.list.size();
        std::size_t reached = 0;
        while (reached < count && report.reached[reached]) ++reached;
        for (std::size_t i = reached; i < count; ++i) EXPECT_FALSE(report.reached[i]) << "page " << i;
        if (!report.stopped) { EXPECT_EQ(reached, count); }
        // Each page reached was started and finished once, in list order.
        std::vector<std::size_t> firstPages(reached);
        for (std::size_t i = 0; i < reached; ++i) firstPages[i] = i;
        EXPECT_EQ(observer.finished, firstPages);
        EXPECT_EQ(observer.started, firstPages);

        int converted = 0;
        std::vector<std::string> newTexts;
        for (std::size_t i = 0; i < count; ++i) {
            const std::string& path = site.list.Path(i);
            const bool done = i < reached;
            if (done) { EXPECT_EQ(report.outcomes[i].result, site.results[i]) << "page " << i; }
            const bool changed = done && site.results[i] == ConvertResult::Converted;
            converted += changed;
            if (changed && mode == Mode::DryRun) newTexts.push_back(site.newBytes[i]);
            if (site.results[i] == ConvertResult::Failed) continue;
            const bool written = changed && mode != Mode::DryRun;
            EXPECT_EQ(ReadFile(path), written ? site.newBytes[i] : site.oldBytes[i]) << "page " << i;
            const bool backup = written && mode == Mode::Backup;
            EXPECT_EQ(Exists(path + ".bak"), backup) << "page " << i;
            if (backup) { EXPECT_EQ(ReadFile(path + ".bak"), site.oldBytes[i]) << "page " << i; }
        }
        EXPECT_EQ(report.tally.convertedFiles, converted);
        EXPECT_EQ(observer.newTexts, newTexts);
        EXPECT_EQ(Leftovers(root.path()), std::vector<std::string>{});
        const std::uint64_t budget = c.budget ? c.budget : core::kDefaultMemoryBudget;
        EXPECT_LE(report.memoryPeak, budget + core::MemoryFor(site.largest));

        if (mode != Mode::DryRun && converted == 0) {
            // A run that converted nothing keeps no journal.
            EXPECT_EQ(report.runId, "");
            EXPECT_TRUE(core::ListRuns(journals.path()).empty());
        } else if (mode != Mode::DryRun) {
            core::JournalRun run;
            EXPECT_TRUE(core::ReadJournal(journals.path() + "/" + report.runId + ".jsonl", run));
            EXPECT_EQ(run.state, core::RunState::Finished);
            EXPECT_EQ(run.stopped, report.stopped);
            EXPECT_EQ(run.DoneCount(), static_cast<std::size_t>(converted));
            const core::RecoveryReport recovery = core::RecoverUnfinishedRuns(journals.path());
            EXPECT_EQ(recovery.runs, 0u);
        }
    }
};

TEST_P(SitePipelineTest, EverySiteRunsToItsEndWithEveryPageRight)
{
    for (const SiteCase& c : SiteCases()) {
        for (Mode mode : {Mode::Backup, Mode::NoBackup, Mode::DryRun}) {
            SCOPED_TRACE(std::string(c.name) + ", " + ModeName(mode));
            RunAndCheck(c, mode);
        }
    }
}

TEST_P(SitePipelineTest, AStopAtAnyMomentLeavesNothingTornAndTheJournalSaysSo)
{
    std::mt19937 generator(static_cast<unsigned>(GetParam()) * 7919u);
    for (const SiteCase& c : SiteCases()) {
        for (Mode mode : {Mode::Backup, Mode::NoBackup, Mode::DryRun}) {
            // The run asks once between groups or pages and every few
            // milliseconds while it waits: the stop comes before a page, in
            // a wait, or (rarely) not at all.
            const std::size_t stopAt = 1 + generator() % c.pages.size();
            SCOPED_TRACE(std::string(c.name) + ", " + ModeName(mode) + ", stopped at question " +
                         std::to_string(stopAt));
            RunAndCheck(c, mode, stopAt);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Jobs, SitePipelineTest, ::testing::Values(1, 2, 4, 8),
                         [](const ::testing::TestParamInfo<int>& test) {
                             return std::to_string(test.param) + "Jobs";
                         });

}  // namespace
