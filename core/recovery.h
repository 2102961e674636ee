#pragma once
// Putting right what a stopped run left (recovery) and taking back a
// finished run (undo), from the run journals. Both faces call these; the
// wizard shows the outcome in message boxes, the batch command prints it.
#include <cstdint>
#include <string>
#include <vector>

#include "core/run_journal.h"

namespace core {

// A page that could not be put back: it stays as it was found and the copy
// of its old bytes stays where it is.
struct UnrecoveredPage {
    std::string path;
    std::string copy;  // empty when no usable copy was there
    int error = 0;     // errno-style; 0 when the copy's bytes were not the page's old ones
};

struct RecoveryReport {
    std::size_t runs = 0;               // stopped runs found and handled
    std::vector<std::string> restored;  // pages given back their old bytes
    std::vector<UnrecoveredPage> failed;
    bool Ok() const { return failed.empty(); }
};

// Looks for runs that stopped in the middle (no running program holds
// their journal) and puts each of their pages right: new bytes stay, old
// bytes stay, anything else gets the old bytes back from the recorded copy
// (its hash checked), in place, with the page's old last-write time. Then
// the run's temporary copies are removed and its journal marked recovered.
RecoveryReport RecoverUnfinishedRuns(const std::string& journalFolder = {});

struct RunSummary {
    std::string id;
    std::int64_t startTime = 0;
    RunState state = RunState::Running;
    bool backup = false;
    std::size_t pages = 0;      // pages the run set out to write
    std::size_t converted = 0;  // pages it wrote
    std::size_t undone = 0;     // pages an undo gave back their old bytes
    bool undoFinished = false;
    bool canUndo = false;
};

// Every run with a journal, oldest first.
std::vector<RunSummary> ListRuns(const std::string& journalFolder = {});

struct UndoReport {
    enum class Status {
        Done,           // every page it could take back was taken back (see left)
        NoRun,          // no such run, or no finished run at all
        NoBackups,      // the run made no backups: nothing to take back from
        NotFinished,    // the run is under way or was recovered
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
    std::vector<std::string> undone;
    std::vector<Left> left;
};

// Takes back the run runId (empty: the newest finished run): each page it
// converted with a backup that still holds the run's new bytes gets its
// backup's bytes back in place (hash checked), with the backup's last-write
// time, and the backup goes. Other pages are left alone and reported.
UndoReport UndoRun(const std::string& runId = {}, const std::string& journalFolder = {});

}  // namespace core
