// The batch command over sites that once made it hang, and its ways of
// ending early: SIGTERM or one Ctrl-C end the run between groups of pages
// with 143 or 130 and a journal that says the run stopped; a second Ctrl-C
// ends the process at once, and the recovery puts right what it left.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <thread>

#include "core/run_journal.h"
#include "engine/page_file.h"
#include "engine/support/page_test_support.h"  // a small file system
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
    int Check(bool backups = true) const
    {
        int converted = 0;
        for (std::size_t i = 0; i < paths.size(); ++i) {
            const std::string bytes = ReadFile(paths[i]);
            if (bytes == newBytes[i]) {
                ++converted;
                if (backups) {
                    EXPECT_EQ(ReadFile(paths[i] + ".bak"), oldBytes[i]) << paths[i];
                } else {
                    EXPECT_FALSE(Exists(paths[i] + ".bak")) << paths[i];
                }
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

// The journal's own disk fills during the run (the site on another one):
// the run stops there with that cause, in both languages; what it reports
// converted is what the pages hold, no page it never touched is called
// failed, no runtime copy is tried, and --list-runs (before any recovery)
// and the recovery count the same pages. A disk full from the start stops
// the run before its first page.
TEST_F(RunStopsTest, AJournalDiskThatFillsStopsTheRunWithItsCauseAndTrueCounts)
{
    struct Case {
        const char* name;
        const char* language;
        std::vector<std::string> options;
        bool fullFromTheStart;
        const char* message;  // the start of the line on stderr
    };
    const Case cases[] = {
        {"fills during the run", "zh_CN.UTF-8", {}, false, "无法在 "},
        {"fills during the run, English, no backups",
         "en_US.UTF-8",
         {"--no-backup"},
         false,
         "The run's journal in "},
        {"fills during the run, JSON", "en_US.UTF-8", {"--json"}, false, "The run's journal in "},
        {"full from the start", "en_US.UTF-8", {}, true, "No run journal can be written in "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::SmallFileSystem small("64k");
        if (!small.mounted()) GTEST_SKIP() << small.why();
        // Room for the records of some pages (a filler takes the rest, and
        // gives it back for the recovery), or none.
        ASSERT_TRUE(small.FillLeaving(c.fullFromTheStart ? 0 : 16384));
        TempDir folder;
        Site pages(folder.path(), 300, {}, 0, 0, 40);
        testfiles::MakeDirs(folder / "menu");  // the runtime files' folder, on the site's disk
        const std::vector<std::string> env = {"XDG_STATE_HOME=" + small.file(""),
                                              "LANGUAGE=", "LC_ALL=" + std::string(c.language)};
        std::vector<std::string> args = c.options;
        args.push_back(folder.path());
        const childprocess::Result result = childprocess::Run(HC_CLI_PATH, args, env);
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, 1) << result.err;
        // One message, with the journal's folder and the system's cause.
        EXPECT_EQ(result.err.rfind(c.message, 0), 0u) << result.err;
        EXPECT_NE(result.err.find(small.file("html-convertor")), std::string::npos) << result.err;
        // (The system's words for it: English, or Chinese where the system has them.)
        EXPECT_TRUE(result.err.find("No space left on device") != std::string::npos ||
                    result.err.find("设备上没有空间") != std::string::npos)
            << result.err;
        EXPECT_EQ(CountLines(result.err, "\n"), 1) << result.err;
        // No runtime file went anywhere: the copy was not tried.
        EXPECT_TRUE(testfiles::Snapshot(folder / "menu").empty());

        const bool backups = c.options != std::vector<std::string>{"--no-backup"};
        const int onDisk = pages.Check(backups);
        int reported = 0, failed = 0;
        if (c.options == std::vector<std::string>{"--json"}) {
            const nlohmann::json report = nlohmann::json::parse(result.out);
            for (const auto& file : report["files"]) {
                reported += file["result"] == "Converted";
                failed += file["result"] == "Failed";
            }
            EXPECT_EQ(report["tally"]["convertedFiles"], reported);
            EXPECT_TRUE(report["journalStopped"].get<bool>());
            EXPECT_EQ(report["journalError"].get<std::string>().rfind(c.message, 0), 0u);
            EXPECT_TRUE(report["copies"].empty());
        } else {
            reported =
                CountLines(result.out, std::string("\t") + (c.language[0] == 'z' ? "完成" : "Done") + "\n");
            failed =
                CountLines(result.out, std::string("\t") + (c.language[0] == 'z' ? "失败" : "Failed") + "\n");
        }
        EXPECT_EQ(reported, onDisk) << result.out;
        EXPECT_EQ(failed, 0) << "pages the run never touched are called failed";
        if (c.fullFromTheStart) {
            EXPECT_EQ(onDisk, 0);
            continue;
        }
        EXPECT_GT(onDisk, 0);
        EXPECT_LT(onDisk, 300) << "the journal never filled: make the pages' names longer";

        // The run waits for its recovery; the list counts what the pages hold.
        const childprocess::Result list = childprocess::Run(HC_CLI_PATH, {"--list-runs", "--json"}, env);
        ASSERT_EQ(list.exitCode, 0) << list.err;
        const nlohmann::json runs = nlohmann::json::parse(list.out);
        ASSERT_EQ(runs.size(), 1u) << list.out;
        EXPECT_EQ(runs[0]["state"], "running") << list.out;
        EXPECT_EQ(runs[0]["converted"], onDisk) << list.out;
        // Room again: the recovery finds the same pages converted.
        std::remove(small.file(".filler").c_str());
        const childprocess::Result recovery = childprocess::Run(HC_CLI_PATH, {"--recover", "--json"}, env);
        EXPECT_EQ(recovery.exitCode, 0) << recovery.err;
        EXPECT_EQ(pages.Check(backups), onDisk);
        const childprocess::Result after = childprocess::Run(HC_CLI_PATH, {"--list-runs", "--json"}, env);
        const nlohmann::json ended = nlohmann::json::parse(after.out);
        ASSERT_EQ(ended.size(), 1u) << after.out;
        EXPECT_EQ(ended[0]["converted"], onDisk) << after.out;
    }
}

// A signal during --undo: the undo takes back the pages it holds, stops,
// says how far it came and how to complete it, and exits as a stopped run
// does; every page is the run's or its old one, and --undo RUN completes it.
TEST_F(RunStopsTest, ASignalDuringAnUndoStopsItAndUndoRunCompletesIt)
{
    constexpr int kPages = 4000;
    for (const auto& [signal, status] :
         {std::pair{SIGTERM, 143}, std::pair{SIGINT, 130}, std::pair{SIGHUP, 129}}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : signal == SIGINT ? "SIGINT" : "SIGHUP");
        TempDir folder, journals;
        const std::vector<std::string> env = {"XDG_STATE_HOME=" + journals.path(), "LC_ALL=C.UTF-8"};
        Site pages(folder.path(), kPages);
        const childprocess::Result run =
            childprocess::Run(HC_CLI_PATH, {"--no-copy-support", "--json", folder.path()}, env);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::string runId = nlohmann::json::parse(run.out)["run"].get<std::string>();

        childprocess::Child undo;
        ASSERT_TRUE(undo.Start(HC_CLI_PATH, {"--undo", runId}, env));
        // The signal once the first page is back.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (ReadFile(pages.paths[0]) != pages.oldBytes[0] && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        ASSERT_TRUE(undo.Signal(signal));
        ASSERT_TRUE(undo.Finish(60000));
        EXPECT_EQ(undo.exitCode, status) << undo.err;
        int undone = 0;
        for (int i = 0; i < kPages; ++i) {
            const bool isOld = ReadFile(pages.paths[i]) == pages.oldBytes[i];
            undone += isOld;
            EXPECT_EQ(Exists(pages.paths[i] + ".bak"), !isOld) << pages.paths[i];
        }
        EXPECT_GT(undone, 0);
        EXPECT_LT(undone, kPages) << "the undo ended before the signal: make the site larger";
        EXPECT_EQ(undo.err, "html-convertor-cli: 撤销在 " + std::to_string(kPages) + " 个页面中撤回了 " +
                                std::to_string(undone) + " 个后停止；html-convertor-cli --undo " + runId +
                                " 会完成它\n");
        // Nothing for a recovery: the undo ended; the list says it stopped.
        const childprocess::Result list = childprocess::Run(HC_CLI_PATH, {"--list-runs", "--json"}, env);
        ASSERT_EQ(list.exitCode, 0) << list.err;
        const nlohmann::json runs = nlohmann::json::parse(list.out);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0]["undone"], undone);
        EXPECT_TRUE(runs[0]["canUndo"].get<bool>()) << list.out;

        const childprocess::Result rest = childprocess::Run(HC_CLI_PATH, {"--undo", runId, "--json"}, env);
        EXPECT_EQ(rest.exitCode, 0) << rest.err;
        EXPECT_EQ(nlohmann::json::parse(rest.out)["undone"].size(),
                  static_cast<std::size_t>(kPages - undone));
        EXPECT_EQ(pages.Check(), 0);
    }
}

}  // namespace
