#include "cli/batch_report.h"

#include <nlohmann/json.hpp>

#include "core/support_files.h"
#include "engine/platform/path_text.h"
#include "resources/texts.h"

namespace cli {
namespace {

using texts::TextId;

// File names are bytes; JSON is Unicode: paths go in their display form.
std::string PathText(const std::string& path)
{
    return platform::DisplayPath(path);
}

void AppendCount(std::string& out, TextId label, int value)
{
    out += texts::Text(label);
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
        out += copied ? texts::Text(TextId::PageCopySupportFilesTitle) : texts::Text(TextId::FoldersToCopyNote);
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
    AppendCount(out, TextId::SummaryTotal, t.totalFiles);
    AppendCount(out, TextId::SummaryConverted, t.convertedFiles);
    AppendCount(out, TextId::SummaryOlderThan40, t.olderThan40Files);
    AppendCount(out, TextId::SummaryFailed, t.failedFiles);
    AppendCount(out, TextId::SummaryNothingToConvert, t.nothingToConvertFiles);
    AppendCount(out, TextId::SummaryInvalidCode, t.invalidCodeFiles);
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
        {"files", std::move(files)},         {"tally", tally},   {"supportFolders", std::move(folders)},
        {"copies", std::move(copies)},       {"dryRun", dryRun}, {"unreadableFolders", std::move(unreadable)},
        {"interrupted", report.interrupted},
    };
    // A system text that is no UTF-8 must not break the report.
    return root.dump(4, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace cli
