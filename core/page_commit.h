#pragma once
// Writing converted pages so that a crash or a power loss at any instant
// leaves every page with its old or its new bytes, or with a complete,
// recorded copy of its old bytes. Pages are written in groups that share
// one flush:
//   1. the journal names the copies and is flushed (a copy never exists
//      without a durable record naming it); the old bytes of every page of
//      the group are written to a hidden copy beside the page (with backups
//      all of them, one file per page; without, only those from the first
//      byte the conversion changes, in one of three copy files the groups
//      of a run use in turn);
//   2. one flush: the copies, their names and the journal are on disk (and
//      with them the pages the group before wrote); it runs in the
//      background while the next group is gathered and its copies written,
//      so that the disk and the processors work at the same time;
//   3. the pages are rewritten in place (same file, time kept) from their
//      first changed byte on: what stays the same is not written at all;
//   4. after the next flush, which puts the pages' new bytes on disk, each
//      page is recorded done: with backups its copy becomes the page's
//      ".bak" then (a rename that never replaces anything); without, the
//      group's copies are given up, and the copy files go at the end of
//      the run. A page is never recorded done, nor its copy named ".bak",
//      while its new bytes may still be lost.
// With backups, a page whose file may safely be replaced (one name, our
// own, no extended attributes or ACLs, its folder writable: see
// platform::CanReplaceByRename; never on Windows) writes no old byte at all:
// in step 1 its new bytes go to its hidden copy file instead (with the
// page's owner, mode and time), named in the journal as both; step 3 swaps
// that file and the page in one step (platform::ExchangeNames: the page
// holds its old file or its new one, never neither), after which the
// copy's name leads to the page's old file, its ".bak" in step 4 as above.
// A page for which step 1 fails is copied and rewritten in place instead.
// Where the file system cannot swap names the hidden file takes the old
// bytes after all, is flushed, and the page is rewritten in place; the
// run's later pages are copied from the start.
// A flush is one flush of each file system involved, not one per file: on
// ext4 and others each file's flush waits for a journal commit of its own,
// about a millisecond a page, where one flush of the file system takes a
// whole group at once. Where there is no such flush (Windows lets only an
// administrator flush a volume) the group's copies and the journal are
// flushed one by one in step 2, and each page right after its rewrite in
// step 3. Finish flushes what the last group wrote.
#include <atomic>
#include <cstdint>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/commit_file_ops.h"
#include "core/run_journal.h"
#include "core/site_run.h"
#include "engine/engine.h"

namespace core {


// What the commit needs to know of a page's bytes: where they first differ
// and the summaries the journal keeps of them. Worked out on the thread
// that prepared the page, off the commit's path, or by the commit itself.
struct PageDigest {
    std::uint64_t from = 0;  // the first byte that differs
    ByteSummary oldBytes;
    ByteSummary newBytes;
    bool replaceable = false;  // ops.CanReplaceByRename, asked where backups are kept
    bool known = false;
};
PageDigest DigestOf(const engine::PreparedPage& page, CommitFileOps& ops, bool backup);

// One page of a group: prepared by the engine, its outcome filled in.
struct GroupPage {
    engine::PreparedPage* page = nullptr;
    PageOutcome* outcome = nullptr;  // result Converted on entry; Failed (with errors) when the write fails
    std::string backupPath;          // the ".bak" of a page left damaged by a failed write
    PageDigest digest;               // worked out by Commit when not known
};

class GroupCommitter {
public:
    // The journal is written and flushed with the groups.
    GroupCommitter(RunJournal& journal, const engine::ConvertOptions& options,
                   CommitFileOps& ops = SystemFileOps());

    ~GroupCommitter();
    GroupCommitter(const GroupCommitter&) = delete;
    GroupCommitter& operator=(const GroupCommitter&) = delete;

    // Takes one group and writes it as described above, in a pipeline: its
    // copies are written now and flushed in the background, while the caller
    // gathers the next group; its pages are written when the next group (or
    // Drain) comes. Each page is released (closed, mode put back) once
    // written. Groups complete in the order they came.
    void Commit(std::vector<GroupPage> group);
    // The same, complete when it returns (and every group before it).
    void CommitNow(std::vector<GroupPage> group);
    // Completes the group still under way, if any.
    void Drain();
    // How many of the groups given so far are complete: their pages written
    // and their outcomes final.
    std::size_t Completed() const { return completed_; }
    std::size_t Committed() const { return committed_; }
    bool HasPending() const { return pending_.has_value(); }

    // Completes the last group, flushes what it wrote, removes its copies,
    // makes their names durable and ends the journal with its end record
    // (saying whether the run was stopped before its last page). A run that
    // wrote nothing leaves no journal: it is removed.
    // folders: those of the converted pages, and whether the run is to copy
    // the runtime files into them (core/run_journal.h, AddEnd).
    int Finish(std::size_t converted, bool stopped = false, const std::vector<std::string>& folders = {},
               bool copyAsked = false);

private:
    struct CopyBuffer;
    // What a group's write needs between its copies and its pages.
    struct Work {
        std::string journalPath;  // the page's name in the journal
        std::string copy;         // the file holding the copy of its old bytes
        std::uint64_t copyOffset = 0;
        std::uint64_t from = 0;  // the first byte that differs: the page is written from here on
        int copyFd = -1;         // its own copy's descriptor (with backups)
        // With backups, where safe: the copy file takes the new bytes and is
        // swapped with the page in step 3, the page's old file its copy then.
        bool replace = false;
        bool copied = false;     // the copy is on disk and recorded
        bool ok = true;
        bool damaged = false;  // neither old nor new bytes could be left in the page
    };
    struct Staged {
        std::vector<GroupPage> pages;
        std::vector<Work> work;
        CopyBuffer* buffer = nullptr;
    };
    // 1. The copies of a group and the journal naming them.
    Staged Stage(std::vector<GroupPage> group);
    // 2. The flush that puts them on disk, with the pages written before:
    // started in the background when the operations allow it.
    void StartFlush(Staged& staged);
    // Waits for the flush under way (if any); its result.
    int WaitFlush();
    // 3. and 4. The pages, once their copies are on disk, and the copies' fate.
    void Complete(Staged& staged, int flushError);

    // body(k) for each page k of a group, on two threads when the
    // operations allow it; body touches page k only.
    template <typename Body>
    void ForEachPage(std::size_t count, Body&& body);
    void Fail(GroupPage& page, int error, const std::string& path);
    bool PutOldBytesBack(GroupPage& page, std::uint64_t from);
    // One flush of every file system holding one of fds or written since the
    // last flush (without such flushes: one flush of each of fds).
    int FlushTogether(const std::vector<int>& fds);
    // A flush made now (FlushTogether), numbered as every flush is.
    int FlushNow(const std::vector<int>& fds);
    // After a flush: the pages it put on disk (written before it began) are
    // recorded done, their copies become backups or go.
    void SettleWritten();
    // Step 1 of a page replaced: its new bytes in its copy file, with all
    // the page's file has but its bytes; on failure nothing of it is left.
    int StageReplacement(const engine::PreparedPage& page, Work& work);
    // Step 3 of a page replaced: the swap, or where the file system cannot,
    // the page's old bytes in its copy file, on disk, for a rewrite in place.
    int Swap(const engine::PreparedPage& page, Work& work, bool& refused);
    int SaveBackupFromMemory(const engine::PreparedPage& page, std::string& backupPath);
    std::string Absolute(const std::string& path) const;
    std::string NewCopyName(const std::string& page);

    RunJournal& journal_;
    engine::ConvertOptions options_;
    CommitFileOps& ops_;
    const bool wholeFileSystem_;  // flushes of file systems, not of files
    // The journal is read from anywhere: its names do not depend on the
    // current folder (taken once; it does not change during a run).
    std::string currentFolder_;
    unsigned long long copyCount_ = 0;
    // Set once a file system refused to swap names: pages are copied from then on.
    std::atomic<bool> swapRefused_{false};

    // Written since the last flush: a folder on each file system touched,
    // the copies to remove and the pages to note done once that flush is made.
    std::map<std::uint64_t, std::string> unflushedFileSystems_;
    std::string lastFolder_;  // of the last page written, whose file system is known
    // Flushes are numbered as they begin; a page rewritten when n flushes
    // had begun is on disk once flush n + 1 or a later one has finished.
    std::uint64_t flushesStarted_ = 0;
    std::uint64_t inFlightEpoch_ = 0;  // the number of the flush under way
    std::uint64_t flushedEpoch_ = 0;   // of the last flush that finished well
    struct ToDone {
        std::string journalPath;
        std::uint64_t writtenBefore = 0;  // flushes begun before its rewrite
    };
    std::vector<ToDone> pagesToNoteDone_;
    // With backups: pages written since the last flush, whose copies become
    // backups once that flush is made.
    struct ToName {
        std::string journalPath;
        std::string copy;
        std::string page;
        std::uint64_t writtenBefore = 0;
        std::string backup;  // the name it took (empty: none, the copy is gone)
    };
    std::vector<ToName> copiesToName_;
    // Those whose pages the flush under way puts on disk: named on its
    // thread once it is made, recorded done when it is waited for.
    std::vector<ToName> namedByFlush_;
    void NameCopies(std::vector<ToName>& names);
    void RecordNamed();
    void Unname();
    std::vector<std::string> renamedFolders_;  // folders of backups named since the last flush

    // Without backups: the run's copy files, used by the groups in turn.
    // Three: one for the group under way, one whose pages wait for the flush
    // under way, and one free for the group coming.
    struct CopyBuffer {
        std::string name;
        int fd = -1;
        bool busy = false;  // holds copies of pages not yet on disk
    };
    CopyBuffer buffers_[3];
    int nextBuffer_ = 0;

    std::optional<Staged> pending_;  // copies written, pages not yet
    std::future<int> flush_;         // the flush under way
    int flushResult_ = 0;            // of the last flush waited for
    std::size_t committed_ = 0;
    std::size_t completed_ = 0;
};

}  // namespace core
