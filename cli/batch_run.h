#pragma once
// One batch run: list the pages, convert them one by one, collect the
// support folders and copy the runtime files, as the wizard does.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/batch_options.h"
#include "core/page_list.h"
#include "core/recovery.h"
#include "core/run_tally.h"
#include "core/site_run.h"
#include "engine/convert_types.h"

namespace cli {

struct PageOutcome {
    std::size_t entry = 0;  // the page's place in BatchReport::list
    engine::ConvertResult result = engine::ConvertResult::Failed;
    std::string supportFolder;            // as the engine reported it; empty when it reported none
    std::vector<core::FileError> errors;  // the file errors the engine reported for this page
    engine::EditList edits;               // with --diff --json, a converted page's changes
    engine::PageEncoding encoding;        // the code page the page was read in and why
};

enum class CopyState { Done, Failed, Planned };

struct CopyOutcome {
    std::string source;
    std::string target;
    CopyState state = CopyState::Planned;
    std::string error;  // the system's text when it failed
};

using Tally = core::RunTally;

struct BatchReport {
    core::PageList list;             // every page listed, in list order
    std::vector<PageOutcome> pages;  // the pages reached, in list order
    Tally tally;
    std::vector<std::string> supportFolders;
    std::vector<CopyOutcome> copies;
    std::vector<std::string> unreadableFolders;  // folders named on the command line that could not be read
    bool interrupted = false;                    // stopped before the last page; nothing was copied
    core::RecoveryReport recovery;               // what the recovery before the run put back
    int journalError = 0;                        // the run journal could not be started: nothing was written
    std::string journalFolder;

    const std::string& Path(const PageOutcome& page) const { return list.Path(page.entry); }

    // The command failed: a page Failed, a copy failed, a named folder
    // could not be read, a page could not be recovered or the journal could
    // not be written (a read-only page skipped by choice is no failure).
    bool HasFailures() const;
};

// What the run tells its face while it works.
struct BatchObserver {
    std::function<bool()> stopRequested;            // asked before every page: true ends the run there
    std::function<void(std::size_t total)> listed;  // the pages are listed
    std::function<void(std::size_t done, const std::string& path, const PageOutcome&)> pageDone;
    std::function<void(const core::FileError&)> fileError;  // an engine file error, as it happens
    // With --diff, a converted page's changes, just before its pageDone; the
    // bytes are only valid during the call.
    std::function<void(const std::string& path, std::string_view oldBytes, const engine::EditList& edits)>
        pageChanges;
    std::function<void(const CopyOutcome&)> copyDone;
    std::function<void(const std::string& folder, const std::string& errorText)> folderUnreadable;
};

// Lists the pages of the paths without duplicates: a folder is scanned as
// the wizard's folder command scans it, anything else is listed as a page.
// Named folders that cannot be read are added to unreadable.
core::PageList ListPages(const BatchOptions& options, std::vector<std::string>& unreadable,
                         const BatchObserver& observer);

BatchReport RunBatch(const BatchOptions& options, const BatchObserver& observer);

}  // namespace cli
