#include "wizard/recovery_notice.h"

#include <QCoreApplication>

#include "core/support_files.h"
#include "resources/texts.h"
#include "wizard/dialogs/dlg_file_list.h"
#include "wizard/modal_seam.h"
#include "wizard/outcome_spelling.h"
#include "wizard/path_bytes.h"
#include "wizard/undo_with_progress.h"

namespace wizard {

core::RecoveryReport RecoverAtStart(QWidget* parent, const std::string& journalFolder)
{
    using texts::TextId;
    core::RecoveryReport report = core::RecoverUnfinishedRuns(journalFolder);
    // One box for all that was put right: the pages put back, and what each
    // stopped run had done (and whether it can be undone).
    std::string text;
    auto addLine = [&](const std::string& line) {
        if (!text.empty()) text += "\r\n";
        text += line;
    };
    if (!report.restored.empty()) addLine(texts::Format(TextId::RecoveredPages, report.restored.size()));
    // Each run with its site folder, and what it did; the batch command's
    // way to undo it is not for here: the wizard asks below.
    const std::vector<core::RunSummary> runs = report.stopped.empty() ? std::vector<core::RunSummary>{}
                                                                       : core::ListRuns(journalFolder);
    auto folderOf = [&runs](const std::string& id) {
        for (const core::RunSummary& run : runs)
            if (run.id == id) return run.totals.folder;
        return std::string();
    };
    for (const core::StoppedRun& run : report.stopped) {
        for (const std::string& line : texts::StoppedRunLines(run, false)) addLine(line);
        if (const std::string folder = folderOf(run.id); !folder.empty())
            addLine(QCoreApplication::translate("RecoveryNotice", "网站文件夹: %1")
                        .arg(wizard::DisplayText(folder))
                        .toStdString());
    }
    if (!text.empty()) {
        seam::MessageBoxText(QString::fromStdString(text), QMessageBox::Ok, QMessageBox::Information,
                             report.restored.empty() ? TextId::RecoveredRun : TextId::RecoveredPages);
    }
    if (!report.restored.empty()) {
        CDlgFileList dialog(parent);
        dialog.paths() = report.restored;
        dialog.Run();
    }
    if (!report.missing.empty()) {
        // A site that moved is one fault: one box, and the pages in a list.
        seam::MessageBox(TextId::RecoveryPagesMissing, QMessageBox::Ok, QMessageBox::Warning,
                         report.missing.size());
        CDlgFileList dialog(parent);
        dialog.paths() = report.missing;
        dialog.Run();
    }
    // A run whose runtime copy waits: its folders were named above; the copy now, or at a later start.
    for (const core::StoppedRun& run : report.stopped) {
        if (!run.copyPending) continue;
        if (seam::MessageBox(TextId::RecoveryCopyNow, QMessageBox::Yes | QMessageBox::No, QMessageBox::Question) !=
            QMessageBox::Yes)
            continue;
        core::RunObserver observer;
        const core::CopyReport copy =
            core::CopyRunSupportFiles(run.id, core::SupportFilePaths(), observer, journalFolder);
        std::size_t copied = 0;
        for (const core::CopyOutcome& outcome : copy.copies) copied += outcome.state == core::CopyState::Done;
        seam::MessageBox(TextId::RecoveredCopyCompleted, QMessageBox::Ok,
                         copied == copy.copies.size() ? QMessageBox::Information : QMessageBox::Warning, copied,
                         copy.copies.size() - copied);
    }
    for (const core::UnrecoveredPage& page : report.failed) {
        const texts::Worded message = texts::UnrecoveredPageMessage(page, kSpelling);
        seam::MessageBoxText(QString::fromStdString(message.text), QMessageBox::Ok, QMessageBox::Warning,
                             message.id);
    }
    // What can be taken back is offered there and then (No by default:
    // the pages keep their conversion).
    for (const core::StoppedRun& run : report.stopped) {
        if (!run.canUndo) continue;
        const QString question =
            QCoreApplication::translate("RecoveryNotice",
                                        "要现在撤销转换 %1 吗？\n网站文件夹: %2\n它转换的 %3 个页面将恢复原来的内容。")
                .arg(QString::fromStdString(run.id), wizard::DisplayText(folderOf(run.id)))
                .arg(run.converted);
        if (seam::MessageBoxText(question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Question,
                                 std::nullopt, QMessageBox::No) == QMessageBox::Yes)
            wizard::AskAndUndoRun(parent, run.id, journalFolder, false);
    }
    return report;
}

}  // namespace wizard
