#include "cli/batch_report.h"

#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "core/support_files.h"
#include "engine/platform/error_text.h"
#include "engine/platform/path_text.h"
#include "resources/texts.h"

namespace cli {
namespace {

// The finished page's row labels, and the copy page's note for folders
// whose runtime files are still to be copied.
constexpr const char* kTotalLabel = "总计已处理的文件:";
constexpr const char* kConvertedLabel = "发现并转换的 4.x 或 5.x 版本:";
constexpr const char* kOlderThan40Label = "早于 4.0 版本的菜单:";
constexpr const char* kFailedLabel = "转换失败的文件:";
constexpr const char* kNothingToConvertLabel = "没有需要转换的文件:";
constexpr const char* kInvalidCodeLabel = "无效的代码:";
constexpr const char* kFoldersToCopyNote = "相关的支持文件必须被复制到下列文件夹。";

using texts::TextId;

// File names are bytes; JSON is Unicode: paths go in their display form.
std::string PathText(const std::string& path)
{
    return platform::DisplayPath(path);
}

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

std::string FailureReason(int error)
{
    // A copy that no longer holds the page's old bytes is no system error.
    return error ? platform::SystemErrorText(error) : std::string(texts::Text(TextId::CopyNoLongerOld));
}

std::string UndoLeftText(const core::UndoReport::Left& left)
{
    switch (left.reason) {
        case core::UndoReport::Reason::PageChanged:
            return texts::Format(TextId::UndoPageChanged, left.path);
        case core::UndoReport::Reason::BackupMissing:
            return texts::Format(TextId::UndoBackupMissing, left.path, left.backup);
        case core::UndoReport::Reason::BackupChanged:
            return texts::Format(TextId::UndoBackupChanged, left.path, left.backup);
        case core::UndoReport::Reason::WriteFailed:
            break;
    }
    return texts::Format(TextId::UndoWriteFailed, left.path, platform::SystemErrorText(left.error));
}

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

std::string TimeText(std::int64_t seconds)
{
    using namespace std::chrono;
    const sys_seconds at{std::chrono::seconds(seconds)};
    const auto day = floor<days>(at);
    const year_month_day date{day};
    const hh_mm_ss<std::chrono::seconds> time{at - day};
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d UTC", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}

void AppendCount(std::string& out, const char* label, int value)
{
    out += label;
    out += ' ';
    out += std::to_string(value);
    out += '\n';
}

}  // namespace

void WritePageLine(std::FILE* out, const std::string& path, engine::ConvertResult result)
{
    std::fwrite(path.data(), 1, path.size(), out);
    std::fputc('\t', out);
    std::fputs(texts::StatusText(result), out);
    std::fputc('\n', out);
}

std::string FileErrorText(const core::FileError& error)
{
    return texts::FileErrorMessage(error.kind, error.path, error.backupPath);
}

std::string CopyErrorMessage(const CopyOutcome& copy)
{
    // The line break of the message box becomes a blank; it goes from the
    // pattern, so that the paths and the system's text stay as they are.
    std::string pattern = texts::Text(TextId::ErrorCopyingFile);
    for (std::size_t at = pattern.find("\r\n"); at != std::string::npos; at = pattern.find("\r\n", at))
        pattern.replace(at, 2, " ");
    return texts::Format(pattern, copy.source, copy.target, copy.error);
}

std::string TextSummary(const BatchReport& report, bool copyRequested, bool dryRun)
{
    std::string out;
    if (!report.supportFolders.empty()) {
        out += '\n';
        const bool copied = copyRequested && !dryRun;
        out += copied ? texts::Text(TextId::PageCopySupportFilesTitle) : kFoldersToCopyNote;
        out += '\n';
        std::size_t copyIndex = 0;
        for (const std::string& folder : report.supportFolders) {
            out += folder;
            if (copied) {
                bool allDone = true;
                for (std::size_t f = 0; f < core::SupportFileNames.size() && copyIndex < report.copies.size();
                     ++f, ++copyIndex)
                    allDone = allDone && report.copies[copyIndex].state == CopyState::Done;
                out += '\t';
                out += texts::Text(allDone ? TextId::StatusDone : TextId::StatusFailed);
            }
            out += '\n';
        }
    }
    out += '\n';
    const Tally& t = report.tally;
    AppendCount(out, kTotalLabel, t.totalFiles);
    AppendCount(out, kConvertedLabel, t.convertedFiles);
    AppendCount(out, kOlderThan40Label, t.olderThan40Files);
    AppendCount(out, kFailedLabel, t.failedFiles);
    AppendCount(out, kNothingToConvertLabel, t.nothingToConvertFiles);
    AppendCount(out, kInvalidCodeLabel, t.invalidCodeFiles);
    return out;
}

std::string JsonReport(const BatchReport& report, bool dryRun)
{
    using nlohmann::json;
    json files = json::array();
    for (const PageOutcome& page : report.pages) {
        json errors = json::array();
        for (const core::FileError& error : page.errors)
            errors.push_back(texts::FileErrorMessage(
                error.kind, PathText(error.path),
                error.backupPath.empty() ? std::string() : PathText(error.backupPath)));
        const char* name = engine::ConvertResultName(page.result);
        files.push_back({
            {"path", report.list.Display(page.entry)},
            {"result", name ? json(name) : json(nullptr)},
            {"code", engine::ToInt(page.result)},
            {"supportFolder",
             page.supportFolder.empty() ? json(nullptr) : json(PathText(page.supportFolder))},
            {"errors", std::move(errors)},
        });
    }
    const Tally& t = report.tally;
    const json tally{
        {"totalFiles", t.totalFiles},
        {"convertedFiles", t.convertedFiles},
        {"olderThan40Files", t.olderThan40Files},
        {"failedFiles", t.failedFiles},
        {"nothingToConvertFiles", t.nothingToConvertFiles},
        {"invalidCodeFiles", t.invalidCodeFiles},
    };
    json folders = json::array();
    for (const std::string& folder : report.supportFolders) folders.push_back(PathText(folder));
    json copies = json::array();
    for (const CopyOutcome& copy : report.copies) {
        copies.push_back({
            {"source", PathText(copy.source)},
            {"target", PathText(copy.target)},
            // null: not done (a dry run)
            {"ok", copy.state == CopyState::Planned ? json(nullptr) : json(copy.state == CopyState::Done)},
            {"error", copy.state == CopyState::Failed ? json(copy.error) : json(nullptr)},
        });
    }
    json unreadable = json::array();
    for (const std::string& folder : report.unreadableFolders) unreadable.push_back(PathText(folder));
    const json root{
        {"files", std::move(files)},
        {"tally", tally},
        {"supportFolders", std::move(folders)},
        {"copies", std::move(copies)},
        {"dryRun", dryRun},
        {"unreadableFolders", std::move(unreadable)},
        {"interrupted", report.interrupted},
        {"recovered", RecoveredJson(report.recovery)},
        {"unrecovered", UnrecoveredJson(report.recovery)},
    };
    // A system text that is no UTF-8 must not break the report.
    return root.dump(4, ' ', false, json::error_handler_t::replace) + "\n";
}

std::string RecoveryText(const core::RecoveryReport& recovery)
{
    std::string out;
    if (!recovery.restored.empty()) {
        out += texts::Format(TextId::RecoveredPages, recovery.restored.size());
        out += '\n';
        for (const std::string& path : recovery.restored) out += path + '\n';
    }
    for (const core::UnrecoveredPage& page : recovery.failed) {
        out += page.copy.empty()
                   ? texts::Format(TextId::RecoveryFailedNoCopy, page.path)
                   : texts::Format(TextId::RecoveryFailed, page.path, FailureReason(page.error), page.copy);
        out += '\n';
    }
    return out;
}

std::string RecoveryJson(const core::RecoveryReport& recovery)
{
    const nlohmann::json root{{"recovered", RecoveredJson(recovery)},
                              {"unrecovered", UnrecoveredJson(recovery)}};
    return root.dump(4, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::string UndoText(const core::UndoReport& undo)
{
    using Status = core::UndoReport::Status;
    std::string out;
    switch (undo.status) {
        case Status::Done:
            out = texts::Format(TextId::UndoneOutcome, undo.undone.size()) + "\n";
            for (const std::string& path : undo.undone) out += path + '\n';
            for (const core::UndoReport::Left& left : undo.left) out += UndoLeftText(left) + '\n';
            return out;
        case Status::NoRun:
            return std::string(texts::Text(TextId::UndoNoRun)) + "\n";
        case Status::NoBackups:
            return std::string(texts::Text(TextId::UndoNoBackups)) + "\n";
        case Status::NotFinished:
            return texts::Format(TextId::UndoNotFinished, undo.runId) + "\n";
        case Status::AlreadyUndone:
            return texts::Format(TextId::UndoAlreadyDone, undo.runId) + "\n";
        case Status::Busy:
            return texts::Format(TextId::UndoBusy, undo.runId) + "\n";
        case Status::JournalError:
            break;
    }
    return texts::Format("html-convertor-cli: cannot write the journal of run %1: %2", undo.runId,
                         platform::SystemErrorText(undo.error)) +
           "\n";
}

std::string UndoJson(const core::UndoReport& undo)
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
                        {"message", UndoLeftText(page)}});
    const json root{{"run", undo.runId.empty() ? json(nullptr) : json(undo.runId)},
                    {"status", kStatus[static_cast<int>(undo.status)]},
                    {"message", undo.status == Status::Done ? json(nullptr) : json(UndoText(undo))},
                    {"undone", std::move(undone)},
                    {"left", std::move(left)}};
    return root.dump(4, ' ', false, json::error_handler_t::replace) + "\n";
}

std::string RunListText(const std::vector<core::RunSummary>& runs)
{
    std::string out;
    for (const core::RunSummary& run : runs) {
        out += texts::Format("%1\t%2\t%3\t%4 pages, %5 converted%6\t%7\n", run.id, TimeText(run.startTime),
                             StateName(run.state), run.pages, run.converted,
                             run.backup ? ", backups" : ", no backups",
                             run.canUndo        ? "can be undone"
                             : run.undoFinished ? "undone"
                                                : "cannot be undone");
    }
    return out;
}

std::string RunListJson(const std::vector<core::RunSummary>& runs)
{
    using nlohmann::json;
    json list = json::array();
    for (const core::RunSummary& run : runs)
        list.push_back({{"run", run.id},
                        {"time", run.startTime},
                        {"state", StateName(run.state)},
                        {"backup", run.backup},
                        {"pages", run.pages},
                        {"converted", run.converted},
                        {"undone", run.undone},
                        {"canUndo", run.canUndo}});
    return list.dump(4) + "\n";
}

}  // namespace cli
