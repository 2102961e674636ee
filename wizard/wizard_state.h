#pragma once
// What the wizard's pages share, for the whole life of the wizard: the file
// list (one model; each page that shows it has a view of its own), the
// user's options, the run's counts, the folders that received converted
// pages and the runtime files to copy into them. The sheet owns the one
// instance and hands it to every page.
#include <memory>
#include <string>
#include <vector>

#include "core/run_tally.h"
#include "engine/convert_types.h"

class FileListModel;

class WizardState {
public:
    // The options of the settings page.
    struct Options {
        bool backup = true;        // copy each page to a ".bak" file before rewriting it
        bool keepFileTime = true;  // give a rewritten page back its last-write time
        bool skipReadOnly = true;  // leave read-only pages alone
        int language = 0;          // 0 automatic, 1 Chinese, 2 English; used at the next start
    };

    // Reads the options from the preferences and finds the runtime files.
    WizardState();
    ~WizardState();
    WizardState(const WizardState&) = delete;
    WizardState& operator=(const WizardState&) = delete;

    FileListModel& Files() const { return *files_; }

    Options options;
    core::RunTally tally;
    std::vector<std::string> supportFolders;    // bytes, each ending in "/", in order of collection
    std::vector<std::string> supportFilePaths;  // the nine sources, in copy order
    int jobs = 0;                               // pages converted at once; 0: the core's default
    std::string runId;            // the run's journal (core/run_journal.h); empty before the run
    bool runMadeBackups = false;  // it converted pages with backups: it can be undone
    bool runtimeFilesLeft = false;  // the user chose to copy the runtime files later, or the copy did not end
    std::vector<std::string> runtimeFoldersLeft;  // then: the folders that still need them

    engine::ConvertOptions EngineOptions() const;
    // The "Code page" preference for the engine (0: from the locale).
    static int CodePagePreference();
    // Writes the options to the preferences.
    void StoreOptions() const;

private:
    std::unique_ptr<FileListModel> files_;
};
