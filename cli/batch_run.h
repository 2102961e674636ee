#pragma once
// One batch run: list the pages, convert them one by one, collect the
// support folders and copy the runtime files, as the wizard does.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/batch_options.h"
#include "core/folder_scan.h"
#include "core/page_list.h"
#include "core/recovery.h"
#include "core/site_run.h"
#include "engine/edits.h"

namespace cli {

struct BatchReport {
    core::PageList list;  // every page listed, in list order
    // The run: each page's outcome (those reached, in list order), the
    // tally, the support folders, the journal.
    core::ConversionReport run;
    // With --diff --json, the edits of each converted page, by entry; the
    // run frees its own once reported.
    std::vector<engine::EditList> edits;
    std::vector<core::CopyOutcome> copies;
    // What the folder scan could not take: folders it could not read (named
    // or met on the way) and files it could not reach; their pages were not
    // processed, so the run is not complete.
    std::vector<std::string> unreadableFolders;
    std::vector<std::string> unreachableFiles;
    bool interrupted = false;  // stopped before the last page or during the copy
    // A stop during the runtime copy: the folders it left; the next start completes them.
    bool copyStopped = false;
    std::vector<std::string> foldersLeft;
    bool backups = false;  // the run made backups: what it wrote can be undone

    // The run's id as --undo takes it; empty when the run left no journal
    // (a dry run, or nothing written).
    std::string RunId() const;
    bool CanUndo() const { return backups && !RunId().empty() && run.tally.convertedFiles > 0; }
    core::RecoveryReport recovery;               // what the recovery before the run put back

    // The entries the run reached, in list order.
    std::vector<std::size_t> Reached() const;

    // The command failed: a page Failed, a copy failed, a folder could not
    // be read or a file reached, a page could not be recovered or the journal could
    // not be written (a read-only page skipped by choice is no failure).
    bool HasFailures() const;
};

// What the run tells its face while it works.
struct BatchObserver {
    std::function<bool()> stopRequested;            // asked before every page: true ends the run there
    std::function<void(std::size_t total)> listed;  // the pages are listed
    std::function<void(std::size_t done, const std::string& path, const core::PageOutcome&)> pageDone;
    std::function<void(const core::FileError&)> fileError;  // an engine file error, as it happens
    // With --diff, a converted page's changes, just before its pageDone; the
    // bytes are only valid during the call.
    std::function<void(const std::string& path, std::string_view oldBytes, const engine::EditList& edits)>
        pageChanges;
    std::function<void(const core::CopyOutcome&)> copyDone;
    std::function<void(const core::ScanProblem&)> scanProblem;  // as the scan meets it
};

// Lists the pages of the paths without duplicates: a folder is scanned as
// the wizard's folder command scans it, anything else is listed as a page.
// Folders that cannot be read and files that cannot be reached go to
// report's lists.
core::PageList ListPages(const BatchOptions& options, BatchReport& report, const BatchObserver& observer);

BatchReport RunBatch(const BatchOptions& options, const BatchObserver& observer);

}  // namespace cli
