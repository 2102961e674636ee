#pragma once
// The two forms of the batch command's report.
#include <cstdio>
#include <string>

#include "cli/batch_run.h"

namespace cli {

// One line per page: path (its bytes), a tab, the run's status text; with
// nullSeparated the path and the status each end in a NUL.
void WritePageLine(std::FILE* out, const std::string& path, engine::ConvertResult result,
                   engine::DeclineReason decline = engine::DeclineReason::None, bool nullSeparated = false);

// A file error's text, with the paths as they are given.
std::string FileErrorText(const core::FileError& error);

// A folder the scan could not read or a file it could not reach, with the
// system's reason, on one line.
std::string ScanProblemText(const core::ScanProblem& problem);

// Why the run wrote nothing: its journal could not be started.
std::string JournalErrorText(const core::ConversionReport& run);

// The copy error message of the wizard's copy page, on one line.
std::string CopyErrorMessage(const core::CopyOutcome& copy);

// What follows the page lines: the support folders with the state of their
// copies, then the six counts with the finished page's labels, and what the
// folder scan could not take, named and counted.
std::string TextSummary(const BatchReport& report, bool copyRequested, bool dryRun);

// The whole report as one JSON object (UTF-8, ends with a line break).
// withEdits: each converted page's entry lists its edits.
std::string JsonReport(const BatchReport& report, bool dryRun, bool withEdits = false);
// The same, written to out as it is made, in pieces of about a megabyte that
// each end at a line break.
void WriteJsonReport(std::FILE* out, const BatchReport& report, bool dryRun, bool withEdits = false);

// The name a page has in the headers of its diff ("a/" and "b/" go in
// front): the path as listed, without a leading "./" or "/".
std::string DiffName(const std::string& path);

// What a recovery put back and what it could not, one line each; empty when
// it found nothing to do.
std::string RecoveryText(const core::RecoveryReport& recovery);
// {"recovered": [...], "unrecovered": [...]} for --recover --json.
std::string RecoveryJson(const core::RecoveryReport& recovery);

// The outcome of --undo, as lines or as one JSON object (with "dryRun").
std::string UndoText(const core::UndoReport& undo);
std::string UndoJson(const core::UndoReport& undo, bool dryRun = false);

// What --undo --dry-run found the undo would do.
std::string UndoPlanText(const core::UndoReport& plan);

// The runs --recover --dry-run found a recovery would put right.
std::string RecoveryPlanText(const std::vector<core::RunSummary>& runs);
std::string RecoveryPlanJson(const std::vector<core::RunSummary>& runs);

// The runs of --list-runs: one line each (id, start time, state, pages,
// whether it can be undone), or a JSON array.
std::string RunListText(const std::vector<core::RunSummary>& runs);
std::string RunListJson(const std::vector<core::RunSummary>& runs);

}  // namespace cli
