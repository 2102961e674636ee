#pragma once
// The site run both faces make: every page of the list converted in list
// order (several at once where that is safe), the support folders of the
// converted pages collected, then the runtime files copied into them. The
// run reports to an observer and asks it its questions, always on the
// caller's thread and in list order; the face decides how it looks.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/commit_file_ops.h"
#include "core/page_list.h"
#include "core/run_tally.h"
#include "engine/convert_types.h"
#include "engine/edits.h"
#include "engine/file_error.h"
#include "engine/page_encoding.h"

namespace core {

struct RunSettings {
    engine::ConvertOptions options;
    int codePage = 0;             // forced; 0: each page's declared code page, else the locale's
    bool dryRun = false;          // convert in memory only; copies are planned, not made
    int jobs = 0;                 // pages converted at once; 0: the default
    bool collectChanges = false;  // a converted page's outcome carries its old bytes and edits
    // Where the run keeps its journal; empty: the user's state folder
    // (see core/run_journal.h).
    std::string journalFolder;
    // What the pages under way may hold in memory at once; 0: the default
    // (core/convert_ahead.h). A page that needs more is converted alone.
    std::uint64_t memoryBudget = 0;
    // The face copies the runtime files into the support folders after the
    // run: the journal says so, and the run is not over until they are
    // there (a stop or a kill before is completed by the next recovery).
    bool copySupport = false;
};

// The default number of pages converted at once: one per processor. Workers
// only read and convert; the waits for the disk are the run's own, once a
// group of pages (core/page_commit.h).
int DefaultJobs(const RunSettings& settings);

struct FileError {
    engine::FileErrorKind kind = engine::FileErrorKind::Unspecified;
    std::string path;
    std::string backupPath;  // set when a failed write could not be undone: the old bytes are here
};

struct PageOutcome {
    engine::ConvertResult result = engine::ConvertResult::Failed;
    // Why an InvalidCode page was declined, when the engine said (a
    // conversion that would break one of its scripts).
    engine::DeclineReason decline = engine::DeclineReason::None;
    std::string supportFolder;      // as the engine reported it; empty when none
    std::vector<FileError> errors;  // of the last attempt, in the order they happened
    engine::PageEncoding encoding;  // the code page the page was read in and why; source None when unread
    // With RunSettings::collectChanges, for a converted page: its bytes as
    // read and the edits that give the new ones. Freed once the observer had
    // the outcome (PageFinished).
    std::string oldBytes;
    engine::EditList edits;
};

enum class PageDecision { Retry, GoOn };
enum class CopyDecision { Retry, Skip, Abort };

enum class CopyState { Done, Failed, Planned };

struct CopyOutcome {
    std::string source;
    std::string target;
    CopyState state = CopyState::Planned;
    int systemError = 0;  // errno-style code when it failed
};

// Every call comes on the thread that runs the run, in list order.
class RunObserver {
public:
    virtual ~RunObserver() = default;

    // Asked between pages and between copies, and every few milliseconds
    // while the run waits for work under way; true ends the run at the next
    // boundary between groups of pages (or copies).
    virtual bool StopRequested() { return false; }
    // Called now and then while the run waits for work under way (a face
    // with an event loop lets it run here).
    virtual void Waiting() {}

    // Page index is the next one in list order; its outcome follows.
    virtual void PageStarted(std::size_t index) { (void)index; }
    virtual void FileErrorReported(std::size_t index, const FileError& error)
    {
        (void)index;
        (void)error;
    }
    // The page failed: try it again, or count it as failed and go on.
    virtual PageDecision PageFailed(std::size_t index, const PageOutcome& outcome)
    {
        (void)index;
        (void)outcome;
        return PageDecision::GoOn;
    }
    // The page's final outcome, after it was counted.
    virtual void PageFinished(std::size_t index, const PageOutcome& outcome)
    {
        (void)index;
        (void)outcome;
    }

    virtual void CopyStarted(std::size_t index, std::size_t total)
    {
        (void)index;
        (void)total;
    }
    virtual CopyDecision CopyFailed(const CopyOutcome& copy)
    {
        (void)copy;
        return CopyDecision::Skip;
    }
    virtual void CopyFinished(const CopyOutcome& copy) { (void)copy; }
};

struct ConversionReport {
    // One per entry of the list; reached[i] false for entries the run never
    // came to (after a stop).
    std::vector<PageOutcome> outcomes;
    std::vector<char> reached;
    RunTally tally;
    std::vector<std::string> supportFolders;  // normalised, duplicate-free, in order of collection
    bool stopped = false;
    std::string runId;  // the journal's name, for an undo; empty for a dry run
    // Set when the journal could not be started: the run then wrote nothing.
    int journalError = 0;
    // Set when the journal's last records (the pages' last group, the end
    // of the run) could not be made durable: the pages are converted, and
    // the next start's recovery finishes the run.
    int finishError = 0;
    // The journal could not be written during the run (a full disk): the run
    // stopped there, finishError says why. The pages written before keep
    // their new bytes; those whose records could not be written are not
    // reached, as after a stop.
    bool journalStopped = false;
    std::string journalFolder;
    // The most memory the pages under way and converted ahead were counted
    // to hold at once (core/convert_ahead.h).
    std::uint64_t memoryPeak = 0;

    // Indexes of the reached entries whose result is in mask.
    std::vector<std::size_t> EntriesWithResult(int mask) const;
};

// Converts every page of the list. Pages are written in groups that share
// their disk flushes (core/page_commit.h), each group before its pages are
// reported; a stop ends the run between groups, and pages converted ahead of
// it are dropped unwritten. Memory stays within a budget beside the largest
// page, whatever the pages' sizes (core/site_pipeline.h). No page is ever left half written: a run stopped
// in any way is put right by RecoverUnfinishedRuns (core/recovery.h).
ConversionReport ConvertPages(const PageList& pages, const RunSettings& settings, RunObserver& observer);

// Copies each source into each folder (folder + file name of the source),
// folder by folder. With dryRun nothing is written: a copy is Planned, or
// Failed when its source is not there. Abort (or a stop) ends the copy.
// With the id of a run that made backups, the copy is part of that run
// (core/support_files.cpp): its journal records each file written, new or
// over a different one, whose bytes are kept as its ".bak", so that an
// undo takes the copy back and a stop in it is put right by a recovery.
// Each file is written whole beside its target and then takes its name in
// one step: whatever stops the copy, a target holds its old bytes or the new
// ones. A folder that is not there fails each of its copies (target: the
// folder) with the reason. A stop ends the copy after the file under way;
// the journal then says the copy is not over, and the next start's recovery
// completes it (core/recovery.h).
struct CopyReport {
    std::vector<CopyOutcome> copies;
    bool aborted = false;                  // Abort, or a stop
    bool stopped = false;                  // a stop request
    std::vector<std::string> foldersLeft;  // after a stop: the folders not yet complete
    std::string runId;                     // the run the copy was part of; empty: none
};
CopyReport CopySupportFiles(const std::vector<std::string>& folders, const std::vector<std::string>& sources,
                            bool dryRun, RunObserver& observer, const std::string& runId = {},
                            const std::string& journalFolder = {}, CommitFileOps& ops = SystemFileOps());
// The folders of a copy that did not get every runtime file: one failed, the
// user stopped or aborted the copy before it, or it was never reached.
std::vector<std::string> FoldersWithoutAllFiles(const std::vector<std::string>& folders, std::size_t sources,
                                                const CopyReport& report);

}  // namespace core
