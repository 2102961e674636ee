#include "cli/batch_report.h"

#include <cstdio>
#include <ctime>
#include <functional>
#include <nlohmann/json.hpp>

#include "cli/console.h"
#include "core/support_files.h"
#include "core/support_folders.h"
#include "engine/platform/error_text.h"
#include "engine/platform/path_text.h"
#include "engine/platform/utf8.h"
#include "resources/texts.h"

namespace cli {
namespace {

using texts::TextId;

// A path in the text report: the bytes as the shell passed them; on
// Windows, where they are UTF-8, with the separator Windows users read.
std::string ShownPath(const std::string& path)
{
#ifdef _WIN32
    return platform::DisplayPath(path);
#else
    return path;
#endif
}

// File names are bytes; JSON is Unicode: paths go in their display form.
std::string PathText(const std::string& path)
{
    return platform::DisplayPath(path);
}

// How the text report spells what an outcome names; the file errors in
// JSON name their paths in the display form.
constexpr texts::Spelling kSpelling{ShownPath, platform::SystemErrorText};
constexpr texts::Spelling kJsonSpelling{PathText, platform::SystemErrorText};

nlohmann::json RecoveredJson(const core::RecoveryReport& recovery)
{
    nlohmann::json restored = nlohmann::json::array();
    for (const std::string& path : recovery.restored) restored.push_back(PathText(path));
    return restored;
}

nlohmann::json UnrecoveredJson(const core::RecoveryReport& recovery)
{
    using nlohmann::json;
    json failed = json::array();
    for (const core::UnrecoveredPage& page : recovery.failed)
        failed.push_back(
            {{"path", PathText(page.path)},
             {"copy", page.copy.empty() ? json(nullptr) : json(PathText(page.copy))},
             {"error", page.error ? json(platform::SystemErrorText(page.error)) : json(nullptr)}});
    return failed;
}

nlohmann::json MissingJson(const core::RecoveryReport& recovery)
{
    nlohmann::json missing = nlohmann::json::array();
    for (const std::string& path : recovery.missing) missing.push_back(PathText(path));
    return missing;
}

nlohmann::json PathsJson(const std::vector<std::string>& paths)
{
    nlohmann::json list = nlohmann::json::array();
    for (const std::string& path : paths) list.push_back(PathText(path));
    return list;
}

nlohmann::json StoppedRunsJson(const core::RecoveryReport& recovery)
{
    nlohmann::json runs = nlohmann::json::array();
    for (const core::StoppedRun& run : recovery.stopped)
        runs.push_back({{"run", run.id},
                        {"undo", run.undo},
                        {"converted", run.converted},
                        {"restored", run.restored},
                        {"supportNotCopied", run.supportNotCopied},
                        {"supportFolders", PathsJson(run.supportFolders)},
                        {"copyPending", run.copyPending},
                        {"copyCompleted", run.copyCompleted},
                        {"canUndo", run.canUndo}});
    return runs;
}

// The state's name in JSON (fixed) and its word in the text list.
const char* StateName(core::RunState state)
{
    switch (state) {
        case core::RunState::Finished:
            return "finished";
        case core::RunState::Recovered:
            return "recovered";
        case core::RunState::Running:
            break;
    }
    return "running";
}

// The state's word in the run list: what the run is doing or how it ended.
TextId StateText(const core::RunSummary& run)
{
    if (run.copyPending && !run.busy) return TextId::RunStateCopyStopped;
    switch (run.state) {
        case core::RunState::Finished:
            return run.stopped ? TextId::RunStateStopped : TextId::RunStateFinished;
        case core::RunState::Recovered:
            return TextId::RunStateRecovered;
        case core::RunState::Running:
            break;
    }
    if (run.undoUnderWay) return run.busy ? TextId::RunStateUndoUnderWay : TextId::RunStateUndoWaiting;
    return run.busy ? TextId::RunStateRunning : TextId::RunStateWaiting;
}

std::string TimeText(std::int64_t seconds)
{
    // The user's own clock, as every other time on the system is shown.
    const std::time_t at = static_cast<std::time_t>(seconds);
    char text[40] = "";
    if (const std::tm* local = std::localtime(&at))
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", local);
    return text;
}

std::string Base64(std::string_view bytes)
{
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned int v = static_cast<unsigned char>(bytes[i]) << 16 |
                               static_cast<unsigned char>(bytes[i + 1]) << 8 |
                               static_cast<unsigned char>(bytes[i + 2]);
        out += kDigits[v >> 18];
        out += kDigits[(v >> 12) & 63];
        out += kDigits[(v >> 6) & 63];
        out += kDigits[v & 63];
    }
    if (i < bytes.size()) {
        const bool two = i + 1 < bytes.size();
        const unsigned int v = static_cast<unsigned char>(bytes[i]) << 16 |
                               (two ? static_cast<unsigned char>(bytes[i + 1]) << 8 : 0);
        out += kDigits[v >> 18];
        out += kDigits[(v >> 12) & 63];
        out += two ? kDigits[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// An edit as JSON: its text as a string when it is UTF-8, else in base64
// with "base64": true (a GBK caption is no UTF-8).
nlohmann::json EditJson(const engine::Edit& edit)
{
    nlohmann::json entry{{"offset", edit.offset}, {"length", edit.length}};
    if (platform::utf8::IsValid(edit.text)) {
        entry["text"] = edit.text;
    } else {
        entry["text"] = Base64(edit.text);
        entry["base64"] = true;
    }
    return entry;
}

void AppendCount(std::string& out, TextId label, int value)
{
    out += texts::Text(label);
    out += ' ';
    out += std::to_string(value);
    out += '\n';
}

}  // namespace

void WritePageLine(std::FILE* out, const std::string& path, engine::ConvertResult result,
                   engine::DeclineReason decline, bool nullSeparated)
{
    // With -0 a name may hold any byte but NUL: path and status each end in one.
    std::string line = ShownPath(path);
    line += nullSeparated ? '\0' : '\t';
    line += texts::StatusText(result, decline);
    line += nullSeparated ? '\0' : '\n';
    WriteText(out, line);
}

std::string FileErrorText(const core::FileError& error)
{
    return texts::FileErrorMessage(error, kSpelling);
}

std::string ScanProblemText(const core::ScanProblem& problem)
{
    return texts::Format(problem.folder ? TextId::CliCannotReadFolder : TextId::CliCannotReachFile,
                         "html-convertor-cli", ShownPath(problem.path), platform::SystemErrorText(problem.error));
}

std::string JournalErrorText(const core::ConversionReport& run)
{
    return run.journalError != 0 ? texts::JournalUnwritableMessage(run, kSpelling)
                                 : texts::JournalEndUnwritableMessage(run, kSpelling);
}

std::string CopyErrorMessage(const core::CopyOutcome& copy)
{
    // The line break of the message box becomes a blank; it goes from the
    // pattern, so that the paths and the system's text stay as they are.
    std::string pattern = texts::Text(TextId::ErrorCopyingFile);
    for (std::size_t at = pattern.find("\r\n"); at != std::string::npos; at = pattern.find("\r\n", at))
        pattern.replace(at, 2, " ");
    return texts::Format(pattern, ShownPath(copy.source), ShownPath(copy.target),
                         platform::SystemErrorText(copy.systemError));
}

std::string TextSummary(const BatchReport& report, bool copyRequested, bool dryRun)
{
    std::string out;
    const std::vector<std::string>& supportFolders = report.run.supportFolders;
    if (!supportFolders.empty()) {
        out += '\n';
        const bool copied = copyRequested && !dryRun;
        out +=
            copied ? texts::Text(TextId::PageCopySupportFilesTitle) : texts::Text(TextId::FoldersToCopyNote);
        out += '\n';
        std::size_t copyIndex = 0;
        for (const std::string& folder : supportFolders) {
            out += folder;
            if (copied) {
                // Done only when each of its files was copied: a stop (or a
                // run that never came to the copy) leaves a folder not copied.
                std::size_t done = 0, made = 0;
                for (std::size_t f = 0; f < core::SupportFileNames.size() && copyIndex < report.copies.size();
                     ++f, ++copyIndex, ++made)
                    done += report.copies[copyIndex].state == core::CopyState::Done;
                out += '\t';
                out += texts::Text(done == core::SupportFileNames.size() ? TextId::StatusDone
                                   : made == core::SupportFileNames.size() ? TextId::StatusFailed
                                                                           : TextId::StatusNotCopied);
            }
            out += '\n';
        }
    }
    out += '\n';
    const core::RunTally& t = report.run.tally;
    AppendCount(out, TextId::SummaryTotal, t.totalFiles);
    AppendCount(out, TextId::SummaryConverted, t.convertedFiles);
    AppendCount(out, TextId::SummaryOlderThan40, t.olderThan40Files);
    AppendCount(out, TextId::SummaryFailed, t.failedFiles);
    AppendCount(out, TextId::SummaryNothingToConvert, t.nothingToConvertFiles);
    AppendCount(out, TextId::SummaryInvalidCode, t.invalidCodeFiles);
    // What a script needs to take the run back.
    if (!report.RunId().empty()) {
        out += texts::Format(TextId::RunIdLine, report.RunId()) + '\n';
        out += (report.CanUndo() ? texts::Format(TextId::RecoveredRunCanUndo, report.RunId())
                                 : texts::Text(TextId::RunNotUndoable)) +
               std::string("\n");
    }
    // The scan's gaps, named again where the report ends: a page left out
    // is never left unsaid.
    const std::pair<TextId, const std::vector<std::string>*> gaps[] = {
        {TextId::SummaryUnreadableFolders, &report.unreadableFolders},
        {TextId::SummaryUnreachableFiles, &report.unreachableFiles}};
    for (const auto& [label, paths] : gaps) {
        if (paths->empty()) continue;
        AppendCount(out, label, static_cast<int>(paths->size()));
        for (const std::string& path : *paths) out += ShownPath(path) + '\n';
    }
    return out;
}

std::string DiffName(const std::string& path)
{
    std::string_view name(path);
    for (;;) {
        if (name.substr(0, 2) == "./")
            name.remove_prefix(2);
        else if (!name.empty() && name.front() == '/')
            name.remove_prefix(1);
        else
            break;
    }
    return std::string(name);
}

namespace {

// The report's strings as the JSON library writes them (no ASCII escaping,
// control characters as \u00xx); a string that is no UTF-8 goes through the
// library itself, so that its replacement characters come out alike.
void AppendJsonString(std::string& out, std::string_view text)
{
    if (!platform::utf8::IsValid(text)) {
        out += nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        return;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(text.data() + plain, i - plain);
        plain = i + 1;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            default:
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 15];
                break;
        }
    }
    out.append(text.data() + plain, text.size() - plain);
    out += '"';
}

// What a report of many pages is handed on in: pieces of about this size,
// each ending at a line break.
constexpr std::size_t kReportPiece = 1u << 20;

// The entries of "files", each as the JSON library would indent it at its
// place in the report (keys in byte order). Written straight into a buffer
// that goes to flush whenever it is full: a site of 100,000 pages would
// otherwise build a tree of a million values only to print it.
void AppendFileEntries(std::string& out, const BatchReport& report, bool withEdits,
                       const std::function<void(std::string&)>& flush)
{
    const std::vector<std::size_t> reached = report.Reached();
    if (reached.empty()) {
        out += "[]";
        return;
    }
    constexpr std::string_view kKey = ",\n            \"";
    out += "[\n";
    bool first = true;
    for (const std::size_t index : reached) {
        const core::PageOutcome& page = report.run.outcomes[index];
        if (!first) out += ",\n";
        first = false;
        if (out.size() >= kReportPiece) flush(out);
        out += "        {\n            \"code\": ";
        out += std::to_string(engine::ToInt(page.result));
        // A page never read (skipped as read-only, not opened) has no code page.
        const bool read = page.encoding.source != engine::CodePageSource::None;
        out += kKey;
        out += "codePage\": ";
        out += read ? std::to_string(page.encoding.codePage) : std::string("null");
        out += kKey;
        out += "codePageSource\": ";
        if (read)
            AppendJsonString(out, engine::CodePageSourceName(page.encoding.source));
        else
            out += "null";
        if (withEdits && page.result == engine::ConvertResult::Converted) {
            nlohmann::json edits = nlohmann::json::array();
            if (index < report.edits.size())
                for (const engine::Edit& edit : report.edits[index]) edits.push_back(EditJson(edit));
            // Dumped on its own, then indented to its depth in the report.
            const std::string text = edits.dump(4, ' ', false, nlohmann::json::error_handler_t::replace);
            out += kKey;
            out += "edits\": ";
            for (const char c : text) {
                out += c;
                if (c == '\n') out.append(12, ' ');
            }
        }
        out += kKey;
        out += "errors\": ";
        if (page.errors.empty()) {
            out += "[]";
        } else {
            out += "[\n";
            for (std::size_t e = 0; e < page.errors.size(); ++e) {
                if (e > 0) out += ",\n";
                out.append(16, ' ');
                AppendJsonString(out, texts::FileErrorMessage(page.errors[e], kJsonSpelling));
            }
            out += "\n            ]";
        }
        out += kKey;
        out += "path\": ";
        AppendJsonString(out, report.list.Display(index));
        // A name that is no UTF-8 shows U+FFFD in "path"; its exact bytes go beside it.
        if (const std::string& bytes = report.list.Path(index); !platform::utf8::IsValid(bytes)) {
            out += kKey;
            out += "pathBase64\": ";
            AppendJsonString(out, Base64(bytes));
        }
        // Why a page whose menu could not be converted was declined, when the engine said.
        if (const char* reason = engine::DeclineReasonName(page.decline)) {
            out += kKey;
            out += "reason\": ";
            AppendJsonString(out, reason);
        }
        out += kKey;
        out += "result\": ";
        if (const char* name = engine::ConvertResultName(page.result))
            AppendJsonString(out, name);
        else
            out += "null";
        out += kKey;
        out += "supportFolder\": ";
        // One meaning: the folder of "supportFolders" that receives this
        // page's runtime files, as collected; null when none does.
        if (page.result == engine::ConvertResult::Converted && !page.supportFolder.empty()) {
            const std::string folder = core::SupportFolderCollector::Normalize(page.supportFolder);
            if (folder.empty())
                out += "null";
            else
                AppendJsonString(out, PathText(folder));
        } else {
            out += "null";
        }
        out += "\n        }";
    }
    out += "\n    ]";
}

// The whole report, handed to flush in pieces that end at a line break
// (flush empties the buffer it is given).
void BuildJsonReport(const BatchReport& report, bool dryRun, bool withEdits,
                     const std::function<void(std::string&)>& flush)
{
    using nlohmann::json;
    const core::RunTally& t = report.run.tally;
    const json tally{
        {"totalFiles", t.totalFiles},
        {"convertedFiles", t.convertedFiles},
        {"olderThan40Files", t.olderThan40Files},
        {"failedFiles", t.failedFiles},
        {"nothingToConvertFiles", t.nothingToConvertFiles},
        {"invalidCodeFiles", t.invalidCodeFiles},
    };
    json folders = json::array();
    for (const std::string& folder : report.run.supportFolders) folders.push_back(PathText(folder));
    json copies = json::array();
    for (const core::CopyOutcome& copy : report.copies) {
        copies.push_back({
            {"source", PathText(copy.source)},
            {"target", PathText(copy.target)},
            // null: not done (a dry run)
            {"ok", copy.state == core::CopyState::Planned ? json(nullptr)
                                                          : json(copy.state == core::CopyState::Done)},
            {"error", copy.state == core::CopyState::Failed
                          ? json(platform::SystemErrorText(copy.systemError))
                          : json(nullptr)},
        });
    }
    json unreadable = json::array();
    for (const std::string& folder : report.unreadableFolders) unreadable.push_back(PathText(folder));
    json unreachable = json::array();
    for (const std::string& file : report.unreachableFiles) unreachable.push_back(PathText(file));
    const json root{
        {"files", json::array()},  // written below, entry by entry
        {"tally", tally},
        {"supportFolders", std::move(folders)},
        {"copies", std::move(copies)},
        {"dryRun", dryRun},
        {"unreadableFolders", std::move(unreadable)},
        {"unreachableFiles", std::move(unreachable)},
        {"interrupted", report.interrupted},
        {"copyStopped", report.copyStopped},
        {"foldersLeft", PathsJson(report.foldersLeft)},
        {"run", report.RunId().empty() ? json(nullptr) : json(report.RunId())},
        {"canUndo", report.CanUndo()},
        {"undoCommand",
         report.CanUndo() ? json("html-convertor-cli --undo " + report.RunId()) : json(nullptr)},
        {"recovered", RecoveredJson(report.recovery)},
        {"unrecovered", UnrecoveredJson(report.recovery)},
        {"missing", MissingJson(report.recovery)},
        {"stoppedRuns", StoppedRunsJson(report.recovery)},
        // The journal failed during the run (it stopped there) or at its end.
        {"journalError", report.run.journalError == 0 && report.run.finishError == 0
                             ? json(nullptr)
                             : json(JournalErrorText(report.run))},
        {"journalStopped", report.run.journalStopped},
    };
    // A system text that is no UTF-8 must not break the report.
    const std::string rest = root.dump(4, ' ', false, json::error_handler_t::replace);
    // The only line break followed by exactly this is the top level's key:
    // inside a string a line break is written as an escape.
    constexpr std::string_view kFiles = "\n    \"files\": []";
    const std::size_t at = rest.find(kFiles);
    std::string out;
    out.reserve(kReportPiece + (kReportPiece >> 2));
    out.append(rest, 0, at + kFiles.size() - 2);
    AppendFileEntries(out, report, withEdits, flush);
    out.append(rest, at + kFiles.size());
    out += '\n';
    flush(out);
}

}  // namespace

std::string JsonReport(const BatchReport& report, bool dryRun, bool withEdits)
{
    std::string text;
    BuildJsonReport(report, dryRun, withEdits, [&text](std::string& piece) {
        text += piece;
        piece.clear();
    });
    return text;
}

void WriteJsonReport(std::FILE* out, const BatchReport& report, bool dryRun, bool withEdits)
{
    BuildJsonReport(report, dryRun, withEdits, [out](std::string& piece) {
        WriteText(out, piece);
        piece.clear();
    });
}

std::string RecoveryText(const core::RecoveryReport& recovery)
{
    std::string out;
    for (const core::StoppedRun& run : recovery.stopped)
        for (const std::string& line : texts::StoppedRunLines(run)) out += line + '\n';
    if (!recovery.missing.empty()) {
        // One report for them all: a site that moved is one fault, not one per page.
        out += texts::Format(TextId::RecoveryPagesMissing, recovery.missing.size()) + '\n';
        for (const std::string& path : recovery.missing) out += ShownPath(path) + '\n';
    }
    if (!recovery.restored.empty()) {
        out += texts::Format(TextId::RecoveredPages, recovery.restored.size());
        out += '\n';
        for (const std::string& path : recovery.restored) out += ShownPath(path) + '\n';
    }
    for (const core::UnrecoveredPage& page : recovery.failed)
        out += texts::UnrecoveredPageMessage(page, kSpelling).text + '\n';
    return out;
}

std::string RecoveryJson(const core::RecoveryReport& recovery)
{
    const nlohmann::json root{{"recovered", RecoveredJson(recovery)},
                              {"unrecovered", UnrecoveredJson(recovery)},
                              {"missing", MissingJson(recovery)},
                              {"runs", StoppedRunsJson(recovery)}};
    return root.dump(4, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::string UndoText(const core::UndoReport& undo)
{
    std::string out = texts::UndoOutcome(undo, kSpelling, "\n").text + '\n';
    if (undo.status != core::UndoReport::Status::Done) return out;
    for (const std::string& path : undo.undone) out += ShownPath(path) + '\n';
    for (const core::UndoReport::Left& left : undo.left) out += texts::UndoLeftLine(left, kSpelling) + '\n';
    return out;
}

std::string UndoPlanText(const core::UndoReport& plan)
{
    if (plan.status != core::UndoReport::Status::Done) return UndoText(plan);
    std::string out = texts::Format(TextId::UndoPlanHeading, plan.runId, plan.undone.size()) + '\n';
    for (const std::string& path : plan.undone) out += ShownPath(path) + '\n';
    for (const core::UndoReport::Left& left : plan.left) out += texts::UndoLeftLine(left, kSpelling) + '\n';
    if (plan.filesRemoved + plan.filesRestored > 0)
        out += texts::Format(TextId::UndoPlanFiles, plan.filesRemoved, plan.filesRestored) + '\n';
    return out;
}

std::string RecoveryPlanText(const std::vector<core::RunSummary>& runs)
{
    if (runs.empty()) return texts::Text(TextId::RecoveryPlanNone) + std::string("\n");
    std::string out;
    for (const core::RunSummary& run : runs) {
        out += texts::Format(TextId::RecoveryPlanRun, run.id, TimeText(run.startTime), run.totals.pages,
                             run.totals.converted) +
               '\n';
        // The runtime copy it still owes, and where.
        if (run.copyPending) {
            out += texts::Text(TextId::RecoveryPlanCopy) + std::string("\n");
            for (const std::string& folder : run.copyFolders) out += "  " + ShownPath(folder) + '\n';
        }
    }
    return out;
}

std::string RecoveryPlanJson(const std::vector<core::RunSummary>& runs)
{
    using nlohmann::json;
    json list = json::array();
    for (const core::RunSummary& run : runs)
        list.push_back({{"run", run.id},
                        {"time", run.startTime},
                        {"undo", run.undoStopped},
                        {"pages", run.totals.pages},
                        {"converted", run.totals.converted},
                        {"copyPending", run.copyPending},
                        {"copyFolders", PathsJson(run.copyFolders)}});
    const json root{{"dryRun", true}, {"runs", std::move(list)}};
    return root.dump(4, ' ', false, json::error_handler_t::replace) + "\n";
}

std::string UndoJson(const core::UndoReport& undo, bool dryRun)
{
    using nlohmann::json;
    using Status = core::UndoReport::Status;
    static const char* const kStatus[] = {"done",          "noRun", "noBackups",   "notFinished",
                                          "alreadyUndone", "busy",  "journalError"};
    static const char* const kReason[] = {"pageChanged", "backupMissing", "backupChanged", "writeFailed"};
    json undone = json::array();
    for (const std::string& path : undo.undone) undone.push_back(PathText(path));
    json left = json::array();
    for (const core::UndoReport::Left& page : undo.left)
        left.push_back({{"path", PathText(page.path)},
                        {"backup", PathText(page.backup)},
                        {"reason", kReason[static_cast<int>(page.reason)]},
                        {"message", texts::UndoLeftLine(page, kSpelling)}});
    const json root{{"run", undo.runId.empty() ? json(nullptr) : json(undo.runId)},
                    {"status", kStatus[static_cast<int>(undo.status)]},
                    {"message", undo.status == Status::Done ? json(nullptr) : json(UndoText(undo))},
                    {"undone", std::move(undone)},
                    {"filesRemoved", undo.filesRemoved},
                    {"filesRestored", undo.filesRestored},
                    {"left", std::move(left)},
                    {"stopped", undo.stopped},  // by a signal: --undo RUN completes it
                    {"dryRun", dryRun}};
    return root.dump(4, ' ', false, json::error_handler_t::replace) + "\n";
}

namespace {

TextId WhyNotText(const core::RunSummary& run)
{
    if (run.state == core::RunState::Running) return TextId::RunWhyRunning;
    if (!run.backup) return TextId::RunWhyNoBackups;
    if (run.undoFinished || (run.totals.undone > 0 && run.totals.undone >= run.totals.backups))
        return TextId::RunUndone;
    return TextId::RunWhyNothing;
}

}  // namespace

std::string RunListText(const std::vector<core::RunSummary>& runs)
{
    std::string out;
    for (const core::RunSummary& run : runs) {
        const core::RunTotals& t = run.totals;
        const std::string undo = run.CanUndo() ? texts::Text(TextId::RunCanBeUndone)
                                               : texts::Format(TextId::RunCannotBeUndoneWhy, texts::Text(WhyNotText(run)));
        out += texts::Format(
            TextId::RunListLine, run.id, TimeText(run.startTime), texts::Text(StateText(run)), t.pages,
            t.converted, texts::Text(run.backup ? TextId::RunWithBackups : TextId::RunWithoutBackups), undo);
        if (!t.folder.empty()) out += '\t' + texts::Format(TextId::RunListFolder, ShownPath(t.folder));
        if (t.filesAdded + t.filesReplaced > 0)
            out += '\t' + texts::Format(TextId::RunListFiles, t.filesAdded, t.filesReplaced);
        out += '\n';
    }
    return out;
}

std::string RunListJson(const std::vector<core::RunSummary>& runs)
{
    using nlohmann::json;
    static const char* const kWhy[] = {"running", "noBackups", "nothingToUndo", "undone"};
    json list = json::array();
    for (const core::RunSummary& run : runs) {
        const core::RunTotals& t = run.totals;
        const TextId why = WhyNotText(run);
        const char* const state = run.copyPending ? "copyStopped" : StateName(run.state);
        const char* whyName = why == TextId::RunWhyRunning     ? kWhy[0]
                              : why == TextId::RunWhyNoBackups ? kWhy[1]
                              : why == TextId::RunWhyNothing   ? kWhy[2]
                                                               : kWhy[3];
        list.push_back({{"run", run.id},
                        {"time", run.startTime},
                        {"state", state},
                        {"stopped", run.stopped},
                        {"underWay", run.busy},
                        {"undoUnderWay", run.undoUnderWay},
                        {"backup", run.backup},
                        {"folder", t.folder.empty() ? json(nullptr) : json(PathText(t.folder))},
                        {"pages", t.pages},
                        {"converted", t.converted},
                        {"backups", t.backups},
                        {"undone", t.undone},
                        {"filesAdded", t.filesAdded},
                        {"filesReplaced", t.filesReplaced},
                        {"filesUndone", t.filesUndone},
                        {"canUndo", run.CanUndo()},
                        {"whyNot", run.CanUndo() ? json(nullptr) : json(whyName)}});
    }
    return list.dump(4, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace cli
