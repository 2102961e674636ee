// Runs as the user sees them afterwards: listed, taken back by an undo, and
// the journal that makes both possible.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "core/recovery.h"
#include "core/run_journal.h"
#include "core/site_run.h"
#include "engine/platform/durable_io.h"
#include "engine/platform/error_codes.h"
#include "support/test_files.h"

using testfiles::Exists;
using testfiles::Fixture;
using testfiles::ReadFile;
using testfiles::TempDir;
using testfiles::WriteFile;

namespace {

#ifdef _WIN32
constexpr int kIoError = 29;  // ERROR_WRITE_FAULT
#else
constexpr int kIoError = EIO;
#endif

using Status = core::UndoReport::Status;
using Reason = core::UndoReport::Reason;

class RunUndoTest : public ::testing::Test {
protected:
    // A small site: pages that convert (one read-only, one in a sub-folder),
    // one that does not, all with old times.
    void SetUp() override
    {
        Page("a.htm", "release5_menu.htm");
        Page("sub/b.htm", "release6_menu.htm");
        Page("c.htm", "plain_page.htm");
        Page("ro.htm", "release6_menu.htm");
        testfiles::SetReadOnly(site / "ro.htm", true);
        testfiles::MakeDirs(site / "menu");
    }

    void Page(const std::string& name, const std::string& fixture)
    {
        WriteFile(site / name, Fixture(fixture));
        testfiles::SetModificationTime(site / name, 1234567890, 250000000);
        pages.Add(site / name);
    }

    core::ConversionReport Run(bool backup)
    {
        core::RunSettings settings;
        settings.options.backup = backup ? 1 : 0;
        settings.options.skipReadOnly = 0;
        settings.journalFolder = state.path();
        core::RunObserver observer;
        return core::ConvertPages(pages, settings, observer);
    }

    TempDir site;
    TempDir state;
    core::PageList pages;
};

// A page's backup is the one the journal of the newest run whose change to
// the page stands names; a ".bak" no run recorded is none.
TEST_F(RunUndoTest, APagesBackupIsTheOneItsNewestStandingRunRecorded)
{
    const std::string a = site / "a.htm";
    const std::string b = site / "sub/b.htm";
    const std::string c = site / "c.htm";
    WriteFile(c + ".bak", "by hand");
    ASSERT_EQ(Run(true).tally.convertedFiles, 3);
    // The page back in its old form, converted again: only it gets a second backup.
    WriteFile(a, Fixture("release5_menu.htm"));
    const core::ConversionReport second = Run(true);
    ASSERT_EQ(second.tally.convertedFiles, 1);
    const struct {
        const char* when;
        std::string page;
        std::string backup;
    } before[] = {
        {"converted twice", a, a + "[1].bak"},
        {"converted by the first run only", b, b + ".bak"},
        {"never converted", c, ""},
    };
    for (const auto& row : before)
        EXPECT_EQ(core::PageBackup(row.page, state.path()), row.backup) << row.when;

    // Once the second run is undone, the first one's backup is the page's again.
    ASSERT_EQ(core::UndoRun(second.runId, state.path()).status, Status::Done);
    EXPECT_EQ(core::PageBackup(a, state.path()), a + ".bak");
    // A backup that is gone is none.
    platform::RemoveFile(b + ".bak");
    EXPECT_EQ(core::PageBackup(b, state.path()), "");
    // Without backups a run names none, whatever lies beside the page.
    WriteFile(a, Fixture("release5_menu.htm"));
    ASSERT_EQ(Run(false).tally.convertedFiles, 1);
    EXPECT_EQ(core::PageBackup(a, state.path()), "");
}

TEST_F(RunUndoTest, AnUndoGivesBackTheTreeByteForByteWithItsTimesAndNoBackups)
{
    const std::vector<testfiles::FileState> before = testfiles::Snapshot(site.path());
    const core::ConversionReport run = Run(true);
    ASSERT_EQ(run.tally.convertedFiles, 3);
    ASSERT_TRUE(Exists(site / "a.htm.bak"));
    ASSERT_NE(testfiles::Snapshot(site.path()), before);

    const std::vector<core::RunSummary> runs = core::ListRuns(state.path());
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].id, run.runId);
    EXPECT_EQ(runs[0].state, core::RunState::Finished);
    EXPECT_EQ(runs[0].totals.converted, 3u);
    EXPECT_TRUE(runs[0].CanUndo());

    const core::UndoReport undo = core::UndoRun({}, state.path());
    EXPECT_EQ(undo.status, Status::Done);
    EXPECT_EQ(undo.runId, run.runId);
    EXPECT_EQ(undo.undone.size(), 3u);
    EXPECT_TRUE(undo.left.empty());
    EXPECT_EQ(testfiles::Snapshot(site.path()), before);  // bytes, mode and time of every file

    // Once taken back, a run cannot be taken back again.
    EXPECT_EQ(core::UndoRun(run.runId, state.path()).status, Status::AlreadyUndone);
    EXPECT_FALSE(core::ListRuns(state.path())[0].CanUndo());
}

TEST_F(RunUndoTest, PagesChangedSinceTheRunOrWithoutTheirBackupAreLeftAloneAndReported)
{
    Run(true);
    const std::string edited = ReadFile(site / "a.htm") + "<!-- edited by hand -->";
    WriteFile(site / "a.htm", edited);
    ASSERT_EQ(platform::RemoveFile(site / "sub/b.htm.bak"), 0);
    WriteFile(site / "ro.htm.bak", "not the old page");

    const core::UndoReport undo = core::UndoRun({}, state.path());
    EXPECT_EQ(undo.status, Status::Done);
    EXPECT_TRUE(undo.undone.empty());
    ASSERT_EQ(undo.left.size(), 3u);
    const std::pair<std::string, Reason> expected[] = {
        {site / "a.htm", Reason::PageChanged},
        {site / "sub/b.htm", Reason::BackupMissing},
        {site / "ro.htm", Reason::BackupChanged},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(undo.left[i].path, expected[i].first);
        EXPECT_EQ(undo.left[i].reason, expected[i].second) << expected[i].first;
    }
    // Nothing was touched.
    EXPECT_EQ(ReadFile(site / "a.htm"), edited);
    EXPECT_TRUE(Exists(site / "a.htm.bak"));
    EXPECT_EQ(ReadFile(site / "ro.htm.bak"), "not the old page");
}

// An undo that left pages alone leaves the run undoable, whether it changed
// nothing or some pages: once a page is as the run left it again, a later
// undo of the run takes it back.
TEST_F(RunUndoTest, PagesAnUndoLeftAloneAreTakenBackByALaterUndo)
{
    for (const bool someUndone : {false, true}) {
        SCOPED_TRACE(someUndone ? "some pages undone" : "nothing changed");
        TempDir journals;
        for (const char* name : {"a.htm", "sub/b.htm", "ro.htm"}) {
            testfiles::SetReadOnly(site / name, false);
            WriteFile(site / name, Fixture(std::string(name) == "a.htm" ? "release5_menu.htm" : "release6_menu.htm"));
            platform::RemoveFile(site / (std::string(name) + ".bak"));
        }
        core::RunSettings settings;
        settings.options.backup = 1;
        settings.options.skipReadOnly = 0;
        settings.journalFolder = journals.path();
        core::RunObserver observer;
        const core::ConversionReport run = core::ConvertPages(pages, settings, observer);
        std::vector<std::string> edited{site / "a.htm"};
        if (!someUndone) edited = {site / "a.htm", site / "sub/b.htm", site / "ro.htm"};
        std::vector<std::string> converted;
        for (const std::string& page : edited) {
            testfiles::SetReadOnly(page, false);
            converted.push_back(ReadFile(page));
            WriteFile(page, converted.back() + "<!-- edited by hand -->");
        }
        const core::UndoReport first = core::UndoRun(run.runId, journals.path());
        EXPECT_EQ(first.status, Status::Done);
        EXPECT_EQ(first.left.size(), edited.size());
        ASSERT_EQ(core::ListRuns(journals.path()).size(), 1u);
        EXPECT_TRUE(core::ListRuns(journals.path())[0].CanUndo()) << "the run is still undoable";

        for (std::size_t i = 0; i < edited.size(); ++i) WriteFile(edited[i], converted[i]);
        const core::UndoReport second = core::UndoRun(run.runId, journals.path());
        EXPECT_EQ(second.status, Status::Done);
        EXPECT_TRUE(second.left.empty());
        EXPECT_EQ(second.undone.size(), edited.size());
        EXPECT_EQ(ReadFile(site / "a.htm"), Fixture("release5_menu.htm"));
        EXPECT_FALSE(core::ListRuns(journals.path())[0].CanUndo());
        EXPECT_EQ(core::UndoRun(run.runId, journals.path()).status, Status::AlreadyUndone);
    }
}

// A run asked to copy its runtime files is not over until the copy ends:
// it waits (and can still be undone), a recovery names its folders, or
// completes the copy when asked to; a copy the user declines ends it.
TEST_F(RunUndoTest, ARunWaitsForTheRuntimeCopyItWasAskedToMake)
{
    TempDir program;
    const std::vector<std::string> sources{program / "vqmenu.js", program / "vqdom.js"};
    for (const std::string& source : sources) WriteFile(source, "// release 7\n");
    for (const char* ending : {"completed by the recovery", "declined", "undone meanwhile"}) {
        SCOPED_TRACE(ending);
        TempDir journals;
        for (const char* name : {"a.htm", "sub/b.htm", "ro.htm"}) {
            testfiles::SetReadOnly(site / name, false);
            WriteFile(site / name, Fixture(std::string(name) == "a.htm" ? "release5_menu.htm" : "release6_menu.htm"));
            platform::RemoveFile(site / (std::string(name) + ".bak"));
        }
        for (const std::string& source : sources) platform::RemoveFile(site / ("menu/" + source.substr(source.find_last_of("/\\") + 1)));
        core::RunSettings settings;
        settings.options.backup = 1;
        settings.options.skipReadOnly = 0;
        settings.journalFolder = journals.path();
        settings.copySupport = true;
        core::RunObserver observer;
        const core::ConversionReport run = core::ConvertPages(pages, settings, observer);
        ASSERT_FALSE(run.supportFolders.empty());
        const std::string file = core::JournalFile(journals.path(), run.runId);
        EXPECT_TRUE(core::JournalNeedsRecovery(file)) << "the copy was asked for and not made";
        std::vector<core::RunSummary> runs = core::ListRuns(journals.path());
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_TRUE(runs[0].copyPending);
        EXPECT_TRUE(runs[0].CanUndo());

        // Without the copy: the run is named with its folders, and waits.
        core::RecoveryReport report = core::RecoverUnfinishedRuns(journals.path());
        ASSERT_EQ(report.stopped.size(), 1u);
        EXPECT_TRUE(report.stopped[0].copyPending);
        EXPECT_EQ(report.stopped[0].supportFolders, run.supportFolders);
        EXPECT_TRUE(core::JournalNeedsRecovery(file));

        if (std::string(ending) == "completed by the recovery") {
            core::RecoveryOptions options;
            options.completeCopy = true;
            options.sources = sources;
            report = core::RecoverUnfinishedRuns(journals.path(), core::SystemFileOps(), options);
            ASSERT_EQ(report.stopped.size(), 1u);
            EXPECT_TRUE(report.stopped[0].copyCompleted);
            EXPECT_EQ(report.stopped[0].copies.size(), run.supportFolders.size() * 2);
            EXPECT_EQ(ReadFile(site / "menu/vqdom.js"), "// release 7\n");
        } else if (std::string(ending) == "declined") {
            EXPECT_EQ(core::DeclineSupportCopy(run.runId, journals.path()), 0);
            EXPECT_FALSE(Exists(site / "menu/vqdom.js"));
        } else {
            const core::UndoReport undo = core::UndoRun({}, journals.path());
            EXPECT_EQ(undo.status, Status::Done);
            EXPECT_EQ(undo.undone.size(), 3u);
        }
        EXPECT_FALSE(core::JournalNeedsRecovery(file));
        runs = core::ListRuns(journals.path());
        EXPECT_FALSE(runs[0].copyPending);
        EXPECT_TRUE(core::RecoverUnfinishedRuns(journals.path()).stopped.empty());
    }
}

TEST_F(RunUndoTest, WhichRunsCanBeUndone)
{
    // Without a name, the last run that converted a page with a backup and
    // is not undone: not a later run without backups, nor one that changed nothing.
    const core::ConversionReport withBackups = Run(true);
    Page("d.htm", "release5_menu.htm");
    const core::ConversionReport withoutBackups = Run(false);
    ASSERT_NE(withBackups.runId, withoutBackups.runId);
    core::PageList plain;
    plain.Add(site / "c.htm");
    core::RunSettings settings;
    settings.journalFolder = state.path();
    core::RunObserver observer;
    const core::ConversionReport nothing = core::ConvertPages(plain, settings, observer);
    EXPECT_TRUE(nothing.runId.empty()) << "a run that changed nothing keeps no journal";
    EXPECT_EQ(core::ListJournals(state.path()).size(), 2u);

    EXPECT_EQ(core::UndoRun(withoutBackups.runId, state.path()).status, Status::NoBackups);
    EXPECT_EQ(core::UndoRun("no-such-run", state.path()).status, Status::NoRun);
    const core::UndoReport last = core::UndoRun({}, state.path());
    EXPECT_EQ(last.status, Status::Done);
    EXPECT_EQ(last.runId, withBackups.runId);
    EXPECT_EQ(last.undone.size(), 3u);
    // The later run's page stays converted: it was not that run's.
    EXPECT_EQ(ReadFile(site / "d.htm"), Fixture("release5_menu.converted.htm"));
    // Nothing is left to undo.
    EXPECT_EQ(core::UndoRun({}, state.path()).status, Status::NoRun);
}

// Runs that change nothing never push out the journal of one that did: its
// backups stay undoable however many such runs come after it.
TEST_F(RunUndoTest, RunsThatChangeNothingDoNotCountAmongTheKept)
{
    const core::ConversionReport withBackups = Run(true);
    core::PageList plain;
    plain.Add(site / "c.htm");
    core::RunSettings settings;
    settings.journalFolder = state.path();
    core::RunObserver observer;
    for (std::size_t i = 0; i < core::kJournalsKept + 2; ++i) core::ConvertPages(plain, settings, observer);
    const std::vector<core::RunSummary> runs = core::ListRuns(state.path());
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].id, withBackups.runId);
    EXPECT_EQ(core::UndoRun({}, state.path()).undone.size(), 3u);
}

TEST_F(RunUndoTest, OnlyTheNewestJournalsAreKept)
{
    // Each run converts a page again.
    for (std::size_t i = 0; i < core::kJournalsKept + 3; ++i) {
        WriteFile(site / "a.htm", Fixture("release5_menu.htm"));
        Run(false);
    }
    const std::vector<std::string> journals = core::ListJournals(state.path());
    EXPECT_EQ(journals.size(), core::kJournalsKept);
}

// The runtime copy is part of its run: an undo removes the files it added
// and gives back, byte for byte with its time, a file it replaced.
TEST_F(RunUndoTest, AnUndoTakesBackTheRuntimeCopyAndPutsBackAReplacedFile)
{
    TempDir program;
    std::vector<std::string> sources;
    for (const char* name : {"vqmenu.js", "vqdom.js"}) {
        WriteFile(program / name, std::string("// release 7 ") + name + "\n");
        sources.push_back(program / name);
    }
    // A customised file of the same name waits in the support folder.
    WriteFile(site / "menu/vqmenu.js", "// customised menu\n");
    testfiles::SetModificationTime(site / "menu/vqmenu.js", 1234567890, 0);
    const std::vector<testfiles::FileState> before = testfiles::Snapshot(site.path());
    const core::ConversionReport run = Run(true);
    ASSERT_FALSE(run.supportFolders.empty());
    const std::string folder = run.supportFolders.front();
    ASSERT_EQ(ReadFile(folder + "vqmenu.js"), "// customised menu\n");
    core::RunObserver observer;
    const core::CopyReport copy =
        core::CopySupportFiles(run.supportFolders, sources, false, observer, run.runId, state.path());
    for (const core::CopyOutcome& outcome : copy.copies) EXPECT_EQ(outcome.state, core::CopyState::Done);
    EXPECT_EQ(ReadFile(folder + "vqmenu.js"), "// release 7 vqmenu.js\n");
    EXPECT_EQ(ReadFile(folder + "vqmenu.js.bak"), "// customised menu\n");

    const std::vector<core::RunSummary> runs = core::ListRuns(state.path());
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].totals.filesAdded, run.supportFolders.size() * 2 - 1);
    EXPECT_EQ(runs[0].totals.filesReplaced, 1u);

    const core::UndoReport undo = core::UndoRun({}, state.path());
    EXPECT_EQ(undo.status, Status::Done);
    EXPECT_TRUE(undo.left.empty());
    EXPECT_EQ(undo.filesRestored, 1u);
    EXPECT_EQ(undo.filesRemoved, run.supportFolders.size() * 2 - 1);
    EXPECT_EQ(ReadFile(folder + "vqmenu.js"), "// customised menu\n");
    // Pages, the replaced file and its time, and nothing added left behind.
    EXPECT_EQ(testfiles::Snapshot(site.path()), before);
}

TEST(RunJournal, PathsAreKeptAsBytes)
{
    const std::string paths[] = {"/site/a.htm", "/s\xb5\xc4/\xd2\xb3.htm", "/100%/x\ny.htm", ""};
    for (const std::string& path : paths) {
        const std::string escaped = core::EscapePath(path);
        for (unsigned char c : escaped) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << escaped;
        EXPECT_EQ(core::UnescapePath(escaped), path);
    }
}

// The reader takes each record as the writer made it, whatever bytes its
// paths hold, and JSON as JSON (escapes, blanks, members in any order); a
// line that is no JSON object, a record of a kind it does not know, and the
// torn last line are passed over without costing the records around them.
TEST(RunJournal, TheReaderTakesEveryRecordWrittenAndPassesOverWhatIsNoRecord)
{
    TempDir state, site;
    // Path bytes that are no UTF-8, a quote, a backslash, a percent sign and a line break.
    const std::string odd = site / "\xb2\xe2\xca\xd4 \"q\" \\ 100% \n.htm";
    const std::string plain = site / "plain.htm";
    std::string file;
    {
        core::RunJournal journal;
        ASSERT_EQ(journal.Create(state.path(), true, false), 0);
        journal.AddCopy(odd, core::Summarize("old"), core::Summarize("new"), site / ".odd", 7, 3, -5, 999999999);
        journal.AddCopy(plain, core::Summarize("p old"), core::Summarize("p new"), site / ".plain", 0, 0, 1, 2);
        ASSERT_EQ(journal.Flush(), 0);
        file = journal.File();
    }
    // A journal path as a JSON string holds it (Windows paths hold backslashes).
    const auto json = [](const std::string& path) {
        std::string text;
        for (char c : core::EscapePath(path)) {
            if (c == '\\' || c == '"') text += '\\';
            text += c;
        }
        return text;
    };
    const std::string page = json(plain);
    std::string slashed;  // the same path with each "/" written "\/", as JSON allows
    for (char c : page) slashed += c == '/' ? std::string("\\/") : std::string(1, c);
    const std::string lines[] = {
        // Not a record: cut off, trailing bytes, a bare value, a stray control character, no UTF-8.
        R"({"type":"failed","page":")" + page + R"(")",
        R"({"type":"failed","page":")" + page + R"("} x)",
        R"("failed")",
        "{\"type\":\"failed\",\"page\":\"" + page + "\t\"}",
        "{\"type\":\"failed\",\"page\":\"" + page + "\",\"note\":\"\xff\"}",
        "",
        // Kinds this program does not know: passed over, even naming a page.
        R"({"type":"checked","page":"/elsewhere/new.htm"})",
        // A record with escapes, blanks and members it does not know.
        " { \"page\" : \"" + slashed + R"(", "extra": {"a": [1, -2.5e3, {"b": null}], "c": "\u00e9\ud83d\ude00"},)"
            R"( "bak" : "\u002fsite\/plain.htm.bak", "type" : "done" } )",
        // Numbers as JSON has them; one beyond its member's range counts as missing.
        R"({"type":"copy","page":")" + json(site / "third.htm") +
            R"(","at":-1,"from":1e3,"old":{"size":3,"xxh3":"00ff"},"new":{"size":-2},"time":[7,8]})",
        // The last record cut short by a stop: no line end.
        R"({"type":"failed","page":")" + page,
    };
    std::string bytes = ReadFile(file);
    for (std::size_t i = 0; i < std::size(lines); ++i) bytes += lines[i] + (i + 1 < std::size(lines) ? "\n" : "");
    WriteFile(file, bytes);

    core::JournalRun run;
    ASSERT_TRUE(core::ReadJournal(file, run));
    EXPECT_FALSE(run.keepTime);
    ASSERT_EQ(run.pages.size(), 3u);
    const core::JournalPage& first = run.pages[0];
    EXPECT_EQ(first.path, odd);
    EXPECT_EQ(first.copy, site / ".odd");
    EXPECT_EQ(first.oldBytes, core::Summarize("old"));
    EXPECT_EQ(first.newBytes, core::Summarize("new"));
    EXPECT_EQ(first.copyOffset, 7u);
    EXPECT_EQ(first.pageOffset, 3u);
    EXPECT_EQ(first.lastWriteSeconds, -5);
    EXPECT_EQ(first.lastWriteNanoseconds, 999999999);
    EXPECT_FALSE(first.done);
    const core::JournalPage& second = run.pages[1];
    EXPECT_EQ(second.path, plain);
    EXPECT_TRUE(second.done) << "the record with escapes counts";
    EXPECT_FALSE(second.failed) << "no line that is no record counts";
    EXPECT_EQ(second.backup, "/site/plain.htm.bak");
    const core::JournalPage& third = run.pages[2];
    EXPECT_EQ(third.copyOffset, 0u);
    EXPECT_EQ(third.pageOffset, 1000u);
    EXPECT_EQ(third.oldBytes, (core::ByteSummary{3, 0xff}));
    EXPECT_EQ(third.newBytes, (core::ByteSummary{0, 0}));
    EXPECT_EQ(third.lastWriteSeconds, 7);
    EXPECT_EQ(run.state, core::RunState::Running);
    EXPECT_TRUE(core::JournalNeedsRecovery(file));
    core::RunSummary summary;
    ASSERT_TRUE(core::ReadRunSummary(file, summary));
    EXPECT_EQ(summary.state, core::RunState::Running);
    EXPECT_EQ(summary.totals.pages, 3u);
    EXPECT_EQ(summary.totals.converted, 1u);

    // A journal that does not start with its run record is none.
    WriteFile(file, R"({"type":"copy","page":"/a.htm"})" "\n");
    EXPECT_FALSE(core::ReadJournal(file, run));
}

// A run stopped in its runtime copy is summed up from its end record on,
// which carries its pages' totals: the list costs the same for any number
// of pages (its pages' records are not read: here a journal whose start was
// damaged still has its summary), and says what the whole journal says.
TEST(RunJournal, ARunStoppedInItsCopyIsSummedUpFromItsEndOn)
{
    TempDir state, site;
    const std::vector<std::string> folders{site / "a/", site / "b/"};
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "a record of the copy cut in its middle" : "every record whole");
        std::string file;
        {
            core::RunJournal journal;
            ASSERT_EQ(journal.Create(state.path(), true), 0);
            for (int i = 0; i < 50; ++i) {
                const std::string page = site / ("p" + std::to_string(i) + ".htm");
                journal.AddCopy(page, core::Summarize("old"), core::Summarize("new"), page + ".x", 0, 0, 1, 2);
                journal.AddDone(page, page + ".bak");
            }
            journal.AddEnd(50, false, folders, true);
            journal.AddSupportBegin();
            // More than the first piece of the journal's end that is read.
            for (int i = 0; i < 400; ++i) {
                const std::string runtime = folders[i % 2] + "f" + std::to_string(i) + ".js";
                journal.AddSupport(runtime, i == 7, core::Summarize("was"), core::Summarize("js"),
                                   i == 7 ? runtime + ".c" : std::string(), runtime + ".n");
                if (i != 399) journal.AddSupportDone(runtime, i == 7 ? runtime + ".bak" : std::string(), i == 7);
            }
            ASSERT_EQ(journal.Flush(), 0);
            file = journal.File();
        }
        if (damaged) {
            std::string bytes = ReadFile(file);
            const std::size_t at = bytes.find("\"type\":\"support-done\"");
            bytes.insert(bytes.rfind('\n', at) + 1, "{\"type\":\"supp\n");
            WriteFile(file, bytes);
        }
        core::JournalRun whole;
        ASSERT_TRUE(core::ReadJournal(file, whole));
        core::RunSummary summary;
        ASSERT_TRUE(core::ReadRunSummary(file, summary));
        EXPECT_EQ(summary.state, core::RunState::Finished);
        EXPECT_TRUE(summary.copyPending);
        EXPECT_EQ(summary.copyFolders, folders);
        EXPECT_TRUE(summary.backup);
        EXPECT_EQ(summary.totals.pages, 50u);
        EXPECT_EQ(summary.totals.converted, 50u);
        EXPECT_EQ(summary.totals.backups, 50u);
        EXPECT_EQ(summary.totals.filesAdded, 398u);
        EXPECT_EQ(summary.totals.filesReplaced, 1u);
        EXPECT_EQ(summary.totals.filesAdded, whole.Totals().filesAdded);
        EXPECT_EQ(summary.totals.folder, whole.Totals().folder);
        EXPECT_TRUE(summary.CanUndo());
        EXPECT_TRUE(core::JournalNeedsRecovery(file));

        std::string bytes = ReadFile(file);
        WriteFile(file, "{\"type\":\"copy\"}\n" + bytes.substr(bytes.find('\n') + 1));
        ASSERT_FALSE(core::ReadJournal(file, whole));
        core::RunSummary fromEnd;
        ASSERT_TRUE(core::ReadRunSummary(file, fromEnd));
        EXPECT_EQ(fromEnd.totals.pages, 50u);
        EXPECT_EQ(fromEnd.totals.filesAdded, 398u);
        std::filesystem::remove(file);
    }
}

// Appends all but the last `dropped` bytes of each write and fails, as a
// full disk or a stop in the middle of a write does.
class CutAppends : public core::CommitFileOps {
public:
    explicit CutAppends(std::size_t dropped) : dropped_(dropped) {}
    int AppendAll(int fd, std::string_view bytes) override
    {
        core::CommitFileOps::AppendAll(fd, bytes.substr(0, bytes.size() - std::min(dropped_, bytes.size())));
        return kIoError;
    }

private:
    std::size_t dropped_;
};

// The one writer keeps what it could not write and the failure: the next
// write puts the records on lines of their own after the part written, and
// the reader has every record; the failure is still reported.
TEST(RunJournal, RecordsAFailedWriteKeptAreWrittenWholeByTheNext)
{
    TempDir state, site;
    core::RunJournal journal;
    ASSERT_EQ(journal.Create(state.path(), true), 0);
    journal.AddCopy(site / "a.htm", core::Summarize("old"), core::Summarize("new"), site / ".a", 0, 0, 5, 6);
    journal.AddDone(site / "a.htm", site / "a.htm.bak");
    CutAppends cut(30);
    EXPECT_NE(journal.Write(cut), 0);
    journal.AddCopy(site / "b.htm", core::Summarize("old b"), core::Summarize("new b"), site / ".b", 0, 0, 5, 6);
    ASSERT_EQ(journal.Flush(), 0);
    EXPECT_EQ(journal.Error(), kIoError) << "the failure reaches the run's report";
    core::JournalRun run;
    ASSERT_TRUE(core::ReadJournal(journal.File(), run));
    ASSERT_EQ(run.pages.size(), 2u);
    EXPECT_TRUE(run.pages[0].done);
    EXPECT_EQ(run.pages[0].backup, site / "a.htm.bak");
    EXPECT_EQ(run.pages[1].path, site / "b.htm");
}

// The helpers that name a journal and its run agree with the journal made.
TEST(RunJournal, AJournalsIdAndNameGoTogether)
{
    TempDir state;
    core::RunJournal journal;
    ASSERT_EQ(journal.Create(state.path(), true), 0);
    EXPECT_EQ(core::JournalId(journal.File()), journal.Id());
    EXPECT_EQ(core::JournalFile(state.path(), journal.Id()), journal.File());
    EXPECT_EQ(core::ListJournals(state.path()), std::vector<std::string>{journal.File()});
}

TEST(RunJournal, ALineCutShortByAStopIsLeftOutAndEndedByTheRecovery)
{
    TempDir state, site;
    WriteFile(site / "a.htm", "new");
    WriteFile(site / "a.htm.bak", "old");
    std::string file;
    {
        core::RunJournal journal;
        ASSERT_EQ(journal.Create(state.path(), true), 0);
        journal.AddCopy(site / "a.htm", core::Summarize("old"), core::Summarize("new"),
                        site / ".a.htm.x.hc-tmp", 0, 0, 5, 6);
        journal.AddDone(site / "a.htm", site / "a.htm.bak");
        journal.AddCopy(site / "b.htm", core::Summarize("old b"), core::Summarize("new b"), site / ".b", 0, 0,
                        5, 6);
        // The last record cut in its middle, as a stop in the append leaves it.
        CutAppends cut(10);
        EXPECT_EQ(journal.Write(cut), kIoError);
        EXPECT_EQ(journal.Error(), kIoError);
        EXPECT_TRUE(journal.HasPending());
        file = journal.File();
    }
    EXPECT_TRUE(core::JournalNeedsRecovery(file));
    core::JournalRun run;
    ASSERT_TRUE(core::ReadJournal(file, run));
    ASSERT_EQ(run.pages.size(), 1u);
    EXPECT_EQ(run.pages[0].path, site / "a.htm");
    EXPECT_EQ(run.pages[0].oldBytes, core::Summarize("old"));
    EXPECT_EQ(run.pages[0].backup, site / "a.htm.bak");
    EXPECT_TRUE(run.pages[0].done);
    EXPECT_EQ(run.state, core::RunState::Running);

    // The recovery ends the cut line before its own record: the run reads
    // as recovered, and needs nothing more.
    core::RecoverUnfinishedRuns(state.path());
    EXPECT_FALSE(core::JournalNeedsRecovery(file));
    ASSERT_TRUE(core::ReadJournal(file, run));
    EXPECT_EQ(run.state, core::RunState::Recovered);
    EXPECT_EQ(run.pages.size(), 1u);
}

// The journal of a run under way is its program's alone: another open of it
// is refused as locked (an undo then says the run is busy), and no pruning
// removes it.
TEST(RunJournal, AJournalInUseIsNeitherOpenedAgainNorPruned)
{
    TempDir state;
    core::RunJournal running;
    ASSERT_EQ(running.Create(state.path(), true), 0);
    core::RunJournal other;
    EXPECT_EQ(other.OpenExisting(running.File()), platform::kErrorLocked);
    core::PruneJournals(state.path(), 0);
    EXPECT_TRUE(Exists(running.File()));

    running.Close();
    EXPECT_EQ(other.OpenExisting(running.File()), 0);
}

}  // namespace
