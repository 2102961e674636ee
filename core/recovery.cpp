#include "core/recovery.h"

#include <algorithm>
#include <set>

#include "engine/page_file.h"
#include "engine/platform/dir_enum.h"
#include "engine/platform/durable_io.h"
#include "engine/platform/error_codes.h"
#include "engine/platform/file_attributes.h"
#include "engine/platform/page_io.h"
#include "engine/platform/path_text.h"

namespace core {
namespace {

using platform::FolderOfPath;

// What a file holds now; false when it cannot be read (missing, say).
bool SummaryOf(const std::string& path, ByteSummary& summary, std::string* bytes = nullptr,
               platform::FileTime* lastWrite = nullptr)
{
    int fd = -1;
    if (platform::OpenForReading(path, fd) != 0) return false;
    std::uint64_t size = 0;
    std::string content;
    bool ok = platform::PageSize(fd, size) == 0 && platform::ReadAll(fd, content, size) == 0;
    if (ok && lastWrite) ok = platform::ReadLastWriteTime(fd, *lastWrite) == 0;
    platform::ClosePage(fd);
    if (!ok) return false;
    summary = Summarize(content);
    if (bytes) *bytes = std::move(content);
    return true;
}

// Writes bytes over the page in place (same file, so its links, owner and
// attributes stay), gives it the last-write time and flushes it. A
// read-only page is made writable for the write and read-only again.
int WriteInPlace(const std::string& path, std::string_view bytes, const platform::FileTime& lastWrite)
{
    const platform::FileMode mode = platform::ReadFileMode(path);
    const bool cleared = platform::IsReadOnly(mode) && platform::ClearReadOnly(path, mode);
    int fd = -1;
    int rc = platform::OpenPageLocked(path, true, fd);
    if (rc == 0) {
        bool touched = false;
        rc = platform::RewriteAll(fd, bytes, {}, touched);
        if (rc == 0) rc = platform::SetLastWriteTime(fd, lastWrite);
        if (rc == 0) rc = platform::FlushFile(fd);
        platform::ClosePage(fd);
    }
    if (cleared) platform::RestoreFileMode(path, mode);
    return rc;
}

bool Exists(const std::string& path)
{
    return platform::PathExists(path);
}

// Gives a page written by a stopped run the last-write time the run was
// going to give it back.
void KeepTime(const JournalPage& page)
{
    int fd = -1;
    if (platform::OpenPageLocked(page.path, true, fd) != 0) return;
    platform::FileTime time;
    if (platform::ReadLastWriteTime(fd, time) == 0 &&
        (time.seconds != page.lastWriteSeconds || time.nanoseconds != page.lastWriteNanoseconds))
        platform::SetLastWriteTime(fd, {page.lastWriteSeconds, page.lastWriteNanoseconds});
    platform::ClosePage(fd);
}

// Removes the copies of run runId in folder that nothing needs any more.
void RemoveStrayCopies(const std::string& folder, const std::string& runId, const std::set<std::string>& kept)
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
        if (!keptKeys.count(platform::PathKey(path))) platform::RemoveFile(path);
    }
}

// Renames a copy to the page's first free ".bak" name.
int GiveBackupName(const std::string& copy, const std::string& page)
{
    int rc = platform::kErrorExists;
    for (int attempt = 0; attempt < 100 && rc == platform::kErrorExists; ++attempt)
        rc = platform::RenameNoReplace(copy, engine::MakeUniquePath(page + ".bak"));
    return rc;
}

// Puts right the pages of one stopped run; returns false when its journal
// is held by a running program.
bool RecoverRun(const std::string& file, RecoveryReport& report)
{
    if (!JournalNeedsRecovery(file)) return true;
    RunJournal journal;
    if (journal.OpenExisting(file) != 0) return false;
    JournalRun run;
    if (!ReadJournal(file, run)) return true;
    const bool undoStopped = run.undoStarted && !run.undoFinished;
    if (run.state != RunState::Running && !undoStopped) return true;
    ++report.runs;

    std::set<std::string> folders;
    std::set<std::string> copies;      // the run's temporary copies still there
    std::set<std::string> keptCopies;  // those a page that could not be put back still needs
    std::size_t restored = 0;
    std::size_t left = 0;
    // A group's copies share one file: it is read once for all of them.
    std::string cachedName;
    std::string cachedBytes;
    platform::FileTime cachedTime;
    auto readCopy = [&](const std::string& name, std::uint64_t offset, std::uint64_t size, std::string& bytes,
                        platform::FileTime& time) -> bool {
        if (name != cachedName) {
            ByteSummary ignored;
            cachedName.clear();
            if (!SummaryOf(name, ignored, &cachedBytes, &cachedTime)) return false;
            cachedName = name;
        }
        if (offset > cachedBytes.size() || cachedBytes.size() - offset < size) return false;
        bytes = cachedBytes.substr(offset, size);
        time = cachedTime;
        return true;
    };
    struct Candidate {
        std::string name;
        std::uint64_t offset;
        bool wholeFile;  // a backup: the file is the copy
    };
    // The first candidate that holds the page's old bytes gives them back
    // to the page; the one used is returned (empty when none could).
    auto restoreFrom = [&](const JournalPage& page, const std::vector<Candidate>& candidates,
                           bool backupTime) -> std::string {
        UnrecoveredPage failure{page.path, {}, 0};
        for (const Candidate& candidate : candidates) {
            if (candidate.name.empty() || !Exists(candidate.name)) continue;
            // A copy that is there stays, whatever it holds, while the page is not put back.
            if (failure.copy.empty()) failure.copy = candidate.name;
            std::string bytes;
            platform::FileTime copyTime;
            const std::uint64_t size = page.oldBytes.size - std::min(page.oldBytes.size, page.pageOffset);
            if (!readCopy(candidate.name, candidate.offset, candidate.wholeFile ? 0 : size, bytes, copyTime))
                continue;
            if (candidate.wholeFile) {
                bytes = cachedBytes;
            } else if (page.pageOffset > 0) {
                // The copy starts where the run started to write: the bytes
                // before it are the page's own, never written.
                std::string current;
                ByteSummary ignored;
                if (!SummaryOf(page.path, ignored, &current) || current.size() < page.pageOffset) continue;
                bytes.insert(0, current, 0, page.pageOffset);
            }
            if (!(Summarize(bytes) == page.oldBytes)) continue;
            failure.copy = candidate.name;
            const platform::FileTime lastWrite =
                backupTime ? copyTime : platform::FileTime{page.lastWriteSeconds, page.lastWriteNanoseconds};
            if (int rc = WriteInPlace(page.path, bytes, lastWrite)) {
                failure.error = rc;
                break;
            }
            report.restored.push_back(page.path);
            ++restored;
            return candidate.name;
        }
        if (!failure.copy.empty()) keptCopies.insert(failure.copy);
        report.failed.push_back(failure);
        ++left;
        return {};
    };

    for (const JournalPage& page : run.pages) {
        ByteSummary now;
        const bool readable = SummaryOf(page.path, now);
        if (undoStopped && page.undoing && !page.undone) {
            // The undo was taking the page back to its old bytes: finish that.
            if (readable && now == page.oldBytes) {
                ByteSummary backup;
                if (SummaryOf(page.backup, backup) && backup == page.oldBytes)
                    platform::RemoveFile(page.backup);
            } else if (!(readable && now == page.newBytes)) {
                if (!restoreFrom(page, {{page.backup, 0, true}}, true).empty())
                    platform::RemoveFile(page.backup);
            }
            folders.insert(FolderOfPath(page.path));
            continue;
        }
        if (run.state != RunState::Running) continue;
        const bool copyThere = !page.copy.empty() && Exists(page.copy);
        if (copyThere) copies.insert(page.copy);
        if (readable && now == page.newBytes) {
            // Written, perhaps stopped before its time was put back.
            if (run.keepTime && !page.done) KeepTime(page);
            // With backups its own copy becomes what it was going to be.
            if (copyThere && run.backup && !page.failed && GiveBackupName(page.copy, page.path) == 0)
                copies.erase(page.copy);
        } else if (readable && now == page.oldBytes) {
            // Not written; but a write stopped before its first byte may
            // still have stamped the page with the time of the stop.
            if (run.keepTime) KeepTime(page);
        } else if (page.done) {
            // Changed by someone else after the run wrote it: not ours to touch.
        } else {
            // With backups the copy may have become a ".bak" whose record did
            // not reach the disk: the backups of the page are tried too, each
            // known by its bytes.
            std::vector<Candidate> candidates{{page.copy, page.copyOffset, false}, {page.backup, 0, true}};
            if (run.backup) {
                candidates.push_back({page.path + ".bak", 0, true});
                for (int n = 1; n < 1000; ++n) {
                    const std::string name = page.path + "[" + std::to_string(n) + "].bak";
                    if (!Exists(name)) break;
                    candidates.push_back({name, 0, true});
                }
            }
            restoreFrom(page, candidates, false);
        }
        folders.insert(FolderOfPath(page.path));
    }
    for (const std::string& copy : copies)
        if (!keptCopies.count(copy)) platform::RemoveFile(copy);
    // A copy whose record a power loss kept from the disk is still known by
    // its name, which carries the run's id.
    for (const std::string& folder : folders) RemoveStrayCopies(folder, run.id, keptCopies);
    for (const std::string& folder : folders) platform::FlushFolder(folder);
    if (undoStopped) journal.AddUndoEnd(run.UndoneCount(), left);
    if (run.state == RunState::Running) journal.AddRecovered(restored, left);
    journal.Write();
    journal.Flush();
    return true;
}

}  // namespace

RecoveryReport RecoverUnfinishedRuns(const std::string& journalFolder)
{
    RecoveryReport report;
    const std::string folder = JournalFolder(journalFolder);
    if (folder.empty()) return report;
    for (const std::string& file : ListJournals(folder)) RecoverRun(file, report);
    return report;
}

std::vector<RunSummary> ListRuns(const std::string& journalFolder)
{
    std::vector<RunSummary> runs;
    const std::string folder = JournalFolder(journalFolder);
    if (folder.empty()) return runs;
    for (const std::string& file : ListJournals(folder)) {
        JournalRun run;
        if (!ReadJournal(file, run)) continue;
        RunSummary& summary = runs.emplace_back();
        summary.id = run.id;
        summary.startTime = run.startTime;
        summary.state = run.state;
        summary.backup = run.backup;
        summary.pages = run.pages.size();
        summary.converted = run.DoneCount();
        summary.undone = run.UndoneCount();
        summary.undoFinished = run.undoFinished;
        summary.canUndo =
            run.state == RunState::Finished && run.backup && !run.undoStarted && summary.converted > 0;
    }
    return runs;
}

UndoReport UndoRun(const std::string& runId, const std::string& journalFolder)
{
    UndoReport report;
    const std::string folder = JournalFolder(journalFolder);
    if (folder.empty()) return report;

    // The run: the one named, or the newest that finished.
    JournalRun run;
    bool found = false;
    const std::vector<std::string> files = ListJournals(folder);
    for (auto it = files.rbegin(); it != files.rend() && !found; ++it) {
        JournalRun candidate;
        if (!ReadJournal(*it, candidate)) continue;
        if (runId.empty() ? candidate.state == RunState::Finished : candidate.id == runId) {
            run = std::move(candidate);
            found = true;
        }
    }
    if (!found) return report;
    report.runId = run.id;
    if (run.state != RunState::Finished) {
        report.status = UndoReport::Status::NotFinished;
        return report;
    }
    if (!run.backup) {
        report.status = UndoReport::Status::NoBackups;
        return report;
    }
    if (run.undoStarted) {
        report.status = UndoReport::Status::AlreadyUndone;
        return report;
    }
    RunJournal journal;
    if (int rc = journal.OpenExisting(run.file)) {
        report.status =
            rc == platform::kErrorLocked ? UndoReport::Status::Busy : UndoReport::Status::JournalError;
        report.error = rc;
        return report;
    }

    // Which pages may be taken back, decided before any is touched.
    struct Candidate {
        const JournalPage* page;
        std::string bytes;
        platform::FileTime time;
    };
    std::vector<Candidate> candidates;
    for (const JournalPage& page : run.pages) {
        if (!page.done || page.backup.empty()) continue;
        ByteSummary now;
        if (!SummaryOf(page.path, now) || !(now == page.newBytes)) {
            report.left.push_back({page.path, page.backup, UndoReport::Reason::PageChanged, 0});
            continue;
        }
        Candidate candidate{&page, {}, {}};
        ByteSummary backup;
        if (!SummaryOf(page.backup, backup, &candidate.bytes, &candidate.time)) {
            report.left.push_back({page.path, page.backup, UndoReport::Reason::BackupMissing, 0});
            continue;
        }
        if (!(backup == page.oldBytes)) {
            report.left.push_back({page.path, page.backup, UndoReport::Reason::BackupChanged, 0});
            continue;
        }
        candidates.push_back(std::move(candidate));
    }

    // The journal names the pages about to change before the first one does,
    // so that an undo stopped in the middle is finished by the next recovery.
    journal.AddUndoBegin();
    for (const Candidate& candidate : candidates) journal.AddUndoing(candidate.page->path);
    if (int rc = journal.Write(); rc != 0 || (rc = journal.Flush()) != 0) {
        report.status = UndoReport::Status::JournalError;
        report.error = rc;
        return report;
    }
    std::set<std::string> folders;
    for (const Candidate& candidate : candidates) {
        const JournalPage& page = *candidate.page;
        if (int rc = WriteInPlace(page.path, candidate.bytes, candidate.time)) {
            report.left.push_back({page.path, page.backup, UndoReport::Reason::WriteFailed, rc});
            continue;
        }
        platform::RemoveFile(page.backup);
        folders.insert(FolderOfPath(page.backup));
        journal.AddUndone(page.path);
        report.undone.push_back(page.path);
    }
    for (const std::string& name : folders) platform::FlushFolder(name);
    journal.AddUndoEnd(report.undone.size(), report.left.size());
    journal.Write();
    journal.Flush();
    report.status = UndoReport::Status::Done;
    return report;
}

}  // namespace core
