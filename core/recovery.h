#pragma once
// Putting right what a stopped run left (recovery) and taking back a run
// (undo), from the run journals. Both faces call these; the wizard shows
// the outcome in message boxes, the batch command prints it. Every change
// to a file goes through the file operations of the group commit
// (core/page_commit.h), so that a test can stop them after any one.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/page_commit.h"
#include "core/run_journal.h"
#include "core/site_run.h"

namespace core {

// A page that could not be put back: it stays as it was found and the copy
// of its old bytes stays where it is.
struct UnrecoveredPage {
    std::string path;
    std::string copy;  // empty when no usable copy was there
    int error = 0;     // errno-style; 0 when the copy's bytes were not the page's old ones
};

// What a stopped run had done, once a recovery put it right.
struct StoppedRun {
    std::string id;
    std::size_t converted = 0;      // pages that keep their new bytes
    std::size_t restored = 0;       // pages given back their old bytes
    bool supportNotCopied = false;  // it stopped before its runtime files were all copied
    bool canUndo = false;           // pages converted with a backup: an undo takes them back
    bool undo = false;              // it was an undo of the run that stopped
    // The run was asked to copy the runtime files into these folders (its
    // pages all ended) and the copy did not end: copyPending while it still
    // waits (the face may complete it with CopyRunSupportFiles), else the
    // recovery completed it (copies: what it did).
    std::vector<std::string> supportFolders;
    bool copyPending = false;
    bool copyCompleted = false;
    std::vector<CopyOutcome> copies;
};

struct RecoveryReport {
    std::size_t runs = 0;               // stopped runs found and handled
    std::vector<std::string> restored;  // pages given back their old bytes
    std::vector<UnrecoveredPage> failed;
    // Pages that are not there (a site moved, a drive not mounted): their
    // runs wait, untouched where it matters, for a recovery that finds them.
    std::vector<std::string> missing;
    std::vector<StoppedRun> stopped;  // the runs put right, oldest first
    bool Ok() const { return failed.empty() && missing.empty(); }
};

// Looks for runs (and undos) that stopped in the middle (no running program
// holds their journal) and puts each of their pages right: new bytes stay
// (with backups its checked copy becomes its ".bak"), old bytes stay,
// anything else gets the old bytes back from the recorded copy (its hash
// checked), in place, with the page's old last-write time. Then the run's
// temporary copies are removed and its journal ends with what the run had
// done, so that it can be undone like a finished run. A run with a page
// that is not there stays pending.
//
// A run that ended its pages but not the runtime copy it was asked to make
// is completed when completeCopy says so (from sources, the copy of a run
// as CopyRunSupportFiles makes it); otherwise it stays pending with its
// folders in the report, for the face to offer the copy.
struct RecoveryOptions {
    bool completeCopy = false;
    std::vector<std::string> sources;  // the runtime files (core/support_files.h)
};
RecoveryReport RecoverUnfinishedRuns(const std::string& journalFolder = {},
                                     CommitFileOps& ops = SystemFileOps(), const RecoveryOptions& options = {});

// Copies the runtime files into the folders of run runId (empty: the newest
// run whose copy waits, else the newest that has support folders), as part
// of that run: journaled, undone with it. For a run whose copy was stopped
// or never asked for (copy them later). report.runId is empty when no such
// run is known; report.stopped when a stop ended it.
CopyReport CopyRunSupportFiles(const std::string& runId, const std::vector<std::string>& sources,
                               RunObserver& observer, const std::string& journalFolder = {},
                               CommitFileOps& ops = SystemFileOps());

// The user wants no runtime copy for run runId: it is over without one.
int DeclineSupportCopy(const std::string& runId, const std::string& journalFolder = {});

// Every run with a journal, oldest first, each read from the end of its
// journal only.
std::vector<RunSummary> ListRuns(const std::string& journalFolder = {});

// The backup of page made by the newest run whose change to it stands (a
// run whose write failed, or whose change an undo took back, is passed
// over), as that run's journal names it, while it is there; empty when none
// is known: no run wrote the page, the run wrote it without a backup, or
// the backup is gone.
std::string PageBackup(const std::string& page, const std::string& journalFolder = {});

struct UndoReport {
    enum class Status {
        Done,           // every page it could take back was taken back (see left)
        NoRun,          // no such run, or no run to undo at all
        NoBackups,      // the run made no backups: nothing to take back from
        NotFinished,    // the run is under way or waits for its recovery
        AlreadyUndone,  // an undo of it finished before
        Busy,           // another program holds its journal
        JournalError,   // the journal could not be written
    };
    enum class Reason {
        PageChanged,    // the page no longer holds the run's new bytes
        BackupMissing,  // its backup is gone
        BackupChanged,  // its backup no longer holds the page's old bytes
        WriteFailed,    // the old bytes could not be written (error)
    };
    struct Left {
        std::string path;
        std::string backup;
        Reason reason = Reason::PageChanged;
        int error = 0;
    };
    Status status = Status::NoRun;
    std::string runId;
    int error = 0;
    // A stop request ended it between two pages: the pages taken back are
    // recorded, the rest keep the run's bytes, and a later undo of the run
    // completes it (status Done).
    bool stopped = false;
    std::size_t toUndo = 0;  // pages it set out to take back
    std::vector<std::string> undone;
    std::vector<Left> left;
    std::size_t filesRemoved = 0;   // runtime files the run added, removed
    std::size_t filesRestored = 0;  // runtime files it replaced, put back
};

// Pages taken back so far of all to take back.
using UndoProgress = std::function<void(std::size_t done, std::size_t total)>;

// Takes back the run runId (empty: the newest run that converted a page
// with a backup and is not undone): each page it converted with a backup
// that still holds the run's new bytes gets its backup's bytes back in
// place (hash checked), with the backup's last-write time, and the backup
// goes; runtime files it added go, those it replaced come back. Other pages
// are left alone and reported. Pages are taken back in groups that share
// their flushes, holding one group's bytes at a time; the journal names the
// pages of a group before they change, so that an undo stopped at any
// instant is put right by the next recovery and can be run again.
// stopRequested is asked before each page: once it says yes, the pages read
// so far are taken back and the undo ends there (report.stopped).
UndoReport UndoRun(const std::string& runId = {}, const std::string& journalFolder = {},
                   const UndoProgress& progress = {}, CommitFileOps& ops = SystemFileOps(),
                   const std::function<bool()>& stopRequested = {});

// What UndoRun would do, found without writing anything: the pages it would
// take back (undone), those it would leave (left) and the runtime files it
// would remove or put back; pages, when given, receives each page to take
// back with its backup. Status as UndoRun gives it.
struct PlannedUndo {
    std::string path;
    std::string backup;
};
UndoReport PlanUndo(const std::string& runId = {}, const std::string& journalFolder = {},
                    std::vector<PlannedUndo>* pages = nullptr);

// The runs a recovery would put right, oldest first: stopped in the middle
// and held by no running program. Nothing is written.
std::vector<RunSummary> RunsToRecover(const std::string& journalFolder = {});

}  // namespace core
