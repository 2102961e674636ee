#include "core/recovery.h"

#include <algorithm>
#include <future>
#include <map>
#include <set>
#include <thread>

#include "core/backup_name.h"
#include "engine/page_file.h"
#include "engine/platform/dir_enum.h"
#include "engine/platform/durable_io.h"
#include "engine/platform/error_codes.h"
#include "engine/platform/file_attributes.h"
#include "engine/platform/page_io.h"
#include "engine/platform/path_text.h"
#include "engine/platform/process.h"

namespace core {
namespace {

using platform::FolderOfPath;

// A group of an undo: at most this many pages, or this many bytes of backups held.
constexpr std::size_t kUndoGroupPages = 512;
constexpr std::size_t kUndoGroupBytes = 16u << 20;

// What a file holds now: 0, or the error of reading it (kErrorNotFound when
// it is not there).
int SummaryOf(const std::string& path, ByteSummary& summary, std::string* bytes = nullptr,
              platform::FileTime* lastWrite = nullptr)
{
    if (path.empty()) return platform::kErrorNotFound;
    int fd = -1;
    if (int rc = platform::OpenForReading(path, fd)) return rc;
    std::uint64_t size = 0;
    std::string content;
    int rc = platform::PageSize(fd, size);
    if (rc == 0) rc = platform::ReadAll(fd, content, size);
    if (rc == 0 && lastWrite) rc = platform::ReadLastWriteTime(fd, *lastWrite);
    platform::ClosePage(fd);
    if (rc != 0) return rc;
    summary = Summarize(content);
    if (bytes) *bytes = std::move(content);
    return 0;
}

bool Holds(const std::string& path, const ByteSummary& expected, std::string* bytes = nullptr,
           platform::FileTime* lastWrite = nullptr)
{
    ByteSummary now;
    return SummaryOf(path, now, bytes, lastWrite) == 0 && now == expected;
}

// Opens a page for writing in place (same file, so its links, owner and
// attributes stay); a read-only page is made writable meanwhile (Reopen
// gives the mode back).
struct OpenedPage {
    std::string path;
    int fd = -1;
    platform::FileMode mode{};
    bool cleared = false;

    int Open(CommitFileOps& ops, const std::string& page)
    {
        path = page;
        mode = platform::ReadFileMode(path);
        cleared = platform::IsReadOnly(mode) && platform::ClearReadOnly(path, mode);
        const int rc = ops.OpenForWriting(path, fd);
        if (rc != 0) Close(ops);
        return rc;
    }
    void Close(CommitFileOps& ops)
    {
        ops.CloseFile(fd);
        if (cleared) platform::RestoreFileMode(path, mode);
        cleared = false;
    }
};

// Writes bytes over the page in place with the last-write time; flushed
// unless the caller flushes a group (then fd stays open in opened).
int WriteInPlace(CommitFileOps& ops, const std::string& path, std::string_view bytes,
                 const platform::FileTime& lastWrite, OpenedPage* keep = nullptr)
{
    OpenedPage page;
    int rc = page.Open(ops, path);
    if (rc != 0) return rc;
    rc = ops.WriteAll(page.fd, bytes);
    if (rc == 0) rc = ops.SetLastWriteTime(page.fd, lastWrite.seconds, lastWrite.nanoseconds);
    if (rc == 0 && (!keep || !ops.CanFlushFileSystem())) rc = ops.FlushFile(page.fd);
    if (rc == 0 && keep) {
        *keep = page;
        return 0;
    }
    page.Close(ops);
    return rc;
}

// Gives a page the last-write time the run was going to give it back.
void KeepTime(CommitFileOps& ops, const std::string& path, std::int64_t seconds, long nanoseconds)
{
    int fd = -1;
    if (platform::OpenForReading(path, fd) != 0) return;
    platform::FileTime time;
    const bool same = platform::ReadLastWriteTime(fd, time) == 0 && time.seconds == seconds &&
                      time.nanoseconds == nanoseconds;
    platform::ClosePage(fd);
    if (same) return;
    OpenedPage page;
    if (page.Open(ops, path) != 0) return;
    if (ops.SetLastWriteTime(page.fd, seconds, nanoseconds) == 0) ops.FlushFile(page.fd);
    page.Close(ops);
}

// Removes the copies of run runId in folder that nothing needs any more.
void RemoveStrayCopies(CommitFileOps& ops, const std::string& folder, const std::string& runId,
                       const std::set<std::string>& kept)
{
    platform::DirectoryListing listing;
    if (!listing.Read(folder)) return;
    const std::string mark = "." + runId + "-";
    // The journal may spell a copy's folder otherwise than folder does
    // ("/" or "\" on Windows, letters' case): compared as the system does.
    std::set<std::string> keptKeys;
    for (const std::string& copy : kept) keptKeys.insert(platform::PathKey(copy));
    for (std::size_t i = 0; i < listing.size(); ++i) {
        const platform::DirectoryEntry entry = listing[i];
        if (entry.kind != platform::EntryKind::RegularFile || !entry.name.starts_with(".") ||
            !entry.name.ends_with(engine::kTemporarySuffix) ||
            entry.name.find(mark) == std::string_view::npos)
            continue;
        const std::string path = platform::JoinPath(folder, entry.name);
        if (!keptKeys.count(platform::PathKey(path))) ops.RemoveFile(path);
    }
}

// The ".bak" files of a page that hold its old bytes, first the one named
// "<page>.bak".
std::string FindBackup(const std::string& page, const ByteSummary& oldBytes)
{
    if (Holds(BackupName(page, 0), oldBytes)) return BackupName(page, 0);
    for (unsigned long long n = 1; n < 1000; ++n) {
        const std::string name = BackupName(page, n);
        if (!platform::PathExists(name)) break;
        if (Holds(name, oldBytes)) return name;
    }
    return {};
}

// Flushes the folders (or their file systems) so that removals and renames are on disk.
void FlushFolders(CommitFileOps& ops, const std::set<std::string>& folders)
{
    for (const std::string& folder : folders) ops.FlushFolder(folder);
}

class RunRecovery {
public:
    RunRecovery(CommitFileOps& ops, RunJournal& journal, JournalRun& run, RecoveryReport& report)
        : ops_(ops), journal_(journal), run_(run), report_(report)
    {
    }

    // Returns whether every page was found: otherwise the run stays pending.
    bool Recover(StoppedRun& outcome)
    {
        const bool runStopped = run_.state == RunState::Running;
        const bool undoStopped = run_.undoStarted && !run_.undoFinished && !run_.undoStopped;
        for (JournalPage& page : run_.pages) {
            folders_.insert(FolderOfPath(page.path));
            if (!page.copy.empty()) folders_.insert(FolderOfPath(page.copy));
            if (runStopped)
                RecoverPage(page, outcome);
            else if (undoStopped && page.undoing && !page.undone)
                RecoverUndoingPage(page, outcome);
        }
        if (run_.supportStarted && !run_.supportFinished) {
            outcome.supportNotCopied = true;
            for (JournalSupportFile& file : run_.supportFiles) RecoverSupportFile(file);
        }
        if (runStopped) outcome.supportNotCopied = true;
        for (const std::string& copy : copies_)
            if (!kept_.count(copy)) ops_.RemoveFile(copy);
        // A copy whose record a power loss kept from the disk is still known
        // by its name, which carries the run's id.
        for (const std::string& folder : folders_) RemoveStrayCopies(ops_, folder, run_.id, kept_);
        FlushFolders(ops_, folders_);
        outcome.undo = undoStopped;
        outcome.converted = run_.DoneCount();
        outcome.canUndo = run_.backup && run_.Undoable() > 0;
        return missing_ == 0;
    }

    std::size_t restored = 0;
    std::size_t left = 0;

private:
    // The page as it is now; false when it is not there (it is listed).
    bool Look(const JournalPage& page, ByteSummary& now, int& error)
    {
        error = SummaryOf(page.path, now);
        if (error == platform::kErrorNotFound && !platform::PathExists(page.path)) {
            report_.missing.push_back(page.path);
            ++missing_;
            if (!page.copy.empty()) kept_.insert(page.copy);
            return false;
        }
        return true;
    }

    void Restored(const JournalPage& page)
    {
        report_.restored.push_back(page.path);
        ++restored;
    }

    void Failed(const JournalPage& page, const std::string& copy, int error)
    {
        if (!copy.empty()) kept_.insert(copy);
        report_.failed.push_back({page.path, copy, error});
        ++left;
    }

    void MarkDone(JournalPage& page, const std::string& backup)
    {
        if (page.done && page.backup == backup) return;
        page.done = true;
        page.failed = false;
        page.backup = backup;
        journal_.AddDone(page.path, backup);
    }

    void MarkNotConverted(JournalPage& page)
    {
        if (page.failed && !page.done) return;
        page.done = false;
        page.failed = true;
        page.backup.clear();
        journal_.AddFailed(page.path);
    }

    // The old bytes of a page from one of its copies (hash checked), in place
    // with its old time; the copy used, or empty.
    std::string PutBack(const JournalPage& page, const std::vector<std::pair<std::string, bool>>& candidates,
                        int& error)
    {
        error = 0;
        for (const auto& [name, wholeFile] : candidates) {
            if (name.empty() || !platform::PathExists(name)) continue;
            std::string bytes;
            ByteSummary ignored;
            if (SummaryOf(name, ignored, &bytes) != 0) continue;
            if (!wholeFile) {
                // A part of a group's copy file: the page's bytes from the
                // first one the run wrote; those before are the page's own.
                const std::uint64_t size = page.oldBytes.size - std::min(page.oldBytes.size, page.pageOffset);
                if (page.copyOffset > bytes.size() || bytes.size() - page.copyOffset < size) continue;
                bytes = bytes.substr(page.copyOffset, size);
                if (page.pageOffset > 0) {
                    std::string current;
                    if (SummaryOf(page.path, ignored, &current) != 0 || current.size() < page.pageOffset)
                        continue;
                    bytes.insert(0, current, 0, page.pageOffset);
                }
            }
            if (!(Summarize(bytes) == page.oldBytes)) continue;
            error = WriteInPlace(ops_, page.path, bytes, {page.lastWriteSeconds, page.lastWriteNanoseconds});
            return error == 0 ? name : std::string();
        }
        return {};
    }

    void RecoverPage(JournalPage& page, StoppedRun& outcome)
    {
        const bool copyThere = !page.copy.empty() && platform::PathExists(page.copy);
        if (copyThere) copies_.insert(page.copy);
        // A new file the rename did not take over the page goes with the copies.
        if (!page.fresh.empty() && platform::PathExists(page.fresh)) copies_.insert(page.fresh);
        ByteSummary now;
        int error = 0;
        if (!Look(page, now, error)) return;
        if (error != 0) {
            Failed(page, copyThere ? page.copy : std::string(), error);
            return;
        }
        const bool sameBytes = page.oldBytes == page.newBytes;
        if (now == page.newBytes) {
            bool converted = true;
            std::string backup;
            if (run_.backup) {
                // A copy becomes a ".bak" only once its bytes are known to be
                // the page's old ones: a copy a stop cut short is no backup.
                if (!page.backup.empty() && Holds(page.backup, page.oldBytes)) {
                    backup = page.backup;
                } else if (copyThere && Holds(page.copy, page.oldBytes)) {
                    // Its time may not have been given yet (a page whose bytes stay the same
                    // is written with nothing to wait for).
                    KeepTime(ops_, page.copy, page.lastWriteSeconds, page.lastWriteNanoseconds);
                    if (GiveBackupName(ops_, page.copy, page.path, backup) == 0) copies_.erase(page.copy);
                } else {
                    backup = FindBackup(page.path, page.oldBytes);
                }
                // Old and new bytes the same and no backup: the page is as
                // it was, not converted.
                if (backup.empty() && sameBytes) converted = false;
            }
            if (run_.keepTime) KeepTime(ops_, page.path, page.lastWriteSeconds, page.lastWriteNanoseconds);
            if (converted)
                MarkDone(page, backup);
            else
                MarkNotConverted(page);
            return;
        }
        if (now == page.oldBytes) {
            // Not written; but a write stopped before its first byte may
            // still have stamped the page with the time of the stop.
            if (run_.keepTime) KeepTime(ops_, page.path, page.lastWriteSeconds, page.lastWriteNanoseconds);
            MarkNotConverted(page);
            return;
        }
        // Neither: a write cut short, or new bytes a power loss kept only in
        // part. The old bytes come back from the copy or the backup.
        std::vector<std::pair<std::string, bool>> candidates{{page.copy, !page.copy.empty() && run_.backup}};
        if (!run_.backup) candidates.front().second = false;
        if (!page.backup.empty()) candidates.push_back({page.backup, true});
        if (run_.backup)
            if (std::string found = FindBackup(page.path, page.oldBytes); !found.empty())
                candidates.push_back({found, true});
        const std::string used = PutBack(page, candidates, error);
        if (used.empty()) {
            std::string copy;
            for (const auto& candidate : candidates)
                if (!candidate.first.empty() && platform::PathExists(candidate.first)) {
                    copy = candidate.first;
                    break;
                }
            Failed(page, copy, error);
            return;
        }
        Restored(page);
        if (used == page.backup && used != page.copy) ops_.RemoveFile(used);
        MarkNotConverted(page);
        (void)outcome;
    }

    // An undo stopped while taking this page back: finished, or left as the
    // run left it, never in between.
    void RecoverUndoingPage(JournalPage& page, StoppedRun& outcome)
    {
        (void)outcome;
        ByteSummary now;
        int error = 0;
        if (!Look(page, now, error)) return;
        std::string bytes;
        platform::FileTime backupTime;
        const bool backupHolds = Holds(page.backup, page.oldBytes, &bytes, &backupTime);
        if (error == 0 && now == page.oldBytes) {
            // Written: its time, then the backup goes.
            if (backupHolds) {
                KeepTime(ops_, page.path, backupTime.seconds, backupTime.nanoseconds);
                ops_.RemoveFile(page.backup);
            }
            page.undone = true;
            journal_.AddUndone(page.path);
            return;
        }
        if (error == 0 && now == page.newBytes) {
            // Not written, still converted with its backup; but a write
            // stopped before its first byte may have stamped it.
            if (run_.keepTime) KeepTime(ops_, page.path, page.lastWriteSeconds, page.lastWriteNanoseconds);
            return;
        }
        if (!backupHolds || WriteInPlace(ops_, page.path, bytes, backupTime) != 0) {
            Failed(page, platform::PathExists(page.backup) ? page.backup : std::string(), error);
            return;
        }
        Restored(page);
        ops_.RemoveFile(page.backup);
        page.undone = true;
        journal_.AddUndone(page.path);
    }

    // A runtime file the copy was writing: the new one (its replaced bytes
    // kept as its ".bak"), or the one before, never a torn one.
    void RecoverSupportFile(JournalSupportFile& file)
    {
        if (file.done) return;
        folders_.insert(FolderOfPath(file.path));
        // The new bytes not yet under their name: the file holds its old ones.
        if (!file.fresh.empty() && platform::PathExists(file.fresh)) copies_.insert(file.fresh);
        const bool copyThere = !file.copy.empty() && platform::PathExists(file.copy);
        if (copyThere) copies_.insert(file.copy);
        ByteSummary now;
        const int error = SummaryOf(file.path, now);
        if (error == 0 && now == file.newBytes) {
            std::string backup;
            if (file.replaced && copyThere && Holds(file.copy, file.oldBytes) &&
                GiveBackupName(ops_, file.copy, file.path, backup) == 0)
                copies_.erase(file.copy);
            // Named ".bak" already, before its record was made.
            else if (file.replaced && !copyThere && run_.backup)
                backup = FindBackup(file.path, file.oldBytes);
            if (!file.replaced || !backup.empty()) {
                file.done = true;
                journal_.AddSupportDone(file.path, backup, file.replaced);
            }
            return;
        }
        if (!file.replaced) {
            // A file the copy added, cut short: it goes.
            if (error == 0) ops_.RemoveFile(file.path);
            return;
        }
        if (error == 0 && now == file.oldBytes) return;
        std::string bytes;
        platform::FileTime time;
        if (copyThere && Holds(file.copy, file.oldBytes, &bytes, &time) &&
            WriteInPlace(ops_, file.path, bytes, time) == 0)
            return;
        kept_.insert(file.copy);
    }

    CommitFileOps& ops_;
    RunJournal& journal_;
    JournalRun& run_;
    RecoveryReport& report_;
    std::set<std::string> folders_;
    std::set<std::string> copies_;  // the run's temporary copies still there
    std::set<std::string> kept_;    // those a page not put back still needs
    std::size_t missing_ = 0;
};

// Puts right one stopped run; false when a running program holds its journal.
// Whether a running program holds the journal (its run or undo is under
// way); found by asking for a shared lock, which writes nothing.
bool HeldByARunningProgram(const std::string& file)
{
    int fd = -1;
    const int rc = platform::OpenPageLocked(file, false, fd);
    if (rc == 0) platform::CloseFile(fd);
    return rc == platform::kErrorLocked || rc == platform::kErrorInUse;
}

bool RecoverRun(const std::string& file, RecoveryReport& report, CommitFileOps& ops)
{
    if (!JournalNeedsRecovery(file)) return true;
    RunJournal journal;
    if (journal.OpenExisting(file) != 0) return false;
    JournalRun run;
    if (!ReadJournal(file, run)) return true;
    if (run.pages.empty() && run.supportFiles.empty() && !run.undoStarted) {
        // Stopped before it wrote anything: nothing to keep.
        journal.Discard();
        return true;
    }
    ++report.runs;
    journal.SetRun(run.startTime, run.backup, run.keepTime);
    StoppedRun outcome;
    outcome.id = run.id;
    RunRecovery recovery(ops, journal, run, report);
    const bool complete = recovery.Recover(outcome);
    outcome.restored = recovery.restored;
    journal.SetTotals(run.Totals());
    const bool runStopped = run.state == RunState::Running;
    journal.SetStates(runStopped || run.state == RunState::Recovered, run.undoStopped, run.undoFinished);
    if (complete && runStopped && run.DoneCount() == 0 && recovery.left == 0 && run.supportFiles.empty()) {
        // Every page as it was: the run changed nothing, its journal goes.
        journal.Discard();
        report.stopped.push_back(outcome);
        return true;
    }
    if (complete) {
        // What the run did, and that nothing of it is under way any more.
        if (runStopped) {
            // The pages that kept their conversion need the runtime files the
            // run was to copy: the copy waits, as after a run's end.
            const bool owed = run.copyAsked && !run.supportFolders.empty() && run.DoneCount() > 0;
            journal.AddRecovered(recovery.restored, recovery.left, owed ? run.supportFolders : std::vector<std::string>{},
                                 owed);
            if (owed) {
                outcome.supportNotCopied = true;
                outcome.copyPending = true;
                outcome.supportFolders = run.supportFolders;
            }
        } else if (outcome.undo) {
            journal.AddUndoStopped();
        } else if (run.CopyPending()) {
            // Its pages are right; the runtime copy it was asked to make
            // is completed by the caller, or waits for the face.
            outcome.supportNotCopied = true;
            outcome.copyPending = true;
            outcome.supportFolders = run.supportFolders;
        } else {
            journal.AddRecovered(recovery.restored, recovery.left);
        }
    }
    journal.Flush(ops);
    // A run that waits for its pages is no run put right yet.
    if (complete) report.stopped.push_back(outcome);
    return true;
}

}  // namespace

RecoveryReport RecoverUnfinishedRuns(const std::string& journalFolder, CommitFileOps& ops,
                                     const RecoveryOptions& options)
{
    RecoveryReport report;
    const std::string folder = JournalFolder(journalFolder);
    if (folder.empty()) return report;
    for (const std::string& file : ListJournals(folder)) {
        const std::size_t before = report.stopped.size();
        RecoverRun(file, report, ops);
        if (report.stopped.size() == before || !report.stopped.back().copyPending || !options.completeCopy)
            continue;
        // The run's journal is free again: the copy it was asked to make.
        StoppedRun& run = report.stopped.back();
        RunObserver observer;
        CopyReport copy = CopySupportFiles(run.supportFolders, options.sources, false, observer, run.id, folder, ops);
        if (copy.runId.empty() || copy.stopped) continue;
        run.copyPending = run.supportNotCopied = false;
        run.copyCompleted = true;
        run.copies = std::move(copy.copies);
    }
    return report;
}

CopyReport CopyRunSupportFiles(const std::string& runId, const std::vector<std::string>& sources,
                               RunObserver& observer, const std::string& journalFolder, CommitFileOps& ops)
{
    CopyReport report;
    const std::string folder = JournalFolder(journalFolder);
    if (folder.empty()) return report;
    const std::vector<std::string> files = ListJournals(folder);
    JournalRun run;
    bool found = false;
    if (!runId.empty()) {
        found = ReadJournal(JournalFile(folder, runId), run);
    } else {
        // The newest run whose copy waits, else the newest with folders.
        for (const bool pendingOnly : {true, false})
            for (auto it = files.rbegin(); it != files.rend() && !found; ++it)
                found = ReadJournal(*it, run) && run.state != RunState::Running && !run.supportFolders.empty() &&
                        (!pendingOnly || run.CopyPending());
    }
    if (!found || run.state == RunState::Running || run.supportFolders.empty()) return report;
    // A run stopped in its pages, or in a copy, is put right first.
    if (JournalNeedsRecovery(run.file) && !run.CopyPending()) return report;
    return CopySupportFiles(run.supportFolders, sources, false, observer, run.id, folder, ops);
}

int DeclineSupportCopy(const std::string& runId, const std::string& journalFolder)
{
    const std::string folder = JournalFolder(journalFolder);
    if (folder.empty()) return platform::kErrorNotFound;
    const std::string file = JournalFile(folder, runId);
    JournalRun run;
    if (!ReadJournal(file, run)) return platform::kErrorNotFound;
    if (!run.CopyPending()) return 0;
    RunJournal journal;
    if (int rc = journal.OpenExisting(file)) return rc;
    journal.SetRun(run.startTime, run.backup, run.keepTime);
    journal.SetTotals(run.Totals());
    journal.SetStates(run.state == RunState::Recovered, run.undoStopped, run.undoFinished);
    journal.AddSupportEnd(true);
    return journal.Flush();
}

namespace {

// A run that waits for its recovery may have converted pages whose records
// never reached its journal (its disk filled, a kill between a page's write
// and its record): a page holding the run's new bytes is converted, as the
// recovery will find it. Only pages not recorded either way are read.
void CountConvertedOnDisk(const std::string& file, RunTotals& totals)
{
    JournalRun run;
    if (!ReadJournal(file, run) || run.undoStarted) return;
    for (const JournalPage& page : run.pages) {
        if (page.done || page.failed || !Holds(page.path, page.newBytes)) continue;
        ++totals.converted;
        if (run.backup) ++totals.backups;
    }
}

}  // namespace

std::vector<RunSummary> ListRuns(const std::string& journalFolder)
{
    std::vector<RunSummary> runs;
    const std::string folder = JournalFolder(journalFolder);
    if (folder.empty()) return runs;
    for (const std::string& file : ListJournals(folder)) {
        RunSummary summary;
        if (!ReadRunSummary(file, summary)) continue;
        if (summary.state == RunState::Running) summary.busy = HeldByARunningProgram(file);
        if (summary.state == RunState::Running && !summary.busy) CountConvertedOnDisk(file, summary.totals);
        runs.push_back(std::move(summary));
    }
    return runs;
}

std::string PageBackup(const std::string& page, const std::string& journalFolder)
{
    const std::string folder = JournalFolder(journalFolder);
    if (folder.empty() || page.empty()) return {};
    // The journals name pages by their absolute paths.
    const std::string key = platform::PathKey(platform::AbsolutePath(page));
    const std::vector<std::string> journals = ListJournals(folder);
    for (auto file = journals.rbegin(); file != journals.rend(); ++file) {
        // A run whose pages are all in another folder is passed over from
        // the end of its journal alone.
        RunSummary summary;
        if (!ReadRunSummary(*file, summary)) continue;
        if (!summary.totals.folder.empty() && !key.starts_with(platform::PathKey(summary.totals.folder)))
            continue;
        JournalRun run;
        if (!ReadJournal(*file, run)) continue;
        for (const JournalPage& record : run.pages) {
            if (platform::PathKey(record.path) != key) continue;
            // A run that left the page as it was, or whose change an undo
            // took back, has no say: the newest one whose change stands decides.
            if (!record.done || record.undone) break;
            return !record.backup.empty() && platform::PathExists(record.backup) ? record.backup
                                                                                 : std::string();
        }
    }
    return {};
}

namespace {

// Whether an undo can take page back: it still holds the run's new bytes
// and its backup the old ones (read into bytes, with its time); otherwise
// it goes to report's left pages.
bool CheckUndoPage(const JournalPage& page, UndoReport& report, std::string& bytes, platform::FileTime& time)
{
    if (!Holds(page.path, page.newBytes)) {
        report.left.push_back({page.path, page.backup, UndoReport::Reason::PageChanged, 0});
        return false;
    }
    ByteSummary backup;
    if (SummaryOf(page.backup, backup, &bytes, &time) != 0) {
        report.left.push_back({page.path, page.backup, UndoReport::Reason::BackupMissing, 0});
        return false;
    }
    if (!(backup == page.oldBytes)) {
        report.left.push_back({page.path, page.backup, UndoReport::Reason::BackupChanged, 0});
        return false;
    }
    return true;
}

// The run an undo of runId takes back, read into run, when it can be taken
// back; otherwise false with the report's status saying why.
bool FindRunToUndo(const std::string& runId, const std::string& journalFolder, UndoReport& report, JournalRun& run)
{
    const std::string folder = JournalFolder(journalFolder);
    if (folder.empty()) return false;

    // The run: the one named, or the newest that can be undone, known by
    // the end of its journal.
    std::string file;
    const std::vector<std::string> files = ListJournals(folder);
    for (auto it = files.rbegin(); it != files.rend() && file.empty(); ++it) {
        RunSummary summary;
        if (!ReadRunSummary(*it, summary)) continue;
        if (runId.empty() ? summary.CanUndo() : summary.id == runId) file = *it;
    }
    if (file.empty()) return false;
    if (!ReadJournal(file, run)) return false;
    report.runId = run.id;
    if (JournalNeedsRecovery(file) && !run.OnlyCopyPending()) {
        report.status = UndoReport::Status::NotFinished;
        return false;
    }
    if (!run.backup) {
        report.status = UndoReport::Status::NoBackups;
        return false;
    }
    if (run.undoFinished || (run.Undoable() == 0 && run.UndoneCount() > 0)) {
        report.status = UndoReport::Status::AlreadyUndone;
        return false;
    }
    return run.Undoable() != 0;
}

// One page of an undo's group, checked and with its backup's bytes.
struct UndoPage {
    JournalPage* page = nullptr;
    std::string bytes;
    platform::FileTime time;
    OpenedPage opened;
};

class Undo {
public:
    Undo(CommitFileOps& ops, RunJournal& journal, JournalRun& run, UndoReport& report,
         const UndoProgress& progress, const std::function<bool()>& stopRequested)
        : ops_(ops),
          journal_(journal),
          run_(run),
          report_(report),
          progress_(progress),
          stopRequested_(stopRequested)
    {
    }

    int Run()
    {
        const std::size_t total = run_.Undoable();
        report_.toUndo = total;
        journal_.AddUndoBegin();
        if (int rc = journal_.Flush(ops_)) return rc;
        std::vector<UndoPage> group;
        std::size_t held = 0;
        std::size_t done = 0;
        if (progress_) progress_(0, total);
        for (JournalPage& page : run_.pages) {
            if (!page.done || page.backup.empty() || page.undone) continue;
            if (stopRequested_ && stopRequested_()) {
                report_.stopped = true;
                break;
            }
            ++done;
            UndoPage candidate;
            candidate.page = &page;
            if (!Check(candidate)) {
                if (progress_) progress_(done, total);
                continue;
            }
            held += candidate.bytes.size();
            group.push_back(std::move(candidate));
            if (group.size() >= kUndoGroupPages || held >= kUndoGroupBytes) {
                if (int rc = Write(group)) return rc;
                if (progress_) progress_(done, total);
                group.clear();
                held = 0;
            }
        }
        if (int rc = Write(group)) return rc;
        FinishRemovals();
        if (report_.stopped) {
            // What was taken back is recorded; the rest of the run stands,
            // undoable, and the runtime files wait for the undo that completes it.
            FlushFolders(ops_, folders_);
            journal_.SetTotals(run_.Totals());
            journal_.AddUndoStopped();
            return journal_.Flush(ops_);
        }
        if (progress_) progress_(total, total);
        UndoSupportFiles();
        FlushFolders(ops_, folders_);
        journal_.SetTotals(run_.Totals());
        journal_.AddUndoEnd(report_.undone.size(), report_.left.size());
        return journal_.Flush(ops_);
    }

private:
    bool Check(UndoPage& candidate)
    {
        return CheckUndoPage(*candidate.page, report_, candidate.bytes, candidate.time);
    }

    // The journal names the group's pages, then they are written, flushed
    // together, and only then do their backups go.
    int Write(std::vector<UndoPage>& group)
    {
        FinishRemovals();
        if (group.empty()) return 0;
        for (const UndoPage& candidate : group) journal_.AddUndoing(candidate.page->path);
        if (int rc = journal_.Flush(ops_)) return rc;
        std::vector<bool> written(group.size(), false);
        for (std::size_t k = 0; k < group.size(); ++k) {
            UndoPage& candidate = group[k];
            const JournalPage& page = *candidate.page;
            if (int rc = WriteInPlace(ops_, page.path, candidate.bytes, candidate.time, &candidate.opened)) {
                report_.left.push_back({page.path, page.backup, UndoReport::Reason::WriteFailed, rc});
                continue;
            }
            written[k] = true;
            std::string().swap(candidate.bytes);
        }
        int flushError = 0;
        if (ops_.CanFlushFileSystem()) {
            std::vector<std::uint64_t> flushed;
            for (UndoPage& candidate : group) {
                std::uint64_t fileSystem = 0;
                if (candidate.opened.fd < 0) continue;
                int rc = ops_.FileSystemOf(candidate.opened.fd, fileSystem);
                if (rc == 0 && std::find(flushed.begin(), flushed.end(), fileSystem) != flushed.end())
                    continue;
                if (rc == 0) rc = ops_.FlushFileSystem(candidate.opened.fd);
                if (rc == 0) flushed.push_back(fileSystem);
                if (rc != 0 && flushError == 0) flushError = rc;
            }
        }
        for (UndoPage& candidate : group) candidate.opened.Close(ops_);
        std::vector<std::string> backups;
        for (std::size_t k = 0; k < group.size(); ++k) {
            JournalPage& page = *group[k].page;
            if (!written[k]) continue;
            if (flushError != 0) {
                // Old bytes that may not be on disk: the backup stays, the
                // page counts as left (a recovery or another undo finishes it).
                report_.left.push_back({page.path, page.backup, UndoReport::Reason::WriteFailed, flushError});
                written[k] = false;
                continue;
            }
            backups.push_back(page.backup);
        }
        for (std::size_t k = 0; k < group.size(); ++k)
            if (written[k]) removing_.push_back(group[k].page);
        // The backups go while the next group is read (on a thread of their
        // own when the operations allow it); their pages are recorded undone
        // once they are gone.
        if (ops_.InParallel())
            removal_ =
                std::async(std::launch::async, [this, files = std::move(backups)] { RemoveAll(files); });
        else
            RemoveAll(backups);
        return 0;
    }

    // Waits for the backups under removal and records their pages undone.
    void FinishRemovals()
    {
        if (removal_.valid()) removal_.get();
        for (JournalPage* page : removing_) {
            folders_.insert(FolderOfPath(page->backup));
            page->undone = true;
            journal_.AddUndone(page->path);
            report_.undone.push_back(page->path);
        }
        removing_.clear();
        journal_.Write(ops_);
    }

    // Removes files, on several threads when the operations allow it: where
    // a file system discards each freed block as it goes, one removal after
    // the other waits for each discard, while removals side by side share them.
    void RemoveAll(const std::vector<std::string>& files)
    {
        constexpr std::size_t kThreads = 16;
        if (!ops_.InParallel() || files.size() < 8) {
            for (const std::string& file : files) ops_.RemoveFile(file);
            return;
        }
        std::vector<std::thread> threads;
        for (std::size_t t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                for (std::size_t k = t; k < files.size(); k += kThreads) ops_.RemoveFile(files[k]);
            });
        for (std::thread& thread : threads) thread.join();
    }

    // Runtime files the run added go; those it replaced come back from
    // their ".bak", each only while it holds what the run wrote.
    void UndoSupportFiles()
    {
        for (JournalSupportFile& file : run_.supportFiles) {
            if (!file.done || file.undone) continue;
            if (!Holds(file.path, file.newBytes)) {
                report_.left.push_back({file.path, file.backup, UndoReport::Reason::PageChanged, 0});
                continue;
            }
            if (file.replaced) {
                std::string bytes;
                platform::FileTime time;
                if (!Holds(file.backup, file.oldBytes, &bytes, &time)) {
                    report_.left.push_back({file.path, file.backup,
                                            platform::PathExists(file.backup)
                                                ? UndoReport::Reason::BackupChanged
                                                : UndoReport::Reason::BackupMissing,
                                            0});
                    continue;
                }
                if (int rc = WriteInPlace(ops_, file.path, bytes, time)) {
                    report_.left.push_back({file.path, file.backup, UndoReport::Reason::WriteFailed, rc});
                    continue;
                }
                ops_.RemoveFile(file.backup);
                ++report_.filesRestored;
            } else {
                if (int rc = ops_.RemoveFile(file.path)) {
                    report_.left.push_back({file.path, {}, UndoReport::Reason::WriteFailed, rc});
                    continue;
                }
                ++report_.filesRemoved;
            }
            folders_.insert(FolderOfPath(file.path));
            file.undone = true;
            journal_.AddSupportUndone(file.path);
        }
    }

    CommitFileOps& ops_;
    RunJournal& journal_;
    JournalRun& run_;
    UndoReport& report_;
    const UndoProgress& progress_;
    const std::function<bool()>& stopRequested_;
    std::set<std::string> folders_;
    std::vector<JournalPage*> removing_;  // pages whose backups are being removed
    std::future<void> removal_;
};

}  // namespace

UndoReport UndoRun(const std::string& runId, const std::string& journalFolder, const UndoProgress& progress,
                   CommitFileOps& ops, const std::function<bool()>& stopRequested)
{
    UndoReport report;
    JournalRun run;
    if (!FindRunToUndo(runId, journalFolder, report, run)) return report;
    RunJournal journal;
    if (int rc = journal.OpenExisting(run.file)) {
        report.status =
            rc == platform::kErrorLocked ? UndoReport::Status::Busy : UndoReport::Status::JournalError;
        report.error = rc;
        return report;
    }
    journal.SetRun(run.startTime, run.backup, run.keepTime);
    journal.SetStates(run.state == RunState::Recovered, run.undoStopped, false);
    Undo undo(ops, journal, run, report, progress, stopRequested);
    if (int rc = undo.Run()) {
        report.status = UndoReport::Status::JournalError;
        report.error = rc;
        return report;
    }
    report.status = UndoReport::Status::Done;
    return report;
}

UndoReport PlanUndo(const std::string& runId, const std::string& journalFolder, std::vector<PlannedUndo>* pages)
{
    UndoReport report;
    JournalRun run;
    if (!FindRunToUndo(runId, journalFolder, report, run)) return report;
    for (const JournalPage& page : run.pages) {
        if (!page.done || page.backup.empty() || page.undone) continue;
        std::string bytes;
        platform::FileTime time;
        if (!CheckUndoPage(page, report, bytes, time)) continue;
        report.undone.push_back(page.path);
        if (pages) pages->push_back({page.path, page.backup});
    }
    for (const JournalSupportFile& file : run.supportFiles) {
        if (!file.done || file.undone) continue;
        if (!Holds(file.path, file.newBytes)) {
            report.left.push_back({file.path, file.backup, UndoReport::Reason::PageChanged, 0});
        } else if (!file.replaced) {
            ++report.filesRemoved;
        } else if (Holds(file.backup, file.oldBytes)) {
            ++report.filesRestored;
        } else {
            report.left.push_back({file.path, file.backup,
                                   platform::PathExists(file.backup) ? UndoReport::Reason::BackupChanged
                                                                     : UndoReport::Reason::BackupMissing,
                                   0});
        }
    }
    report.status = UndoReport::Status::Done;
    return report;
}

std::vector<RunSummary> RunsToRecover(const std::string& journalFolder)
{
    std::vector<RunSummary> runs;
    const std::string folder = JournalFolder(journalFolder);
    if (folder.empty()) return runs;
    for (const std::string& file : ListJournals(folder)) {
        // A journal a running program holds is a run under way, not one to recover.
        if (!JournalNeedsRecovery(file) || HeldByARunningProgram(file)) continue;
        RunSummary summary;
        if (!ReadRunSummary(file, summary)) continue;
        CountConvertedOnDisk(file, summary.totals);
        // Killed in its pages: the pages that keep their conversion get the
        // runtime copy the run was asked for, into the folders it named.
        if (summary.state == RunState::Running && !summary.copyPending && summary.totals.converted > 0) {
            JournalRun run;
            if (ReadJournal(file, run) && run.copyAsked && !run.supportFolders.empty()) {
                summary.copyPending = true;
                summary.copyFolders = run.supportFolders;
            }
        }
        runs.push_back(std::move(summary));
    }
    return runs;
}

}  // namespace core
