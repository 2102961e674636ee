#include "wizard/recovery_notice.h"

#include "engine/platform/path_text.h"
#include "resources/texts.h"
#include "wizard/dialogs/dlg_file_list.h"
#include "wizard/modal_seam.h"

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
    for (const core::StoppedRun& run : report.stopped) {
        if (run.undo) {
            addLine(texts::Format(TextId::RecoveredUndo, run.id));
            continue;
        }
        addLine(texts::Format(TextId::RecoveredRun, run.id, run.converted, run.restored));
        if (run.supportNotCopied && run.converted > 0) addLine(texts::Text(TextId::RecoveredRunNotCopied));
        if (run.canUndo) addLine(texts::Format(TextId::RecoveredRunCanUndo, run.id));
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
    for (const core::UnrecoveredPage& page : report.failed) {
        const std::string path = platform::DisplayPath(page.path);
        if (page.copy.empty()) {
            seam::MessageBox(TextId::RecoveryFailedNoCopy, QMessageBox::Ok, QMessageBox::Warning, path);
        } else {
            const QString reason = page.error ? seam::LastErrorText(page.error)
                                              : QString::fromUtf8(texts::Text(TextId::CopyNoLongerOld));
            seam::MessageBox(TextId::RecoveryFailed, QMessageBox::Ok, QMessageBox::Warning, path, reason,
                             platform::DisplayPath(page.copy));
        }
    }
    return report;
}

}  // namespace wizard
