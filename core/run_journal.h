#pragma once
// The run journal: one small file per run, one JSON object a line, in the
// user's state folder. It names every page a run is about to write, with
// the size and hash of its old and its new bytes and the copy of its old
// bytes, so that a run stopped at any instant can be put right afterwards
// (recovery) and a finished run can be taken back (undo).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/commit_file_ops.h"

namespace core {

// How many journals are kept; older ones go when a run ends.
inline constexpr std::size_t kJournalsKept = 20;

// Size and hash of some bytes: enough to tell a page's old bytes, its new
// bytes and anything else apart.
struct ByteSummary {
    std::uint64_t size = 0;
    std::uint64_t hash = 0;
    bool operator==(const ByteSummary&) const = default;
};
ByteSummary Summarize(std::string_view bytes);

// Paths are bytes and JSON is text: bytes outside printable ASCII, and "%",
// become "%XX". Unescape gives the bytes back.
std::string EscapePath(std::string_view path);
std::string UnescapePath(std::string_view text);

// Reads a whole file; errno-style result.
int ReadFileBytes(const std::string& file, std::string& bytes);
// Reads the last bytes of a file, at most most of them; size: the file's.
int ReadFileEnd(const std::string& file, std::uint64_t most, std::string& bytes, std::uint64_t& size);

// The folder of the journals: folder when given, else
// <user state folder>/html-convertor; empty when none can be named.
std::string JournalFolder(const std::string& folder = {});

// One page as the journal knows it, all its records taken together.
struct JournalPage {
    std::string path;
    ByteSummary oldBytes;
    ByteSummary newBytes;
    std::string copy;              // the file holding a copy of the old bytes, under its temporary name
    std::uint64_t copyOffset = 0;  // where in it they start (a group's copies may share one file)
    // Where in the page the copy starts: the bytes before it are the same in
    // the old and the new page and are never written (0 for a backup).
    std::uint64_t pageOffset = 0;
    // The hidden file its new bytes are written to before it swaps names with
    // the page (the copy file itself: once swapped, the copy is the page's
    // old file); empty when the page is rewritten in place. A journal of an
    // earlier run may name a file apart from the copy, renamed over the page.
    std::string fresh;
    std::string backup;                 // the ".bak" it became; empty when none
    std::int64_t lastWriteSeconds = 0;  // the page's last-write time before the run
    long lastWriteNanoseconds = 0;
    bool done = false;     // the new bytes were on disk and the copy settled
    bool failed = false;   // the write failed, or a recovery found the old bytes: not converted
    bool undoing = false;  // an undo was about to write it
    bool undone = false;   // an undo put the old bytes back
};

// A runtime file the copy after the run wrote into a support folder.
struct JournalSupportFile {
    std::string path;
    bool replaced = false;  // it took the place of a different file (else it was new)
    ByteSummary oldBytes;   // of the file replaced
    ByteSummary newBytes;   // what the copy wrote
    std::string copy;       // the hidden copy of the replaced bytes, while the copy is under way
    std::string fresh;      // the hidden file the new bytes are written to before they take the name
    std::string backup;     // the ".bak" that copy became
    bool done = false;      // the file holds the new bytes and the replaced ones are in backup
    bool undone = false;    // an undo removed it, or put the replaced file back
};

// What a run did, in a few numbers: written with every record that ends a
// run, a recovery or an undo, so that a list of runs reads only the last
// line of each journal.
struct RunTotals {
    std::size_t pages = 0;          // pages the run set out to write
    std::size_t converted = 0;      // pages holding their new bytes
    std::size_t backups = 0;        // of those, with a backup
    std::size_t undone = 0;         // pages an undo gave back their old bytes
    std::size_t filesAdded = 0;     // runtime files the copy added
    std::size_t filesReplaced = 0;  // and those it wrote over a different file
    std::size_t filesUndone = 0;    // runtime files an undo took back
    std::string folder;             // the folder all the run's pages are in
};

enum class RunState {
    Running,    // no end record: still under way, or stopped in the middle
    Finished,   // ended normally
    Recovered,  // stopped in the middle and put right by a recovery
};

struct JournalRun {
    std::string id;              // the journal's name without ".jsonl"
    std::string file;            // the journal itself
    std::int64_t startTime = 0;  // seconds since 1970
    bool backup = false;
    bool keepTime = true;  // pages keep their last-write time
    RunState state = RunState::Running;
    bool stopped = false;  // its end says it was stopped before its last page
    bool undoStarted = false;
    bool undoFinished = false;    // an undo took back every page (none was left alone)
    bool undoStopped = false;     // an undo was stopped and a recovery put its pages right
    bool supportStarted = false;  // the runtime copy began
    bool supportFinished = false;
    // The folders that received its converted pages, and whether the run was
    // asked to copy the runtime files into them: it is not over until they are.
    std::vector<std::string> supportFolders;
    bool copyAsked = false;
    // The runtime copy was asked (or begun) and did not end: the run waits for it.
    bool CopyPending() const { return (copyAsked || supportStarted) && !supportFinished; }
    // Its pages ended and only the runtime copy waits: it may be undone, and
    // its copy completed, as a finished run's.
    bool OnlyCopyPending() const;
    std::vector<JournalPage> pages;  // in the order of their first record
    std::vector<JournalSupportFile> supportFiles;

    std::size_t DoneCount() const;
    std::size_t UndoneCount() const;
    // The numbers of the run as its records give them.
    RunTotals Totals() const;
    // Pages converted with a backup that no undo took back yet.
    std::size_t Undoable() const;
};

// The common folder of two paths (a folder itself when the other is empty).
std::string CommonFolder(const std::string& folder, const std::string& path);

// Reads a journal; false when it cannot be read or does not start with a
// run record. A line cut short by a crash ends the reading there.
bool ReadJournal(const std::string& file, JournalRun& run);

// Whether the journal's run still waits for a recovery: its last record is
// no end of the run, of a recovery or of an undo. Reads only the last
// record, so that looking through many large journals at each start costs
// little.
bool JournalNeedsRecovery(const std::string& file);

// A journal's run id (its name without ".jsonl"), and the journal of run id in folder.
std::string JournalId(const std::string& file);
std::string JournalFile(const std::string& folder, const std::string& id);

// The journals of folder, oldest first (by name, which begins with the time).
std::vector<std::string> ListJournals(const std::string& folder);

// A journal being written: the one writer of every journal record. Records
// are collected and written by Write; Flush writes them and makes them
// durable. Both go through the run's file operations. A record that could
// not be written stays pending for the next Write, and the first failure is
// kept (Error) so that it reaches the run's report. Not thread-safe: the run
// writes it from one thread.
class RunJournal {
public:
    RunJournal() = default;
    ~RunJournal();
    RunJournal(const RunJournal&) = delete;
    RunJournal& operator=(const RunJournal&) = delete;

    // Creates a new journal in folder (made when missing), locked for as long
    // as this object holds it, and writes its run record. errno-style result.
    int Create(const std::string& folder, bool backup, bool keepTime = true);
    // Opens an existing journal to add records to, if no running program
    // holds it (kErrorLocked then).
    int OpenExisting(const std::string& file);

    // The folder and the run's settings as the run record gave them: a
    // journal that is opened again names them in the records that end it.
    void SetRun(std::int64_t startTime, bool backup, bool keepTime);

    void AddCopy(const std::string& page, const ByteSummary& oldBytes, const ByteSummary& newBytes,
                 const std::string& copy, std::uint64_t copyOffset, std::uint64_t pageOffset,
                 std::int64_t lastWriteSeconds, long lastWriteNanoseconds, const std::string& fresh = {});
    void AddDone(const std::string& page, const std::string& backup);
    void AddFailed(const std::string& page);
    void AddUndoBegin();
    void AddUndoing(const std::string& page);
    void AddUndone(const std::string& page);
    // The runtime copy: a file about to be written (replaced: over a
    // different file whose bytes copy holds), then written.
    void AddSupportBegin();
    void AddSupport(const std::string& file, bool replaced, const ByteSummary& oldBytes,
                    const ByteSummary& newBytes, const std::string& copy, const std::string& fresh = {});
    void AddSupportDone(const std::string& file, const std::string& backup, bool replaced);
    void AddSupportUndone(const std::string& file);

    // The records that end something carry the run's totals: the end of the
    // run (and of its runtime copy), a recovery, an undo (finished, or
    // stopped and put right by a recovery). A run counts what the committer
    // recorded; a journal opened again is given its totals.
    // stopped: before its last page; folders: those of its converted pages,
    // copyAsked: the runtime files are to be copied into them, and the run
    // is not over until they are (its end is then no final record).
    void AddEnd(std::size_t converted, bool stopped = false, const std::vector<std::string>& folders = {},
                bool copyAsked = false);
    void AddSupportEnd(bool declined = false);  // declined: the user wants no copy
    // A run killed in its pages is put right by a recovery: folders and
    // copyAsked as for AddEnd, from the run's folder records.
    void AddRecovered(std::size_t restored, std::size_t left, const std::vector<std::string>& folders = {},
                      bool copyAsked = false);
    // The first converted page of a support folder: a run killed before its
    // end still knows where its runtime files go.
    void AddFolder(const std::string& folder, bool copyAsked);
    void AddUndoEnd(std::size_t undone, std::size_t left);
    void AddUndoStopped();
    // A journal opened again: the totals and states its records give.
    void SetTotals(const RunTotals& totals) { totals_ = totals; }
    void SetStates(bool recovered, bool undoStopped, bool undoFinished)
    {
        finalState_ = recovered ? "recovered" : "finished";
        undoState_ = undoFinished ? "done" : undoStopped ? "stopped" : "none";
    }
    const RunTotals& Totals() const { return totals_; }
    // Whether any page or file record was added: a run that changed nothing
    // leaves no journal.
    bool Changed() const { return changed_; }

    int Write(CommitFileOps& ops = SystemFileOps());
    int Flush(CommitFileOps& ops = SystemFileOps());
    // The first failure of Write or Flush; 0 when every record written was made durable as asked.
    int Error() const { return error_; }
    bool HasPending() const { return !pending_.empty(); }
    void Close();

    bool IsOpen() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    const std::string& Id() const { return id_; }
    const std::string& File() const { return file_; }

    // Closes and removes the journal (of a run that changed nothing).
    void Discard();
    bool Discarded() const { return discarded_; }

private:
    void AddLine(std::string line);
    void AddFinal(const char* type, std::string extra);

    int fd_ = -1;
    std::int64_t startTime_ = 0;
    bool backup_ = false;
    bool keepTime_ = true;
    bool changed_ = false;
    bool discarded_ = false;
    RunTotals totals_;
    const char* finalState_ = "finished";  // "recovered" once a recovery ended the run
    const char* undoState_ = "none";       // "stopped", "done"
    std::string id_;
    std::string file_;
    std::string pending_;
    bool cutShort_ = false;  // a failed append may have left part of a record
    int error_ = 0;
};

// A run as a list shows it.
struct RunSummary {
    std::string id;
    std::int64_t startTime = 0;
    RunState state = RunState::Running;
    bool backup = false;
    bool undoFinished = false;
    bool undoStopped = false;
    bool copyPending = false;  // its runtime copy was asked or begun and did not end
    std::vector<std::string> copyFolders;  // while it does: the folders the copy goes into
    bool stopped = false;       // a stop request ended it before its last page
    bool undoUnderWay = false;  // an undo began and has not ended (under way, or stopped in the middle)
    bool busy = false;          // a running program holds the journal (ListRuns tells)
    RunTotals totals;
    bool CanUndo() const;
};

// The summary of a journal: from its last record when that ends something
// (a few kilobytes read, whatever the run's size), else from the whole
// journal (a run under way or waiting for its recovery). False when it
// cannot be read.
bool ReadRunSummary(const std::string& file, RunSummary& summary);

// Removes all but the newest `keep` journals of folder that no running
// program holds.
void PruneJournals(const std::string& folder, std::size_t keep = kJournalsKept);

}  // namespace core
