// The runtime copy is part of the run: a signal or a kill during it is
// reported as a stop (never as success) with the folders it left, the run
// waits for its copy, and the next start completes it; a support folder
// that is not there is a failure with its reason; the runtime files of a
// run converted without them can be copied later.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/page_file.h"
#include "support/child_process.h"
#include "support/test_files.h"

using testfiles::Exists;
using testfiles::Fixture;
using testfiles::ReadFile;
using testfiles::TempDir;
using testfiles::WriteFile;
using Json = nlohmann::json;

namespace {

const char* const kRuntimeNames[] = {"vqmenu.js", "vqinit.js", "vqdom.js",  "vqfilter.js", "vqhilight.js",
                                     "vqie.js",   "vqscroll.js", "vqslip.js", "vqwinels.js"};

// The command in a folder of its own with the nine runtime files, and a
// site of folders, each with a page that loads its runtime from "menu/".
class RuntimeCopyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cli = program / "html-convertor-cli";
        WriteFile(cli, ReadFile(HC_CLI_PATH));
        ASSERT_EQ(::chmod(cli.c_str(), 0755), 0);
        for (const char* name : kRuntimeNames)
            WriteFile(program / ("resource/js/" + std::string(name)),
                      "// release 7 " + std::string(name) + "\n" + std::string(20000, 'r') + "\n");
    }

    void MakeSite(int folders)
    {
        for (int i = 0; i < folders; ++i) {
            const std::string folder = site / ("f" + std::to_string(i));
            WriteFile(folder + "/index.htm", Fixture("release5_menu.htm"));
            testfiles::MakeDirs(folder + "/menu");
            menus.push_back(folder + "/menu/");
        }
    }

    // The site's pages unconverted again and no runtime file in its folders.
    void ResetSite()
    {
        for (const std::string& menu : menus) {
            for (const char* name : kRuntimeNames) ::unlink((menu + name).c_str());
            WriteFile(menu + "../index.htm", Fixture("release5_menu.htm"));
        }
    }

    // The command on the site, given signal once its first runtime file is there.
    void SignalOnceTheCopyBegins(childprocess::Child& child, std::vector<std::string> options, int signal)
    {
        options.push_back(site.path());
        ASSERT_TRUE(child.Start(cli, options, Env()));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        bool seen = false;
        while (!seen && std::chrono::steady_clock::now() < deadline) {
            for (const std::string& menu : menus) seen = seen || Exists(menu + "vqmenu.js");
            if (!seen) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ASSERT_TRUE(seen);
        ASSERT_TRUE(child.Signal(signal));
        ASSERT_TRUE(child.Finish(60000));
    }

    // The run's journal cut before its end record (keep: with it), as a kill there leaves it.
    void CutJournalAtItsEnd(bool keepEnd)
    {
        std::vector<std::string> journals;
        for (const auto& entry : std::filesystem::directory_iterator(state / "html-convertor"))
            journals.push_back(entry.path().string());
        ASSERT_EQ(journals.size(), 1u);
        const std::string bytes = ReadFile(journals[0]);
        const std::size_t end = bytes.find("\"type\":\"end\"");
        ASSERT_NE(end, std::string::npos) << bytes;
        WriteFile(journals[0], keepEnd ? bytes.substr(0, bytes.find('\n', end) + 1)
                                       : bytes.substr(0, bytes.rfind('\n', end) + 1));
    }

    std::vector<std::string> Env() const { return {"XDG_STATE_HOME=" + state.path(), "LC_ALL=C.UTF-8", "LANGUAGE=en"}; }

    // Files of the runtime in each folder that hold the program's bytes; a
    // file there holds them whole or is not there at all.
    std::size_t CopiedFiles() const
    {
        std::size_t copied = 0;
        for (const std::string& menu : menus)
            for (const char* name : kRuntimeNames) {
                if (!Exists(menu + name)) continue;
                EXPECT_TRUE(ReadFile(menu + name) == ReadFile(program / ("resource/js/" + std::string(name))))
                    << menu + name << " is torn";
                ++copied;
            }
        return copied;
    }

    std::size_t TemporaryFiles() const
    {
        std::size_t found = 0;
        for (const testfiles::FileState& file : testfiles::Snapshot(site.path()))
            found += file.relativePath.ends_with(engine::kTemporarySuffix);
        return found;
    }

    Json ListRuns() const
    {
        const Json runs = Json::parse(childprocess::Run(cli, {"--list-runs", "--json"}, Env()).out, nullptr, false);
        EXPECT_TRUE(runs.is_array() && !runs.empty()) << runs.dump();
        return runs.is_array() && !runs.empty() ? runs.back() : Json::object();
    }

    TempDir program, site, state;
    std::string cli;
    std::vector<std::string> menus;
};

// A signal as soon as the first runtime file is there: the file under way
// is finished, the command says the copy stopped and which folders are
// left, with the shell's status for the signal; a kill says nothing. Either
// way the run waits ("copyStopped"), and --recover completes the copy.
TEST_F(RuntimeCopyTest, AStopDuringTheCopyIsReportedAndTheRecoveryCompletesIt)
{
    const struct {
        const char* name;
        int signal;
        int status;  // -1: killed
    } cases[] = {{"SIGTERM", SIGTERM, 143}, {"SIGINT", SIGINT, 130}, {"SIGHUP", SIGHUP, 129}, {"SIGKILL", SIGKILL, -1}};
    MakeSite(60);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetSite();
        childprocess::Child child;
        ASSERT_NO_FATAL_FAILURE(SignalOnceTheCopyBegins(child, {"--json", "--no-backup"}, c.signal));
        const std::size_t copied = CopiedFiles();
        ASSERT_LT(copied, menus.size() * 9) << "the copy ended before the signal came";
        if (c.status >= 0) {
            EXPECT_EQ(child.exitCode, c.status) << child.err;
            const Json report = Json::parse(child.out, nullptr, false);
            EXPECT_EQ(report.value("interrupted", false), true) << child.out;
            EXPECT_EQ(report.value("copyStopped", false), true);
            EXPECT_FALSE(report.value("foldersLeft", Json::array()).empty());
            EXPECT_NE(child.err.find("The copy of the runtime files was stopped"), std::string::npos) << child.err;
        }
        EXPECT_EQ(ListRuns().value("state", ""), "copyStopped");

        const childprocess::Result recover = childprocess::Run(cli, {"--recover", "--json"}, Env());
        EXPECT_EQ(recover.exitCode, 0) << recover.out << recover.err;
        const Json recovered = Json::parse(recover.out, nullptr, false);
        ASSERT_TRUE(recovered.is_object()) << recover.out;
        ASSERT_EQ(recovered["runs"].size(), 1u) << recover.out;
        EXPECT_EQ(recovered["runs"][0].value("copyCompleted", false), true);
        EXPECT_EQ(CopiedFiles(), menus.size() * 9);
        EXPECT_EQ(TemporaryFiles(), 0u);
        EXPECT_EQ(ListRuns().value("state", ""), "finished");
        EXPECT_EQ(childprocess::Run(cli, {"--recover"}, Env()).out, "") << "nothing left to recover";
    }
}

// A run killed in its pages, before its runtime copy began, or during it:
// the run waits, and --recover --dry-run names it with every folder the
// recovery would copy the runtime files into, exits 0 and changes no byte
// of the site or the journals; --recover then makes the copy.
TEST_F(RuntimeCopyTest, ARecoveryDryRunNamesTheFoldersACopyStillOwesAndWritesNothing)
{
    MakeSite(30);
    std::vector<std::string> expected = menus;
    std::sort(expected.begin(), expected.end());
    enum class Killed { InPages, BeforeCopy, DuringCopy };
    for (const Killed killed : {Killed::InPages, Killed::BeforeCopy, Killed::DuringCopy}) {
        SCOPED_TRACE(killed == Killed::InPages      ? "killed in its pages"
                     : killed == Killed::BeforeCopy ? "killed before its copy"
                                                    : "killed during its copy");
        std::filesystem::remove_all(state / "html-convertor");
        ResetSite();
        childprocess::Child child;
        ASSERT_NO_FATAL_FAILURE(SignalOnceTheCopyBegins(child, {"--no-backup"}, SIGKILL));
        ASSERT_LT(CopiedFiles(), menus.size() * 9) << "the copy ended before the kill";
        if (killed != Killed::DuringCopy) {
            // What a kill between the run's end record and its copy leaves:
            // the journal ends with the end record, no runtime file is there;
            // a kill after the last page's record, the same without the end.
            ASSERT_NO_FATAL_FAILURE(CutJournalAtItsEnd(/*keepEnd=*/killed == Killed::BeforeCopy));
            for (const testfiles::FileState& file : testfiles::Snapshot(site.path()))
                if (file.relativePath.find("/menu/") != std::string::npos) ::unlink((site / file.relativePath).c_str());
            ASSERT_EQ(CopiedFiles(), 0u);
        }
        const auto siteBefore = testfiles::Snapshot(site.path());
        const auto stateBefore = testfiles::Snapshot(state.path());

        const childprocess::Result plan = childprocess::Run(cli, {"--recover", "--dry-run"}, Env());
        EXPECT_EQ(plan.exitCode, 0) << plan.out << plan.err;
        EXPECT_NE(plan.out.find("did not end; --recover would put it right"), std::string::npos) << plan.out;
        EXPECT_NE(plan.out.find("Its runtime files were not all copied; --recover would copy them into these "
                                "folders:\n"),
                  std::string::npos)
            << plan.out;
        for (const std::string& menu : menus) EXPECT_NE(plan.out.find("  " + menu + "\n"), std::string::npos) << menu;
        const childprocess::Result json = childprocess::Run(cli, {"--recover", "--dry-run", "--json"}, Env());
        EXPECT_EQ(json.exitCode, 0) << json.out << json.err;
        const Json planned = Json::parse(json.out, nullptr, false);
        ASSERT_TRUE(planned.is_object()) << json.out;
        ASSERT_EQ(planned["runs"].size(), 1u) << json.out;
        EXPECT_EQ(planned["runs"][0].value("copyPending", false), true);
        std::vector<std::string> folders = planned["runs"][0].value("copyFolders", std::vector<std::string>{});
        std::sort(folders.begin(), folders.end());
        EXPECT_EQ(folders, expected);
        EXPECT_EQ(testfiles::Snapshot(site.path()), siteBefore) << "a dry run writes nothing";
        EXPECT_EQ(testfiles::Snapshot(state.path()), stateBefore) << "nor in the journals";

        const childprocess::Result recover = childprocess::Run(cli, {"--recover"}, Env());
        EXPECT_EQ(recover.exitCode, 0) << recover.out << recover.err;
        EXPECT_EQ(CopiedFiles(), menus.size() * 9);
        EXPECT_EQ(TemporaryFiles(), 0u);
        const childprocess::Result after = childprocess::Run(cli, {"--recover", "--dry-run"}, Env());
        EXPECT_EQ(after.out.find("--recover would copy them"), std::string::npos) << after.out;
    }
}

// A run killed in its pages that was not to copy the runtime files owes
// none: its recovery copies nothing, and it is over.
TEST_F(RuntimeCopyTest, ARunKilledInItsPagesWithoutTheCopyOwesNone)
{
    MakeSite(2);
    const childprocess::Result run = childprocess::Run(cli, {"--no-copy-support", site.path()}, Env());
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    ASSERT_NO_FATAL_FAILURE(CutJournalAtItsEnd(/*keepEnd=*/false));

    const childprocess::Result plan = childprocess::Run(cli, {"--recover", "--dry-run"}, Env());
    EXPECT_NE(plan.out.find("did not end; --recover would put it right"), std::string::npos) << plan.out;
    EXPECT_EQ(plan.out.find("--recover would copy them"), std::string::npos) << plan.out;
    const childprocess::Result recover = childprocess::Run(cli, {"--recover"}, Env());
    EXPECT_EQ(recover.exitCode, 0) << recover.out << recover.err;
    EXPECT_EQ(CopiedFiles(), 0u);
    EXPECT_EQ(ListRuns().value("state", ""), "recovered");
    EXPECT_EQ(childprocess::Run(cli, {"--recover"}, Env()).out, "") << "nothing left to recover";
}

// A page whose support folder is not there: the copy into it fails with
// the reason, and the command's status says so.
TEST_F(RuntimeCopyTest, ASupportFolderThatIsNotThereIsACopyFailure)
{
    WriteFile(site / "index.htm", Fixture("release5_menu.htm"));
    const childprocess::Result run = childprocess::Run(cli, {"--json", site.path()}, Env());
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    const Json report = Json::parse(run.out, nullptr, false);
    ASSERT_TRUE(report.is_object()) << run.out;
    ASSERT_EQ(report["copies"].size(), 9u) << run.out;
    for (const Json& copy : report["copies"]) {
        EXPECT_EQ(copy.value("ok", true), false);
        EXPECT_FALSE(copy.value("error", std::string()).empty());
    }
    EXPECT_FALSE(run.err.empty());
}

// Pages converted without their runtime files (--no-copy-support): the run
// is over, and --copy-support copies them later, as part of the run, so
// that an undo takes them back with its pages.
TEST_F(RuntimeCopyTest, TheRuntimeFilesOfARunConvertedWithoutThemAreCopiedLater)
{
    MakeSite(2);
    const childprocess::Result run = childprocess::Run(cli, {"--no-copy-support", site.path()}, Env());
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(CopiedFiles(), 0u);
    EXPECT_EQ(ListRuns().value("state", ""), "finished");

    const childprocess::Result copy = childprocess::Run(cli, {"--copy-support"}, Env());
    EXPECT_EQ(copy.exitCode, 0) << copy.out << copy.err;
    EXPECT_EQ(CopiedFiles(), menus.size() * 9);
    EXPECT_EQ(ListRuns().value("filesAdded", 0), 18);

    const childprocess::Result undo = childprocess::Run(cli, {"--undo"}, Env());
    EXPECT_EQ(undo.exitCode, 0) << undo.out << undo.err;
    EXPECT_EQ(CopiedFiles(), 0u);
}

}  // namespace
