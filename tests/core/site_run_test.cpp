// The run as a face sees it: what it is told, in which order, and what its
// answers do, with pages converted one at a time and several at once.
#include "core/site_run.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>

#include "engine/platform/windows/wide_path.h"
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <functional>

#include "core/folder_scan.h"
#include "engine/platform/error_codes.h"
#include "engine/platform/path_text.h"
#include "support/test_files.h"

using testfiles::Exists;
using testfiles::Fixture;
using testfiles::ReadFile;
using testfiles::TempDir;
using testfiles::WriteFile;

namespace {

using engine::ConvertResult;

// Writes down every call as one short line.
class RecordingObserver : public core::RunObserver {
public:
    // The tests compare this whole vector with an expected list, so each call adds exactly one
    // line and the spelling and order of every line matter.
    std::vector<std::string> events;
    // By default a failed page is answered with GoOn; the retry test replaces this with an answer
    // that asks for Retry.
    std::function<core::PageDecision(std::size_t)> onFailed = [](std::size_t) {
        return core::PageDecision::GoOn;
    };
    // By default a failed copy is skipped; the copy tests swap in answers taken in turn from their
    // case table.
    std::function<core::CopyDecision(const core::CopyOutcome&)> onCopyFailed = [](const core::CopyOutcome&) {
        return core::CopyDecision::Skip;
    };
    // By default the run is never asked to stop; the stop test replaces this with a check on how
    // many pages have finished.
    std::function<bool()> stop = [] { return false; };

    // Questions are not written to events, so the expected lists do not depend on how often the
    // run asks.
    bool StopRequested() override { return stop(); }
    void PageStarted(std::size_t i) override { events.push_back("start " + std::to_string(i)); }
    void FileErrorReported(std::size_t i, const core::FileError& error) override
    {
        // The error kind is recorded as its integer value, and the tests build the expected line
        // from FileErrorKind::FileNotFound in the same way.
        events.push_back("error " + std::to_string(i) + " " + std::to_string(static_cast<int>(error.kind)));
    }
    core::PageDecision PageFailed(std::size_t i, const core::PageOutcome&) override
    {
        events.push_back("failed " + std::to_string(i));
        return onFailed(i);
    }
    void PageFinished(std::size_t i, const core::PageOutcome& outcome) override
    {
        // The result name is the enum's name, such as "Converted" or "NothingToConvert", as the
        // expected lists spell it.
        events.push_back("done " + std::to_string(i) + " " + engine::ConvertResultName(outcome.result));
    }
    core::CopyDecision CopyFailed(const core::CopyOutcome& copy) override
    {
        // Only the text after the last path separator is kept, so "<temp>/one/vqgone.js" is
        // recorded as "vqgone.js" and the lines do not depend on the temporary folder.
        events.push_back("copy failed " + copy.target.substr(platform::LastPathSeparator(copy.target) + 1));
        return onCopyFailed(copy);
    }
    void CopyFinished(const core::CopyOutcome& copy) override
    {
        // The expected lists read state 0 for a file copied, 1 for the missing source and 2 in a
        // dry run.
        events.push_back("copied " + copy.target.substr(platform::LastPathSeparator(copy.target) + 1) + " " +
                         std::to_string(static_cast<int>(copy.state)));
    }
};

// The parameter is the job count. Each test instantiation gets a new fixture object, so each test
// has a fresh temporary folder.
class SiteRunTest : public ::testing::TestWithParam<int> {
protected:
    core::RunSettings Settings() const
    {
        core::RunSettings settings;
        settings.jobs = GetParam();
        return settings;
    }

    // Writes the fixture under the name in dir and returns its path. Calling it again overwrites
    // the file, which the retry test uses to make a missing page appear during the run.
    std::string Page(const std::string& name, const std::string& fixture)
    {
        WriteFile(dir / name, Fixture(fixture));
        return dir / name;
    }

    TempDir dir;
};

TEST_P(SiteRunTest, TellsEveryPageInListOrderAndCountsIt)
{
    core::PageList pages;
    pages.Add(Page("a.htm", "release5_menu.htm"));
    pages.Add(Page("b.htm", "plain_page.htm"));
    // This page is never written, so it fails with FileNotFound.
    pages.Add(dir / "missing.htm");
    pages.Add(Page("c.htm", "older_than_40.htm"));
    pages.Add(Page("d.htm", "release6_menu.htm"));
    // This folder is created beside a.htm so that the run finds a support folder for it, giving
    // two support folders in all.
    testfiles::MakeDirs(dir / "menu");

    RecordingObserver observer;
    const core::ConversionReport report = core::ConvertPages(pages, Settings(), observer);

    const std::string notFound = std::to_string(static_cast<int>(engine::FileErrorKind::FileNotFound));
    // The same strict list order is expected with eight jobs as with one. For the missing page,
    // the error comes before the failure question and the done line comes last.
    const std::vector<std::string> expected = {
        "start 0", "done 0 Converted",    "start 1",  "done 1 NothingToConvert",
        "start 2", "error 2 " + notFound, "failed 2", "done 2 Failed",
        "start 3", "done 3 OlderThan40",  "start 4",  "done 4 Converted",
    };
    EXPECT_EQ(observer.events, expected);
    // The failed page counts toward the total: 2 converted + 1 failed + 1 nothing to convert + 1
    // older than 4.0 = 5.
    EXPECT_EQ(report.tally.totalFiles, 5);
    EXPECT_EQ(report.tally.convertedFiles, 2);
    EXPECT_EQ(report.tally.failedFiles, 1);
    EXPECT_EQ(report.tally.nothingToConvertFiles, 1);
    EXPECT_EQ(report.tally.olderThan40Files, 1);
    EXPECT_FALSE(report.stopped);
    EXPECT_EQ(report.EntriesWithResult(engine::ToInt(ConvertResult::Converted)),
              (std::vector<std::size_t>{0, 4}));
    EXPECT_EQ(ReadFile(dir / "a.htm"), Fixture("release5_menu.converted.htm"));
    ASSERT_EQ(report.supportFolders.size(), 2u);  // "menu/" of a.htm, the page folder of d.htm
}

TEST_P(SiteRunTest, RetryConvertsTheSamePageAgainAndOnlyTheLastAttemptCounts)
{
    core::PageList pages;
    pages.Add(Page("a.htm", "plain_page.htm"));
    // Missing at first, so page 1 fails until the second answer writes it.
    pages.Add(dir / "late.htm");  // missing until the user fixes it
    pages.Add(Page("c.htm", "plain_page.htm"));

    RecordingObserver observer;
    int asked = 0;
    // Trace: the first failure sets asked to 1 and retries with the page still missing, so it
    // fails again. The second sets asked to 2, writes the page, and retries, so the third attempt
    // converts it.
    observer.onFailed = [&](std::size_t) {
        if (++asked == 2) Page("late.htm", "release6_menu.htm");
        return core::PageDecision::Retry;
    };
    const core::ConversionReport report = core::ConvertPages(pages, Settings(), observer);

    const std::string notFound = std::to_string(static_cast<int>(engine::FileErrorKind::FileNotFound));
    const std::vector<std::string> expected = {
        "start 0",
        "done 0 NothingToConvert",
        "start 1",
        "error 1 " + notFound,
        "failed 1",
        "start 1",
        "error 1 " + notFound,
        "failed 1",
        "start 1",
        "done 1 Converted",
        "start 2",
        "done 2 NothingToConvert",
    };
    EXPECT_EQ(observer.events, expected);
    // The two failed attempts leave no mark: failedFiles is 0 and the page keeps no errors.
    EXPECT_EQ(report.tally.failedFiles, 0);
    EXPECT_EQ(report.tally.convertedFiles, 1);
    EXPECT_TRUE(report.outcomes[1].errors.empty());
}

TEST_P(SiteRunTest, AStopEndsTheRunBetweenPagesAndEveryConvertedPageIsReported)
{
    core::PageList pages;
    // All pages are identical, so a file whose bytes differ from the fixture shows that its page
    // was converted.
    for (int i = 0; i < 40; ++i) pages.Add(Page("p" + std::to_string(i) + ".htm", "release6_menu.htm"));
    // Stops once three pages were finished, while later ones may be under way.
    struct Counting : RecordingObserver {
        int finished = 0;
        void PageFinished(std::size_t i, const core::PageOutcome& outcome) override
        {
            ++finished;
            RecordingObserver::PageFinished(i, outcome);
        }
    } counting;
    // With eight jobs, later pages may already be under way when the stop comes. For that reason,
    // only the first three pages are required to be reached, and the converted count is only
    // bounded below 40.
    counting.stop = [&] { return counting.finished >= 3; };
    const core::ConversionReport report = core::ConvertPages(pages, Settings(), counting);

    EXPECT_TRUE(report.stopped);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const bool converted = ReadFile(pages.Path(i)) != Fixture("release6_menu.htm");
        // A page counts as reached exactly when its file was written, so no page is converted
        // without being reported.
        EXPECT_EQ(converted, report.reached[i] != 0) << "page " << i;
        if (i < 3) { EXPECT_TRUE(report.reached[i]) << "page " << i; }
    }
    EXPECT_LT(report.tally.convertedFiles, 40);
    EXPECT_EQ(report.tally.totalFiles, 40);
}

// Names of one file found by a folder scan carry the identity the listing
// gave; the run must still convert the file once, under its first name, and
// find it converted under the others, whether it writes or not.
TEST_P(SiteRunTest, NamesOfOneFileFromAScanAreConvertedOneAfterTheOther)
{
    for (const bool dryRun : {false, true}) {
        SCOPED_TRACE(dryRun ? "dry run" : "writing");
        TempDir site;
        const std::string root = site.path();
        // The 300 pages, menu.htm and its two extra names make 303 names for the scan to list.
        for (int i = 0; i < 300; ++i)
            WriteFile(root + "/p" + std::to_string(i) + ".htm", Fixture("release6_menu.htm"));
        WriteFile(root + "/menu.htm", Fixture("release6_menu.htm"));
#ifdef _WIN32
        // (Wine makes no symbolic links: a second hard link stands in.)
        for (const char* name : {"/hard.htm", "/soft.htm"})
            ASSERT_TRUE(::CreateHardLinkW(platform::windows::Widen(root + name).c_str(),
                                          platform::windows::Widen(root + "/menu.htm").c_str(), nullptr));
#else
        ASSERT_EQ(::link((root + "/menu.htm").c_str(), (root + "/hard.htm").c_str()), 0);
        ASSERT_EQ(::symlink((root + "/menu.htm").c_str(), (root + "/soft.htm").c_str()), 0);
#endif

        core::PageList pages;
        // Each path is added with the identity the scan gave it, which is what lets the run see
        // that three names are one file.
        core::ScanFolder(root, {"htm"}, false,
                         [&](const std::string& path, const platform::FileIdentity& identity) {
                             pages.Add(path, identity);
                         });
        ASSERT_EQ(pages.size(), 303u);
        core::RunSettings settings = Settings();
        settings.dryRun = dryRun;
        settings.options.backup = 0;  // no disk flush per page: the test is about order
        RecordingObserver observer;
        const core::ConversionReport report = core::ConvertPages(pages, settings, observer);

        std::vector<std::string> expected;
        std::vector<std::string> namesOfMenu;
        for (std::size_t i = 0; i < pages.size(); ++i) {
            const std::string name = pages.Path(i).substr(root.size() + 1);
            // The three names may come in any order from the scan. Whichever comes first is
            // converted, and any later one is a later name.
            const bool laterName =
                (name == "menu.htm" || name == "hard.htm" || name == "soft.htm") && !namesOfMenu.empty();
            if (name == "menu.htm" || name == "hard.htm" || name == "soft.htm") namesOfMenu.push_back(name);
            // A dry run writes nothing: every name still finds the old menu.
            const char* result = laterName && !dryRun ? "NothingToConvert" : "Converted";
            expected.push_back("start " + std::to_string(i));
            expected.push_back("done " + std::to_string(i) + " " + result);
        }
        EXPECT_EQ(observer.events, expected);
        // In a dry run all 303 names convert. When writing, the two later names find the file
        // already converted: 303 - 2 = 301.
        EXPECT_EQ(report.tally.convertedFiles, dryRun ? 303 : 301);
        EXPECT_EQ(ReadFile(root + "/menu.htm"),
                  Fixture(dryRun ? "release6_menu.htm" : "release6_menu.converted.htm"));
    }
}

// A preview run hands the face each converted page's old bytes and edits,
// and keeps neither once the face had them.
TEST_P(SiteRunTest, ChangesReachTheFaceWithTheOutcomeAndAreFreedThen)
{
    core::PageList pages;
    pages.Add(Page("a.htm", "release5_menu.htm"));
    pages.Add(Page("b.htm", "plain_page.htm"));
    pages.Add(Page("c.htm", "release6_menu.htm"));
    struct ChangesObserver : core::RunObserver {
        std::vector<std::string> newTexts;  // "" for a page without changes
        void PageFinished(std::size_t, const core::PageOutcome& outcome) override
        {
            // Applying the edits to the old bytes rebuilds the page's new text, which must equal
            // the converted fixture.
            newTexts.push_back(outcome.oldBytes.empty()
                                   ? std::string()
                                   : engine::ApplyEdits(outcome.oldBytes, outcome.edits));
            // Old bytes and edits are either both present or both empty, so a page without changes
            // hands neither.
            EXPECT_EQ(outcome.edits.empty(), outcome.oldBytes.empty());
        }
    } observer;
    core::RunSettings settings = Settings();
    settings.dryRun = true;
    settings.collectChanges = true;
    const core::ConversionReport report = core::ConvertPages(pages, settings, observer);
    EXPECT_EQ(observer.newTexts, (std::vector<std::string>{Fixture("release5_menu.converted.htm"), "",
                                                           Fixture("release6_menu.converted.htm")}));
    // Once PageFinished has had them, the report keeps no old bytes or edits for any page.
    for (const core::PageOutcome& outcome : report.outcomes) {
        EXPECT_TRUE(outcome.oldBytes.empty());
        EXPECT_TRUE(outcome.edits.empty());
    }
    // The preview left the page on disk unchanged.
    EXPECT_EQ(ReadFile(dir / "a.htm"), Fixture("release5_menu.htm"));
}

INSTANTIATE_TEST_SUITE_P(Jobs, SiteRunTest, ::testing::Values(1, 8),
                         [](const ::testing::TestParamInfo<int>& test) {
                             return test.param == 1 ? std::string("OneAtATime") : std::string("EightAtOnce");
                         });

TEST(CopySupportFiles, RetrySkipAndAbortAsTheFaceAnswers)
{
    TempDir dir;
    WriteFile(dir / "js/vqmenu.js", "menu");
    WriteFile(dir / "js/vqdom.js", "dom");
    // vqgone.js is never written, so each copy of it fails with a not-found error.
    const std::vector<std::string> sources = {dir / "js/vqmenu.js", dir / "js/vqgone.js",
                                              dir / "js/vqdom.js"};

    struct Case {
        const char* description;
        std::vector<core::CopyDecision> answers;
        std::vector<std::string> events;
        bool aborted;
    };
    // Answers are used in order, one per failure question. Skip is asked once per folder (two
    // answers). Retry asks again in the first folder, so it needs three answers. Abort needs one
    // answer; after it, only the failed file's outcome is reported.
    const Case cases[] = {
        {"skip goes on with the next file",
         {core::CopyDecision::Skip, core::CopyDecision::Skip},
         {"copied vqmenu.js 0", "copy failed vqgone.js", "copied vqgone.js 1", "copied vqdom.js 0",
          "copied vqmenu.js 0", "copy failed vqgone.js", "copied vqgone.js 1", "copied vqdom.js 0"},
         false},
        {"retry tries the same file again",
         {core::CopyDecision::Retry, core::CopyDecision::Skip, core::CopyDecision::Skip},
         {"copied vqmenu.js 0", "copy failed vqgone.js", "copy failed vqgone.js", "copied vqgone.js 1",
          "copied vqdom.js 0", "copied vqmenu.js 0", "copy failed vqgone.js", "copied vqgone.js 1",
          "copied vqdom.js 0"},
         false},
        {"abort ends the copy",
         {core::CopyDecision::Abort},
         {"copied vqmenu.js 0", "copy failed vqgone.js", "copied vqgone.js 1"},
         true},
    };
    for (const Case& c : cases) {
        TempDir site;
        testfiles::MakeDirs(site / "one");
        testfiles::MakeDirs(site / "two");
        const std::vector<std::string> folders = {site / "one/", site / "two/"};
        RecordingObserver observer;
        std::size_t answer = 0;
        // at() throws if the run asks more questions than the case lists, which fails the test.
        observer.onCopyFailed = [&](const core::CopyOutcome& copy) {
            EXPECT_EQ(copy.systemError, platform::kErrorNotFound) << c.description;
            return c.answers.at(answer++);
        };
        // The third argument is false here and true in the dry-run test below, where nothing is
        // written.
        const core::CopyReport report = core::CopySupportFiles(folders, sources, false, observer);
        EXPECT_EQ(observer.events, c.events) << c.description;
        EXPECT_EQ(report.aborted, c.aborted) << c.description;
        // vqdom.js comes after the failure in folder one, and folder two comes after folder one,
        // so both are copied only when the copy was not aborted.
        EXPECT_EQ(Exists(site / "one/vqdom.js"), !c.aborted) << c.description;
        EXPECT_EQ(Exists(site / "two/vqmenu.js"), !c.aborted) << c.description;
    }
}

TEST(CopySupportFiles, ADryRunWritesNothingAndAsksNothing)
{
    TempDir dir;
    WriteFile(dir / "js/vqmenu.js", "menu");
    testfiles::MakeDirs(dir / "site");
    RecordingObserver observer;
    const core::CopyReport report =
        core::CopySupportFiles({dir / "site/"}, {dir / "js/vqmenu.js", dir / "js/vqgone.js"}, true, observer);
    // No failure question is asked in a dry run. The missing source is still reported with state
    // 1, and its not-found error is kept in the report.
    EXPECT_EQ(observer.events, (std::vector<std::string>{"copied vqmenu.js 2", "copied vqgone.js 1"}));
    EXPECT_EQ(report.copies[1].systemError, platform::kErrorNotFound);
    EXPECT_FALSE(Exists(dir / "site/vqmenu.js"));
}

}  // namespace
