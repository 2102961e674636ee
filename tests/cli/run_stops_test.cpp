// The batch command over sites that once made it hang, and its ways of
// ending early: SIGTERM or one Ctrl-C end the run between groups of pages
// with 143 or 130 and a journal that says the run stopped; a second Ctrl-C
// ends the process at once, and the recovery puts right what it left.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "core/run_journal.h"
#include "engine/page_file.h"
#include "support/child_process.h"
#include "support/test_files.h"

using testfiles::Exists;
using testfiles::Fixture;
using testfiles::ReadFile;
using testfiles::TempDir;
using testfiles::WriteFile;

namespace {

int CountLines(const std::string& out, const std::string& ending)
{
    int count = 0;
    for (std::size_t at = out.find(ending); at != std::string::npos; at = out.find(ending, at + 1)) ++count;
    return count;
}

// Pages that convert, each with bytes of its own, some large.
struct Site {
    Site(const std::string& root, int count, const std::vector<int>& large = {}, std::size_t largeSize = 0,
         std::size_t padding = 0, std::size_t nameLength = 0)
    {
        for (int i = 0; i < count; ++i) {
            const bool isLarge = std::find(large.begin(), large.end(), i) != large.end();
            const std::string tail =
                "<!-- " + std::to_string(i) + std::string(isLarge ? largeSize : padding, 'x') + " -->\n";
            char name[32];
            std::snprintf(name, sizeof name, "/p%04d", i);
            paths.push_back(root + name + std::string(nameLength, 'n') + ".htm");
            oldBytes.push_back(Fixture("release5_menu.htm") + tail);
            newBytes.push_back(Fixture("release5_menu.converted.htm") + tail);
            WriteFile(paths.back(), oldBytes.back());
        }
    }

    // Every page holds its old or its new bytes, a converted page has its
    // complete ".bak" and no temporary file is left; returns the pages converted.
    int Check() const
    {
        int converted = 0;
        for (std::size_t i = 0; i < paths.size(); ++i) {
            const std::string bytes = ReadFile(paths[i]);
            if (bytes == newBytes[i]) {
                ++converted;
                EXPECT_EQ(ReadFile(paths[i] + ".bak"), oldBytes[i]) << paths[i];
            } else {
                EXPECT_EQ(bytes, oldBytes[i]) << paths[i] << " is torn";
                EXPECT_FALSE(Exists(paths[i] + ".bak")) << paths[i];
            }
        }
        const std::string folder = paths.front().substr(0, paths.front().rfind('/'));
        for (const testfiles::FileState& file : testfiles::Snapshot(folder))
            EXPECT_FALSE(file.relativePath.ends_with(engine::kTemporarySuffix)) << file.relativePath;
        return converted;
    }

    std::vector<std::string> paths, oldBytes, newBytes;
};

class RunStopsTest : public ::testing::Test {
protected:
    std::vector<std::string> Env() const { return {"XDG_STATE_HOME=" + state.path(), "LC_ALL=C.UTF-8"}; }

    // The journal of the last run.
    core::JournalRun LastRun() const
    {
        core::JournalRun run;
        const std::vector<std::string> journals = core::ListJournals(state / "html-convertor");
        EXPECT_FALSE(journals.empty());
        if (!journals.empty()) { EXPECT_TRUE(core::ReadJournal(journals.back(), run)); }
        return run;
    }

    TempDir site;
    TempDir state;
};

class LargePageTest : public RunStopsTest, public ::testing::WithParamInterface<int> {};

// Forty-one pages, the 21st of them 7 MB: it needs more than the memory
// budget, and the group before it waited for its write while the run waited
// for it.
TEST_P(LargePageTest, AFolderWithOnePageAboveTheBudgetRunsToItsEnd)
{
    Site pages(site.path(), 41, {20}, 7 << 20);
    childprocess::Child child;
    ASSERT_TRUE(child.Start(
        HC_CLI_PATH,
        {"--jobs", std::to_string(GetParam()), "--no-copy-support", "--code-page", "936", site.path()},
        Env()));
    ASSERT_TRUE(child.Finish(120000)) << "the run did not end";
    EXPECT_EQ(child.exitCode, 0) << child.err;
    EXPECT_EQ(CountLines(child.out, "\t完成\n"), 41);
    EXPECT_EQ(pages.Check(), 41);
}

INSTANTIATE_TEST_SUITE_P(Jobs, LargePageTest, ::testing::Values(1, 2, 4, 8),
                         [](const ::testing::TestParamInfo<int>& test) {
                             return std::to_string(test.param) + "Jobs";
                         });

// The first signal stops the run between groups: what was reported is what
// was converted, the journal ends saying the run stopped, nothing is left
// for a recovery.
TEST_F(RunStopsTest, SigtermOrCtrlCStopsTheRunWithTheShellsStatusAndAJournalThatSaysSo)
{
    for (const auto& [signal, status] : {std::pair{SIGTERM, 143}, std::pair{SIGINT, 130}}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        TempDir folder;
        // Some pages above the memory budget among many small ones.
        Site pages(folder.path(), 2000, {300, 301, 1200}, 6 << 20, 20000);
        childprocess::Child child;
        ASSERT_TRUE(child.Start(HC_CLI_PATH, {"--jobs", "4", "--no-copy-support", folder.path()}, Env()));
        // The first line shows the command is converting, its handlers in place.
        ASSERT_TRUE(child.WaitForOutput(60000));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_TRUE(child.Signal(signal));
        ASSERT_TRUE(child.Finish(60000));
        EXPECT_EQ(child.exitCode, status) << child.err;
        EXPECT_NE(child.err.find("停止"), std::string::npos) << child.err;
        const int reported = CountLines(child.out, "\t完成\n");
        EXPECT_LT(reported, 2000);
        EXPECT_EQ(pages.Check(), reported);
        const core::JournalRun run = LastRun();
        EXPECT_EQ(run.state, core::RunState::Finished);
        EXPECT_TRUE(run.stopped);
        EXPECT_EQ(run.DoneCount(), static_cast<std::size_t>(reported));
        const childprocess::Result recovery = childprocess::Run(HC_CLI_PATH, {"--recover", "--json"}, Env());
        EXPECT_EQ(recovery.exitCode, 0) << recovery.err;
        EXPECT_EQ(LastRun().state, core::RunState::Finished);  // nothing for a recovery to do
    }
}

// The first Ctrl-C cannot be acted on while the command waits for its
// output to be read; the second one ends it at once. The next recovery
// finds every page old or new.
TEST_F(RunStopsTest, ASecondCtrlCEndsTheProcessAtOnce)
{
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer holds back a signal that comes during a blocked write
    // until the write returns, and two of a kind become one.
    GTEST_SKIP() << "signals are deferred under ThreadSanitizer";
#endif
    Site pages(site.path(), 3000, {}, 0, 2000, 200);
    childprocess::Child child;
    ASSERT_TRUE(child.Start(HC_CLI_PATH, {"--jobs", "2", "--no-copy-support", site.path()}, Env()));
    ASSERT_TRUE(child.WaitForOutput(60000));
    // The report lines (long names: most of a megabyte of them) fill the
    // pipe the test does not read long before the last page: the command
    // waits in its write.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ASSERT_TRUE(child.Signal(SIGINT));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(child.Signal(SIGINT));
    ASSERT_TRUE(child.Finish(60000));
    EXPECT_EQ(child.exitCode, 130);
    EXPECT_EQ(child.err.find("个后停止"), std::string::npos) << "the run ended as after one Ctrl-C:\n"
                                                           << child.err;
    // Never without a word: the second request says what it did.
    EXPECT_NE(child.err.find("html-convertor-cli: 立即停止；下一次转换 (或 --recover) 会恢复它留下的页面\n"),
              std::string::npos)
        << child.err;
    EXPECT_EQ(LastRun().state, core::RunState::Running);
    const childprocess::Result recovery = childprocess::Run(HC_CLI_PATH, {"--recover"}, Env());
    EXPECT_EQ(recovery.exitCode, 0) << recovery.err;
    EXPECT_GT(pages.Check(), 0);
    EXPECT_NE(LastRun().state, core::RunState::Running);
}

}  // namespace
