#pragma once
// The batch command's options, read from its command line.
#include <string>
#include <vector>

#include "core/folder_scan.h"
#include "engine/convert_types.h"

namespace cli {

// What the command is asked to do.
enum class BatchMode {
    Convert,   // convert the pages of PATH...
    Recover,   // only put right what stopped runs left, then exit
    Undo,      // take back a finished run
    ListRuns,  // list the runs that have a journal
    CopySupport,  // copy the runtime files of a run converted earlier
};

struct BatchOptions {
    BatchMode mode = BatchMode::Convert;
    std::string undoRun;             // --undo RUN; empty: the last finished run
    std::string copyRun;             // --copy-support RUN; empty: see core::CopyRunSupportFiles
    std::vector<std::string> paths;  // pages and folders, as given (raw bytes)
    core::ExtensionSet extensions;   // empty: every file of a folder
    bool recursive = true;
    engine::ConvertOptions convert;
    int codePage = 0;  // forced; 0 (auto): each page's declared code page, else the locale's
    bool copySupport = true;
    bool dryRun = false;
    bool json = false;
    int jobs = 0;         // pages converted at once; 0: the default
    bool quiet = false;   // no progress line on a terminal
    bool nullSeparated = false;  // -0: --files-from names and the page lines end in NUL
    bool diff = false;    // a unified diff per converting page on stdout (implies dryRun)
    int diffContext = 3;  // lines of context in the diff
    enum class Color { Auto, Always, Never } color = Color::Auto;  // of the diff
};

enum class ParseStatus {
    Run,         // options are valid: go on
    Done,        // help or version printed: exit 0
    UsageError,  // a one-line message was printed: exit 2
};

// Parses the command line (the program's name first; each argument the
// bytes of a path, see platform::CommandLineArguments). Help and version
// text go to stdout, usage errors to stderr, in the language it sets for the
// texts: --lang, else the environment's.
ParseStatus ParseBatchOptions(const std::vector<std::string>& arguments, BatchOptions& options);

}  // namespace cli
