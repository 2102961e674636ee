// The batch command killed (SIGKILL) at moments spread over a run, with and
// without backups, then its recovery: every page holds its old or its new
// bytes, every ".bak" is a complete copy of its page's old bytes, nothing
// temporary is left. bench/crash_bench.sh runs the long version. Also the
// faces of recovery and undo: --recover, "recovered" in the report, --undo
// and --list-runs.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <thread>
#include <tuple>

#include "core/run_journal.h"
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

// Runs the command-line program as a child process against temporary sites, with XDG_STATE_HOME
// pointed at a temporary folder so the program's journals land under that folder's html-convertor
// subfolder. The crash tests first time a whole run or undo on a reference copy of a generated
// site. They then start the same work on a fresh site, SIGKILL it at fractions of that measured
// time, run --recover, and compare each page with the bytes it was written with and the bytes the
// reference produced. The other tests build stopped runs by hand with core::RunJournal and check
// what --recover, --undo, --list-runs and the run report print and write. kOldTime is the
// modification time stamped on the generated pages, so a page that was put back can be recognised
// by its time as well as its bytes.
constexpr long long kOldTime = 1234567890;

// A site of pages that convert, in a few folders, each with bytes of its own
// and some size, so that a run takes long enough to be stopped in its middle.
struct Site {
    // Builds the whole site on construction; paths and oldBytes come out index-aligned, so page i
    // of a second Site with the same count has the same bytes as page i of the first.
    Site(const std::string& folder, int pages) : root(folder)
    {
        const std::string filler(20000, 'x');
        for (int i = 0; i < pages; ++i) {
            // Pages are spread over five folders by i mod 5, so with 400 pages each of f0 to f4
            // holds 80, and page 7 lands at root/f2/p7.htm.
            const std::string path = root + "/f" + std::to_string(i % 5) + "/p" + std::to_string(i) + ".htm";
            // The number written into the trailing comment makes each page's bytes distinct, and
            // the 20000 filler bytes make each page large.
            const std::string bytes =
                Fixture("release5_menu.htm") + "<!-- " + std::to_string(i) + filler + " -->\n";
            WriteFile(path, bytes);
            // Every page carries kOldTime, so the checks after a recovery or an undo can demand
            // exactly this time back.
            testfiles::SetModificationTime(path, kOldTime);
            paths.push_back(path);
            oldBytes.push_back(bytes);
        }
    }

    std::string root;
    // Same order as oldBytes; the tests index both, and the new bytes gathered from a reference
    // site, by the same i.
    std::vector<std::string> paths;
    std::vector<std::string> oldBytes;
};

// Collects the paths, relative to folder, of every file whose name ends with the engine's
// temporary suffix. An empty result means no temporary copy survived a kill and the recovery that
// followed it.
std::vector<std::string> Leftovers(const std::string& folder)
{
    std::vector<std::string> found;
    for (const testfiles::FileState& file : testfiles::Snapshot(folder))
        if (file.relativePath.ends_with(engine::kTemporarySuffix)) found.push_back(file.relativePath);
    return found;
}

// The bool parameter chooses the mode: true runs with backups, false adds --no-backup to every
// run.
class CrashRecoveryTest : public ::testing::TestWithParam<bool> {
protected:
    // Gives the program this fixture's own state folder, so its journals go there and --recover
    // and --list-runs see only the runs made in this test.
    std::vector<std::string> Env() const { return {"XDG_STATE_HOME=" + state.path()}; }

    std::vector<std::string> RunArguments(const std::string& root) const
    {
        std::vector<std::string> args{"--no-copy-support", root};
        // Inserted at the front, so in the no-backup mode the arguments read --no-backup
        // --no-copy-support root.
        if (!GetParam()) args.insert(args.begin(), "--no-backup");
        return args;
    }

    // Shared by the reference run and every killed run of the test, so the journal and run
    // listings below include all of them.
    TempDir state;
};

TEST_P(CrashRecoveryTest, AKilledRunIsPutRightByTheRecovery)
{
    constexpr int kPages = 400;
    // The new bytes of each page, and how long a whole run takes here and now.
    std::vector<std::string> newBytes;
    // The reference run's wall time, process start included, sets the scale for the kills: a kill
    // at fraction f sleeps f times this. With a 3-second run, the 0.5 kill comes 1.5 seconds after
    // the start.
    double runSeconds = 0;
    {
        TempDir reference;
        Site site(reference.path(), kPages);
        const auto start = std::chrono::steady_clock::now();
        const childprocess::Result run = childprocess::Run(HC_CLI_PATH, RunArguments(site.root), Env());
        runSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ASSERT_EQ(run.exitCode, 0) << run.err;
        for (const std::string& path : site.paths) newBytes.push_back(ReadFile(path));
        // If the fixture did not convert, old and new bytes would be equal, and the old-or-new
        // check below could not tell a converted page from one that was left alone.
        ASSERT_NE(newBytes[0], site.oldBytes[0]);
    }

    // Kills spread over the run, from its first moments to its very end.
    const double fractions[] = {0.02, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0};
    // Counted over all kills; the checks at the end need both counts above zero.
    int oldPages = 0;
    int newPages = 0;
    for (const double fraction : fractions) {
        SCOPED_TRACE("killed at " + std::to_string(fraction) + " of the run");
        TempDir folder;
        // A fresh site with the same content as the reference, so page i's converted bytes are
        // newBytes[i].
        Site site(folder.path(), kPages);
        // Taken before the run, for the undo comparison at the end of the iteration.
        const std::vector<testfiles::FileState> before = testfiles::Snapshot(site.root);
        childprocess::Child child;
        ASSERT_TRUE(child.Start(HC_CLI_PATH, RunArguments(site.root), Env()));
        std::this_thread::sleep_for(std::chrono::duration<double>(fraction * runSeconds));
        child.Signal(SIGKILL);
        // Reaps the killed child before recovery starts, so no process is still writing to the
        // site while it is checked.
        child.Finish(60000);

        // The recovery is given no folder: it works from the journals in the state folder.
        const childprocess::Result recovery = childprocess::Run(HC_CLI_PATH, {"--recover", "--json"}, Env());
        ASSERT_EQ(recovery.exitCode, 0) << recovery.out << recovery.err;
        // With exceptions off, bad output parses to a discarded value, which is not an object, so
        // the next assertion reports the raw output instead of throwing.
        const Json report = Json::parse(recovery.out, nullptr, false);
        ASSERT_TRUE(report.is_object()) << recovery.out;
        // Pages the recovery could not put right would be listed here; after a plain kill there
        // must be none.
        EXPECT_TRUE(report["unrecovered"].empty());

        for (int i = 0; i < kPages; ++i) {
            const std::string now = ReadFile(site.paths[i]);
            // Pages are sorted by whole-byte comparison. A page equal to the reference's output
            // counts as new; any other page must equal its old bytes exactly, so a partly written
            // page fails at once.
            const bool isNew = now == newBytes[i];
            ASSERT_TRUE(isNew || now == site.oldBytes[i])
                << site.paths[i] << " holds neither its old nor its new bytes";
            (isNew ? newPages : oldPages)++;
            // Old and new pages alike must show kOldTime, so a converted page also keeps its
            // original modification time.
            EXPECT_EQ(testfiles::ModificationTime(site.paths[i]).tv_sec, kOldTime)
                << site.paths[i] << (isNew ? " (new bytes)" : " (old bytes)");
            const std::string backup = site.paths[i] + ".bak";
            // In the backup mode a converted page needs a .bak equal to its full old bytes. A page
            // that stayed old, or any page without backups, must have no .bak at all.
            if (GetParam() && isNew)
                EXPECT_EQ(ReadFile(backup), site.oldBytes[i]) << backup << " is not a complete backup";
            else
                EXPECT_FALSE(Exists(backup)) << backup;
        }
        EXPECT_EQ(Leftovers(site.root), std::vector<std::string>{});
        // Every journal written so far, the reference run's included, must no longer call for
        // recovery.
        for (const std::string& journal : core::ListJournals(state.path() + "/html-convertor"))
            EXPECT_FALSE(core::JournalNeedsRecovery(journal)) << journal;

        // The stopped run is a run like any other: an undo gives the whole
        // site back, byte for byte with its times.
        const Json runs =
            Json::parse(childprocess::Run(HC_CLI_PATH, {"--list-runs", "--json"}, Env()).out, nullptr, false);
        // The undo below is tried only with backups, and only when the last listed run can be
        // undone and its folder lies inside this iteration's site.
        ASSERT_TRUE(runs.is_array());
        // A run stopped before it converted a page keeps no journal.
        if (GetParam() && !runs.empty() && runs.back()["canUndo"] == true &&
            runs.back()["folder"].get<std::string>().starts_with(site.root)) {
            // Undoing by explicit id picks out this iteration's run rather than whichever run
            // --undo would choose by itself.
            const std::string id = runs.back()["run"];
            const childprocess::Result undo = childprocess::Run(HC_CLI_PATH, {"--undo", id, "--json"}, Env());
            const Json outcome = Json::parse(undo.out, nullptr, false);
            ASSERT_TRUE(outcome.is_object()) << undo.out;
            // left names pages the undo could not give back; the snapshot comparison then checks
            // the whole site's bytes and times against the state before the run.
            EXPECT_TRUE(outcome["left"].empty()) << undo.out;
            EXPECT_EQ(testfiles::Snapshot(site.root), before) << "after the undo";
        }
    }
    // The kills fell inside runs, not only before or after them.
    EXPECT_GT(oldPages, 0);
    EXPECT_GT(newPages, 0);
}

// Names the two instances WithBackups and WithoutBackups in test output instead of numeric
// suffixes.
INSTANTIATE_TEST_SUITE_P(Modes, CrashRecoveryTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& test) {
                             return std::string(test.param ? "WithBackups" : "WithoutBackups");
                         });

// A run that stopped with a page half written, made by hand: the journal
// names the page and the copy of its old bytes.
class StoppedRunTest : public ::testing::Test {
protected:
    // Recreates what a run leaves when it is killed after saving a page's old bytes beside it and
    // while the page itself is half written. a.htm holds the first 40 fixture bytes plus a marker,
    // the copy holds the whole fixture, and one journal copy record names the page, summaries of
    // its old and new bytes, the copy and kOldTime.
    void SetUp() override
    {
        page = site / "a.htm";
        copy = engine::TemporaryNameBeside(page, "stopped-0");
        // The marker ensures the torn page differs from every prefix of the old bytes.
        WriteFile(page, oldBytes.substr(0, 40) + "torn");
        WriteFile(copy, oldBytes);
        core::RunJournal journal;
        // Written where the program reads journals: the html-convertor folder of the state folder
        // that Env passes through XDG_STATE_HOME.
        ASSERT_EQ(journal.Create(state / "html-convertor", false), 0);
        journal.AddCopy(page, core::Summarize(oldBytes), core::Summarize("new bytes"), copy, 0, 0, kOldTime,
                        0);
        ASSERT_EQ(journal.Write(), 0);
    }

    std::vector<std::string> Env() const { return {"XDG_STATE_HOME=" + state.path()}; }

    TempDir site;
    TempDir state;
    // Initialised when the fixture is constructed, so it is ready before SetUp reads it.
    const std::string oldBytes = Fixture("release5_menu.htm");
    std::string page;
    std::string copy;
};

TEST_F(StoppedRunTest, TheNextRunPutsThePageBackFirstAndReportsIt)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"text", {}},
        {"json", {"--json"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case first repeats SetUp, because the previous case's recovery restored the page
        // and removed the copy. Calling it again writes a torn page and a copy once more and
        // creates a fresh journal.
        SetUp();
        // The run is asked to convert only other.htm, so the restored a.htm shows that pending
        // journals are recovered first, whatever pages the run was given.
        WriteFile(site / "other.htm", Fixture("plain_page.htm"));
        std::vector<std::string> args = c.args;
        args.push_back("--no-copy-support");
        args.push_back(site / "other.htm");
        const childprocess::Result run = childprocess::Run(HC_CLI_PATH, args, Env());
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(ReadFile(page), oldBytes);
        EXPECT_EQ(testfiles::ModificationTime(page).tv_sec, kOldTime);
        // The copy is removed once it has been put back over the page.
        EXPECT_FALSE(Exists(copy));
        // The text report must carry the recovery line and the page's path on a line of its own;
        // the JSON report must list the page under recovered and nothing under unrecovered.
        if (c.args.empty()) {
            EXPECT_NE(run.out.find("已为 1 个页面恢复了原来的内容"), std::string::npos) << run.out;
            EXPECT_NE(run.out.find(page + "\n"), std::string::npos) << run.out;
        } else {
            const Json report = Json::parse(run.out, nullptr, false);
            ASSERT_TRUE(report.is_object()) << run.out;
            EXPECT_EQ(report["recovered"], Json::array({page}));
            EXPECT_EQ(report["unrecovered"], Json::array());
        }
    }
}

TEST_F(StoppedRunTest, APageWhoseCopyChangedStaysAsFoundAndTheRecoveryFails)
{
    // After this change the copy no longer matches the summary of old bytes recorded in the
    // journal. The recovery must then exit 1, name both the page and the copy, and leave each
    // exactly as found.
    WriteFile(copy, "someone else's bytes");
    // The torn bytes are read first so the test can show that the page was not touched.
    const std::string torn = ReadFile(page);
    const childprocess::Result run = childprocess::Run(HC_CLI_PATH, {"--recover"}, Env());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.out.find("无法恢复 " + page), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(copy), std::string::npos) << run.out;  // named, and kept
    EXPECT_EQ(ReadFile(page), torn);
    EXPECT_EQ(ReadFile(copy), "someone else's bytes");
}

// An undo killed at moments spread over it, then the recovery: every page
// holds the run's new bytes with its backup intact, or its old bytes with
// its old time and no backup; a second undo gives back the whole site.
TEST(KilledUndo, IsPutRightByTheRecoveryAndCompletedByASecondUndo)
{
    constexpr int kPages = 400;
    TempDir state;
    const std::vector<std::string> env{"XDG_STATE_HOME=" + state.path()};
    // Measured as the undo of a complete run over a same-sized reference site, the same work each
    // undo below is killed during.
    double undoSeconds = 0;
    {
        TempDir reference;
        Site site(reference.path(), kPages);
        // --undo with no run id takes the last run that can be undone, here the one just made.
        ASSERT_EQ(childprocess::Run(HC_CLI_PATH, {"--no-copy-support", site.root}, env).exitCode, 0);
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(childprocess::Run(HC_CLI_PATH, {"--undo"}, env).exitCode, 0);
        undoSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    int oldPages = 0;
    int newPages = 0;
    // Five kill points spread across the undo, from near its start to near its end.
    for (const double fraction : {0.05, 0.25, 0.5, 0.75, 0.95}) {
        SCOPED_TRACE("undo killed at " + std::to_string(fraction) + " of it");
        TempDir folder;
        Site site(folder.path(), kPages);
        const std::vector<testfiles::FileState> before = testfiles::Snapshot(site.root);
        // Converts the fresh site completely first, so each page enters the undo with new bytes
        // and a .bak holding its old bytes.
        ASSERT_EQ(childprocess::Run(HC_CLI_PATH, {"--no-copy-support", site.root}, env).exitCode, 0);
        std::vector<std::string> newBytes;
        for (const std::string& path : site.paths) newBytes.push_back(ReadFile(path));
        childprocess::Child child;
        ASSERT_TRUE(child.Start(HC_CLI_PATH, {"--undo"}, env));
        std::this_thread::sleep_for(std::chrono::duration<double>(fraction * undoSeconds));
        child.Signal(SIGKILL);
        child.Finish(60000);

        const childprocess::Result recovery = childprocess::Run(HC_CLI_PATH, {"--recover", "--json"}, env);
        EXPECT_EQ(recovery.exitCode, 0) << recovery.out << recovery.err;
        // After the recovery each page must be one of two things. Either it is still converted,
        // with its .bak intact for a later undo, or it is fully undone, with old bytes, kOldTime
        // and no .bak.
        for (int i = 0; i < kPages; ++i) {
            const std::string now = ReadFile(site.paths[i]);
            const std::string backup = site.paths[i] + ".bak";
            if (now == newBytes[i]) {
                ++newPages;
                EXPECT_EQ(ReadFile(backup), site.oldBytes[i]) << backup;
            } else {
                ++oldPages;
                ASSERT_EQ(now, site.oldBytes[i])
                    << site.paths[i] << " holds neither its old nor its new bytes";
                EXPECT_EQ(testfiles::ModificationTime(site.paths[i]).tv_sec, kOldTime) << site.paths[i];
                EXPECT_FALSE(Exists(backup)) << backup;
            }
        }
        EXPECT_EQ(Leftovers(site.root), std::vector<std::string>{});
        // The second undo finishes what the killed one left. Its exit code is not checked; the
        // snapshot comparison that follows judges the result.
        childprocess::Run(HC_CLI_PATH, {"--undo"}, env);
        EXPECT_EQ(testfiles::Snapshot(site.root), before);
    }
    EXPECT_GT(oldPages, 0);
    EXPECT_GT(newPages, 0);
}

// A killed run whose site is moved away before the recovery: one report
// names the missing pages, the run waits; with the site back, the next
// recovery puts it right and removes its temporary copies.
TEST(KilledRun, WhoseSiteIsGoneWaitsForItAndIsPutRightWhenItIsBack)
{
    constexpr int kPages = 400;
    TempDir state, folder;
    const std::vector<std::string> env{"XDG_STATE_HOME=" + state.path()};
    // The site sits one level down, in site, so the whole folder can be renamed away and back.
    Site site(folder.path() + "/site", kPages);
    const std::vector<testfiles::FileState> before = testfiles::Snapshot(site.root);
    std::vector<std::string> newBytes;
    double runSeconds = 0;
    {
        TempDir reference;
        // The probe has the same content as the site, so it provides both the run's timing and
        // each page's new bytes.
        Site probe(reference.path(), kPages);
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(childprocess::Run(HC_CLI_PATH, {"--no-copy-support", probe.root}, env).exitCode, 0);
        runSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        for (const std::string& path : probe.paths) newBytes.push_back(ReadFile(path));
    }
    childprocess::Child child;
    // Journals that exist before the killed run starts, the probe's among them; the wait below
    // ignores these.
    const std::vector<std::string> probeJournals = core::ListJournals(state.path() + "/html-convertor");
    ASSERT_TRUE(child.Start(HC_CLI_PATH, {"--no-copy-support", site.root}, env));
    std::this_thread::sleep_for(std::chrono::duration<double>(0.5 * runSeconds));
    // Not before the run named its first pages: on a loaded machine half the
    // probe's time may pass before the run has begun.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool begun = false;
    // Polls until a journal not in probeJournals contains a copy record, meaning the run has begun
    // working on pages, or until the 60 seconds pass. The 200-microsecond sleep keeps the kill
    // close to that moment.
    while (!begun && std::chrono::steady_clock::now() < deadline) {
        for (const std::string& journal : core::ListJournals(state.path() + "/html-convertor"))
            begun = begun ||
                    (std::find(probeJournals.begin(), probeJournals.end(), journal) == probeJournals.end() &&
                     ReadFile(journal).find("\"type\":\"copy\"") != std::string::npos);
        if (!begun) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // The child is killed and reaped before begun is asserted, so a failed wait still leaves no
    // process running.
    child.Signal(SIGKILL);
    child.Finish(60000);
    ASSERT_TRUE(begun) << "the run wrote no journal";

    const std::string moved = folder.path() + "/moved";
    // The site is moved aside while its journal still waits, so the recovery finds none of the
    // pages the journal names.
    ASSERT_EQ(std::rename(site.root.c_str(), moved.c_str()), 0);
    const childprocess::Result away = childprocess::Run(HC_CLI_PATH, {"--recover"}, env);
    EXPECT_EQ(away.exitCode, 1);
    std::size_t reports = 0;
    // Counts each occurrence of the missing-pages message, with at + 1 stepping past every match.
    // However many pages are missing, the message must appear exactly once.
    for (std::size_t at = away.out.find("个页面不存在"); at != std::string::npos;
         at = away.out.find("个页面不存在", at + 1))
        ++reports;
    EXPECT_EQ(reports, 1u) << away.out;
    // The pages named are those of the group the kill caught, which depends
    // on when it came: any of the site's.
    bool namesAPage = false;
    for (const std::string& path : site.paths)
        namesAPage = namesAPage || away.out.find(path + "\n") != std::string::npos;
    EXPECT_TRUE(namesAPage) << away.out;
    // A missing site must not be reported the way a changed copy is in the stopped-run test.
    EXPECT_EQ(away.out.find("无法恢复"), std::string::npos) << away.out;
    // The killed run's journal must still call for recovery, so the next recovery can finish it.
    bool pending = false;
    for (const std::string& journal : core::ListJournals(state.path() + "/html-convertor"))
        pending = pending || core::JournalNeedsRecovery(journal);
    EXPECT_TRUE(pending) << "the run waits for its site";

    ASSERT_EQ(std::rename(moved.c_str(), site.root.c_str()), 0);
    const childprocess::Result back = childprocess::Run(HC_CLI_PATH, {"--recover"}, env);
    EXPECT_EQ(back.exitCode, 0) << back.out;
    for (int i = 0; i < kPages; ++i) {
        const std::string now = ReadFile(site.paths[i]);
        // With the site back, every page must hold either its old or its new bytes, as in the
        // other kill tests.
        EXPECT_TRUE(now == newBytes[i] || now == site.oldBytes[i]) << site.paths[i];
    }
    EXPECT_EQ(Leftovers(site.root), std::vector<std::string>{});
    // The undo after the recovery must give back the site as it was first snapshotted, bytes and
    // times.
    childprocess::Run(HC_CLI_PATH, {"--undo"}, env);
    EXPECT_EQ(testfiles::Snapshot(site.root), before);
}

// The runtime copy is part of the run: --list-runs counts its files, and
// --undo removes those it added and gives back one it replaced.
TEST(UndoCommand, TakesBackTheRuntimeCopyAndPutsBackAReplacedFile)
{
    TempDir site, state, program;
    const std::vector<std::string> env{"XDG_STATE_HOME=" + state.path()};
    // The command in a folder of its own, beside the runtime files it copies.
    const std::string cli = program / "html-convertor-cli";
    // The program's bytes are written to the new path, and chmod 0755 makes that file runnable.
    WriteFile(cli, ReadFile(HC_CLI_PATH));
    ASSERT_EQ(::chmod(cli.c_str(), 0755), 0);
    // Nine runtime files, each holding its own name so that every file's bytes differ.
    for (const char* name : {"vqmenu.js", "vqdom.js", "vqfilter.js", "vqhilight.js", "vqie.js", "vqscroll.js",
                             "vqinit.js", "vqslip.js", "vqwinels.js"})
        WriteFile(program / ("resource/js/" + std::string(name)), std::string("// release 7 ") + name + "\n");
    WriteFile(site / "a.htm", Fixture("release5_menu.htm"));
    testfiles::SetModificationTime(site / "a.htm", kOldTime);
    testfiles::MakeDirs(site / "menu");
    // A customised vqmenu.js already sits in the site's menu folder. It is the only one of the
    // nine that the run replaces, so the listing must count 1 replaced and 8 added.
    WriteFile(site / "menu/vqmenu.js", "// customised menu\n");
    testfiles::SetModificationTime(site / "menu/vqmenu.js", kOldTime);
    const std::vector<testfiles::FileState> before = testfiles::Snapshot(site.path());

    // Run without --no-copy-support, so the runtime files are copied into the site as part of the
    // run.
    const childprocess::Result run = childprocess::Run(cli, {site.path()}, env);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    ASSERT_NE(ReadFile(site / "menu/vqmenu.js"), "// customised menu\n");
    EXPECT_EQ(ReadFile(site / "menu/vqmenu.js.bak"), "// customised menu\n");
    const Json runs = Json::parse(childprocess::Run(cli, {"--list-runs", "--json"}, env).out, nullptr, false);
    ASSERT_TRUE(runs.is_array() && runs.size() == 1) << runs.dump();
    EXPECT_EQ(runs[0]["filesReplaced"], 1);
    EXPECT_EQ(runs[0]["filesAdded"], 8);

    const childprocess::Result undo = childprocess::Run(cli, {"--undo"}, env);
    EXPECT_EQ(undo.exitCode, 0) << undo.out << undo.err;
    EXPECT_NE(undo.out.find("运行文件：删除了 8 个，恢复了 1 个。"), std::string::npos) << undo.out;
    // Equality with the first snapshot requires the undo to delete the eight added files, put the
    // customised vqmenu.js back with its time, and leave no .bak.
    EXPECT_EQ(testfiles::Snapshot(site.path()), before);
}

// --list-runs shows when a run started by the user's own clock.
TEST(ListRunsCommand, ShowsTheStartInLocalTime)
{
    TempDir site, state;
    WriteFile(site / "a.htm", Fixture("release5_menu.htm"));
    const std::vector<std::string> env{"XDG_STATE_HOME=" + state.path()};
    ASSERT_EQ(childprocess::Run(HC_CLI_PATH, {"--no-copy-support", site.path()}, env).exitCode, 0);
    const Json runs =
        Json::parse(childprocess::Run(HC_CLI_PATH, {"--list-runs", "--json"}, env).out, nullptr, false);
    ASSERT_TRUE(runs.is_array() && runs.size() == 1);
    // The run's start in seconds since the epoch, as the JSON listing gives it.
    const std::time_t start = runs[0]["time"].get<std::int64_t>();
    // For each TZ value, the expected text is gmtime of start plus the zone's offset, which is
    // local time in that zone. Because the POSIX TZ sign runs against the offset, CST-8 is eight
    // hours ahead of UTC and EST5 is five hours behind. A start of 0 under EST5 therefore reads
    // 1969-12-31 19:00:00.
    for (const auto& [zone, offset] :
         {std::pair{"UTC0", 0}, std::pair{"CST-8", 8 * 3600}, std::pair{"EST5", -5 * 3600}}) {
        const std::time_t shifted = start + offset;
        char expected[40];
        std::strftime(expected, sizeof expected, "%Y-%m-%d %H:%M:%S", std::gmtime(&shifted));
        std::vector<std::string> zoned = env;
        zoned.push_back(std::string("TZ=") + zone);
        const std::string text = childprocess::Run(HC_CLI_PATH, {"--list-runs", "--lang", "en"}, zoned).out;
        EXPECT_NE(text.find(expected), std::string::npos) << zone << ": " << text;
        // Local times are shown without a UTC label.
        EXPECT_EQ(text.find("UTC"), std::string::npos) << text;
    }
}

TEST(UndoCommand, UndoesTheLastRunAndSaysWhenARunCannotBeUndone)
{
    TempDir site, state;
    const std::vector<std::string> env{"XDG_STATE_HOME=" + state.path()};
    WriteFile(site / "a.htm", Fixture("release5_menu.htm"));
    testfiles::SetModificationTime(site / "a.htm", kOldTime, 5);
    const std::vector<testfiles::FileState> before = testfiles::Snapshot(site.path());

    ASSERT_EQ(childprocess::Run(HC_CLI_PATH, {"--no-copy-support", site.path()}, env).exitCode, 0);
    const childprocess::Result listed = childprocess::Run(HC_CLI_PATH, {"--list-runs", "--json"}, env);
    const Json runs = Json::parse(listed.out, nullptr, false);
    ASSERT_TRUE(runs.is_array() && runs.size() == 1) << listed.out;
    EXPECT_EQ(runs[0]["converted"], 1);
    // With backups and a journal, the single run lists as undoable.
    EXPECT_EQ(runs[0]["canUndo"], true);

    const childprocess::Result undo = childprocess::Run(HC_CLI_PATH, {"--undo"}, env);
    EXPECT_EQ(undo.exitCode, 0) << undo.out << undo.err;
    EXPECT_NE(undo.out.find("已撤销 1 个页面的转换。"), std::string::npos) << undo.out;
    EXPECT_EQ(testfiles::Snapshot(site.path()), before);

    // The second run makes no backups, so it cannot be undone either.
    ASSERT_EQ(childprocess::Run(HC_CLI_PATH, {"--no-backup", "--no-copy-support", site.path()}, env).exitCode,
              0);
    // Without RUN there is nothing left to undo: the undone run is done
    // with, and the run without backups is none to take.
    const childprocess::Result none = childprocess::Run(HC_CLI_PATH, {"--undo"}, env);
    // With the first run already undone and the second having no backups, a plain --undo finds
    // nothing to take back and exits 1.
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_NE(none.out.find("没有找到可以撤销的转换。"), std::string::npos) << none.out;
    const Json all =
        Json::parse(childprocess::Run(HC_CLI_PATH, {"--list-runs", "--json"}, env).out, nullptr, false);
    ASSERT_TRUE(all.is_array() && all.size() == 2) << all.dump();
    // The listing is in run order: all[0] is the undone first run and all[1] the no-backup second
    // run.
    EXPECT_EQ(all[1]["whyNot"], "noBackups");
    EXPECT_EQ(all[0]["whyNot"], "undone");
    // Naming the no-backup run by id must be refused with its own message rather than the
    // nothing-found one.
    const childprocess::Result refused =
        childprocess::Run(HC_CLI_PATH, {"--undo", all[1]["run"].get<std::string>()}, env);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.out.find("这次转换没有制作备份文件，无法撤销。"), std::string::npos) << refused.out;

    // Two modes at once is a usage error, exit code 2.
    const childprocess::Result usage = childprocess::Run(HC_CLI_PATH, {"--undo", "--recover"}, env);
    EXPECT_EQ(usage.exitCode, 2);
}

// A dry run writes nothing in any mode: an undo and a recovery say what they
// would do, and the undo's diff turns the pages back into their backups.
// Options a mode does not use are refused rather than dropped.
TEST(DryRunModes, ReportWhatTheyWouldDoAndWriteNothing)
{
    TempDir site, state;
    // LANGUAGE=en makes the messages match the English text in the cases below.
    const std::vector<std::string> env{"XDG_STATE_HOME=" + state.path(), "LANGUAGE=en"};
    WriteFile(site / "a.htm", Fixture("release5_menu.htm"));
    // A page name with a space, which must come out whole both in the undo's page list and in the
    // diff.
    WriteFile(site / "b c.htm", Fixture("release5_menu.htm"));
    ASSERT_EQ(childprocess::Run(HC_CLI_PATH, {"--no-copy-support", site.path()}, env).exitCode, 0);
    // A stopped run of another page waits for its recovery.
    TempDir other;
    // Outside the site, a hand-made stopped run of s.htm gives --recover --dry-run one pending run
    // to describe.
    const std::string stopped = other / "s.htm";
    WriteFile(stopped, "torn");
    const std::string copy = engine::TemporaryNameBeside(stopped, "stopped-0");
    WriteFile(copy, Fixture("release5_menu.htm"));
    {
        core::RunJournal journal;
        ASSERT_EQ(journal.Create(state / "html-convertor", false), 0);
        journal.AddCopy(stopped, core::Summarize(Fixture("release5_menu.htm")), core::Summarize("new"), copy, 0,
                        0, kOldTime, 0);
        ASSERT_EQ(journal.Write(), 0);
    }
    // Snapshots of the site, the stopped page's folder and the state folder together, so any
    // written page, copy or journal shows up as a difference.
    const auto everything = [&] {
        return std::make_tuple(testfiles::Snapshot(site.path()), testfiles::Snapshot(other.path()),
                               testfiles::Snapshot(state.path()));
    };
    const auto before = everything();

    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string says;  // on stdout, or for a usage error on stderr
    };
    const std::vector<Case> cases = {
        {{"--undo", "--dry-run"}, 0, "would take back these pages (2 in all):\n" + (site / "a.htm") + "\n"},
        {{"--recover", "--dry-run"}, 0, "did not end; --recover would put it right (pages: 1, converted: 0)"},
        {{"--recover", "--dry-run", "--json"}, 0, "\"dryRun\": true"},
        {{"--undo", "--no-backup"}, 2, "--no-backup has no effect with --undo"},
        {{"--undo", "--jobs", "2"}, 2, "--jobs has no effect with --undo"},
        {{"--undo", "--filter", "htm"}, 2, "--filter has no effect with --undo"},
        {{"--undo", "--code-page", "936"}, 2, "--code-page has no effect with --undo"},
        {{"--recover", "--diff"}, 2, "--diff has no effect with --recover"},
        {{"--recover", "--no-copy-support"}, 2, "--no-copy-support has no effect with --recover"},
        {{"--list-runs", "--dry-run"}, 2, "--dry-run has no effect with --list-runs"},
        {{"-U", "1", site.path()}, 2, "--unified only goes with --diff"},
    };
    for (const Case& c : cases) {
        // The first two arguments identify the case in failure output.
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const childprocess::Result run = childprocess::Run(HC_CLI_PATH, c.args, env);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
        // Usage errors, exit code 2, are looked for on stderr; every other message is looked for
        // on stdout.
        EXPECT_NE((c.exitCode == 2 ? run.err : run.out).find(c.says), std::string::npos) << run.out << run.err;
        EXPECT_TRUE(everything() == before) << "nothing written";
    }

    // Once the stopped run is put right, the undo's dry run names the pages
    // and its diff gives back the backups' bytes.
    ASSERT_EQ(childprocess::Run(HC_CLI_PATH, {"--recover"}, env).exitCode, 0);
    const auto recovered = everything();
    // The site's conversion is the first listed run, since the hand-made journal was created after
    // it.
    const std::string runId = Json::parse(childprocess::Run(HC_CLI_PATH, {"--list-runs", "--json"}, env).out,
                                          nullptr, false)[0]["run"];
    const childprocess::Result plan = childprocess::Run(HC_CLI_PATH, {"--undo", runId, "--dry-run", "--json"}, env);
    EXPECT_EQ(plan.exitCode, 0) << plan.err;
    const Json planned = Json::parse(plan.out, nullptr, false);
    EXPECT_EQ(planned["dryRun"], true);
    EXPECT_EQ(planned["undone"], Json::array({site / "a.htm", site / "b c.htm"})) << plan.out;
    // --diff with --undo is itself a dry run: the diff goes to stdout, the notice goes to stderr,
    // and nothing may change.
    const childprocess::Result diff = childprocess::Run(HC_CLI_PATH, {"--undo", runId, "--diff"}, env);
    EXPECT_EQ(diff.exitCode, 0) << diff.err;
    EXPECT_NE(diff.err.find("Dry run, nothing was written"), std::string::npos) << diff.err;
    EXPECT_TRUE(everything() == recovered) << "nothing written";
    WriteFile(other / "undo.diff", diff.out);
    // Applies the diff from the root folder with -p1 and the flags that keep patch quiet and
    // non-interactive. The path is in single quotes because of the temporary folder's name.
    const std::string command = "cd / && patch -p1 --binary -s -f < '" + (other / "undo.diff") + "' > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << diff.out;
    // Once patched, both pages must hold their backups' bytes, which are the fixture they were
    // written with.
    for (const char* name : {"a.htm", "b c.htm"}) EXPECT_EQ(ReadFile(site / name), Fixture("release5_menu.htm"));
}

// Both reports give the run's id as --undo takes it and whether it can be
// undone, with the command that does it.
TEST(RunReport, GivesTheRunsIdAndWhetherItCanBeUndone)
{
    TempDir site, state;
    const std::vector<std::string> env{"XDG_STATE_HOME=" + state.path(), "LANGUAGE=en"};
    struct Case {
        std::vector<std::string> args;
        bool journal;  // the run leaves one
        bool canUndo;
    };
    // The dry-run case leaves no journal, so it has no id, its JSON report gives null for run, and
    // it cannot be undone.
    const std::vector<Case> cases = {
        {{"--json"}, true, true},
        {{}, true, true},
        {{"--json", "--no-backup"}, true, false},
        {{"--no-backup"}, true, false},
        {{"--json", "--dry-run"}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        // The page is rewritten before every case so each run has something to convert.
        WriteFile(site / "a.htm", Fixture("release5_menu.htm"));
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--no-copy-support", site.path()});
        const childprocess::Result run = childprocess::Run(HC_CLI_PATH, args, env);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        const Json runs = Json::parse(childprocess::Run(HC_CLI_PATH, {"--list-runs", "--json"}, env).out);
        // The newest run is last in the listing; a case with no journal gets an empty id.
        const std::string id = c.journal ? runs.back()["run"].get<std::string>() : std::string();
        if (c.journal) {
            EXPECT_EQ(runs.back()["canUndo"], c.canUndo);
        }
        // Text-report cases check the Run line and the undo sentence, then continue past the JSON
        // checks.
        if (c.args.empty() || c.args[0] != "--json") {
            EXPECT_NE(run.out.find("\nRun: " + id + "\n"), std::string::npos) << run.out;
            EXPECT_NE(run.out.find(c.canUndo ? "can be undone (html-convertor-cli --undo " + id + ")"
                                             : "This run made no backups and cannot be undone."),
                      std::string::npos)
                << run.out;
            continue;
        }
        const Json report = Json::parse(run.out);
        EXPECT_EQ(report["run"], c.journal ? Json(id) : Json(nullptr));
        EXPECT_EQ(report["canUndo"], c.canUndo);
        // The undo command in the report is the text that the text report puts in parentheses.
        EXPECT_EQ(report["undoCommand"], c.canUndo ? Json("html-convertor-cli --undo " + id) : Json(nullptr));
    }
}

// --list-runs words each state for what it is: a run under way (its journal
// held), one that stopped in the middle and waits for its recovery, one a
// stop request ended before its last page, and one that finished.
TEST(RunList, WordsEachStateForWhatItIs)
{
    TempDir site, state;
    const std::vector<std::string> env{"XDG_STATE_HOME=" + state.path(), "LANGUAGE=en"};
    WriteFile(site / "a.htm", Fixture("release5_menu.htm"));
    ASSERT_EQ(childprocess::Run(HC_CLI_PATH, {"--no-copy-support", site.path()}, env).exitCode, 0);
    {
        core::RunJournal stopped;
        // A stopped run: it has a copy record and then an end record.
        ASSERT_EQ(stopped.Create(state / "html-convertor", true), 0);
        stopped.AddCopy(site / "b.htm", core::Summarize("old"), core::Summarize("new"), site / "b.copy", 0, 0,
                        kOldTime, 0);
        stopped.AddEnd(0, true);
        ASSERT_EQ(stopped.Write(), 0);
    }
    // Keeps the two hand-made journals apart in time; the expected order lists the held one last.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Left open after Write, which the listing reports as under way until Close below.
    core::RunJournal held;
    ASSERT_EQ(held.Create(state / "html-convertor", true), 0);
    held.AddCopy(site / "c.htm", core::Summarize("old"), core::Summarize("new"), site / "c.copy", 0, 0, kOldTime,
                 0);
    ASSERT_EQ(held.Write(), 0);

    const auto states = [&] {
        std::vector<std::string> words;
        const childprocess::Result list = childprocess::Run(HC_CLI_PATH, {"--list-runs"}, env);
        // Keeps each listed line's third tab-separated field: first is the index just after the
        // second tab. For a line of a, tab, b, tab, finished, tab, c, the word kept is finished.
        for (std::size_t start = 0; start < list.out.size();) {
            const std::size_t end = list.out.find('\n', start);
            const std::string line = list.out.substr(start, end - start);
            const std::size_t first = line.find('\t', line.find('\t') + 1) + 1;
            words.push_back(line.substr(first, line.find('\t', first) - first));
            start = end + 1;
        }
        return words;
    };
    // The three runs are listed in the order they were made: the real run, then the stopped
    // journal, then the held one.
    EXPECT_EQ(states(), (std::vector<std::string>{"finished", "stopped before its last page", "under way"}));
    const Json listed = Json::parse(childprocess::Run(HC_CLI_PATH, {"--list-runs", "--json"}, env).out);
    EXPECT_EQ(listed[1]["stopped"], true);
    EXPECT_EQ(listed[2]["underWay"], true);
    // Closing the held journal without an end record turns the run under way into one that stopped
    // in the middle and waits for recovery.
    held.Close();
    EXPECT_EQ(states(),
              (std::vector<std::string>{"finished", "stopped before its last page",
                                        "stopped in the middle, waits for its recovery"}));
    const std::string line = childprocess::Run(HC_CLI_PATH, {"--list-runs"}, env).out;
    // The real run's line gives its page count and backups and says it can be undone; the held
    // run's line says why it cannot be.
    EXPECT_NE(line.find("\t1 page, 1 converted, backups\tcan be undone"), std::string::npos) << line;
    EXPECT_NE(line.find("cannot be undone: it has not ended"), std::string::npos) << line;
}

}  // namespace
