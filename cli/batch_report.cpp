#include "cli/batch_report.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/support_files.h"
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

// File names are bytes; JSON is Unicode. Qt's file-name decoding is the one
// the rest of the program uses for display.
QString PathText(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromRawData(path.data(), static_cast<qsizetype>(path.size())));
}

QJsonValue OptionalText(const std::string& text, bool present)
{
    return present ? QJsonValue(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())))
                   : QJsonValue(QJsonValue::Null);
}

void AppendCount(std::string& out, const char* label, int value)
{
    out += label;
    out += ' ';
    out += std::to_string(value);
    out += '\n';
}

}  // namespace

std::string PageLine(const PageOutcome& page)
{
    std::string line = page.path;
    line += '\t';
    line += texts::StatusText(page.result);
    line += '\n';
    return line;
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
                for (std::size_t f = 0;
                     f < core::SupportFileNames.size() && copyIndex < report.copies.size();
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
    QJsonArray files;
    for (const PageOutcome& page : report.pages) {
        QJsonArray errors;
        for (const std::string& error : page.errors) errors.append(QString::fromStdString(error));
        const char* name = engine::ConvertResultName(page.result);
        files.append(QJsonObject{
            {"path", PathText(page.path)},
            {"result", name ? QJsonValue(QString::fromLatin1(name)) : QJsonValue(QJsonValue::Null)},
            {"code", engine::ToInt(page.result)},
            {"supportFolder", page.supportFolder.empty() ? QJsonValue(QJsonValue::Null)
                                                         : QJsonValue(PathText(page.supportFolder))},
            {"errors", errors},
        });
    }
    const Tally& t = report.tally;
    const QJsonObject tally{
        {"totalFiles", t.totalFiles},
        {"convertedFiles", t.convertedFiles},
        {"olderThan40Files", t.olderThan40Files},
        {"failedFiles", t.failedFiles},
        {"nothingToConvertFiles", t.nothingToConvertFiles},
        {"invalidCodeFiles", t.invalidCodeFiles},
    };
    QJsonArray folders;
    for (const std::string& folder : report.supportFolders) folders.append(PathText(folder));
    QJsonArray copies;
    for (const CopyOutcome& copy : report.copies) {
        copies.append(QJsonObject{
            {"source", PathText(copy.source)},
            {"target", PathText(copy.target)},
            // null: not done (a dry run)
            {"ok", copy.state == CopyState::Planned ? QJsonValue(QJsonValue::Null)
                                                    : QJsonValue(copy.state == CopyState::Done)},
            {"error", OptionalText(copy.error, copy.state == CopyState::Failed)},
        });
    }
    QJsonArray unreadable;
    for (const std::string& folder : report.unreadableFolders) unreadable.append(PathText(folder));
    const QJsonObject root{
        {"files", files},
        {"tally", tally},
        {"supportFolders", folders},
        {"copies", copies},
        {"dryRun", dryRun},
        {"unreadableFolders", unreadable},
        {"interrupted", report.interrupted},
    };
    return QJsonDocument(root).toJson(QJsonDocument::Indented).toStdString();
}

}  // namespace cli
