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

bool IsUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        unsigned int code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            code = c & 0x07;
        } else {
            return false;
        }
        if (text.size() - i < length) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const unsigned char d = static_cast<unsigned char>(text[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            code = (code << 6) | (d & 0x3F);
        }
        // No overlong forms, no surrogates, nothing above U+10FFFF.
        if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
            (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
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
    if (IsUtf8(edit.text)) {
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
        out +=
            copied ? texts::Text(TextId::PageCopySupportFilesTitle) : texts::Text(TextId::FoldersToCopyNote);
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

std::string JsonReport(const BatchReport& report, bool dryRun, bool withEdits)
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
        json entry{
            {"path", report.list.Display(page.entry)},
            {"result", name ? json(name) : json(nullptr)},
            {"code", engine::ToInt(page.result)},
            {"supportFolder",
             page.supportFolder.empty() ? json(nullptr) : json(PathText(page.supportFolder))},
            {"errors", std::move(errors)},
        };
        if (withEdits && page.result == engine::ConvertResult::Converted) {
            json edits = json::array();
            for (const engine::Edit& edit : page.edits) edits.push_back(EditJson(edit));
            entry["edits"] = std::move(edits);
        }
        files.push_back(std::move(entry));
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
