#include "wizard/recovery_notice.h"

#include "core/support_files.h"
#include "resources/texts.h"
#include "wizard/dialogs/dlg_file_list.h"
#include "wizard/modal_seam.h"
#include "wizard/outcome_spelling.h"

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
    for (const core::StoppedRun& run : report.stopped)
        for (const std::string& line : texts::StoppedRunLines(run)) addLine(line);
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
    return report;
}

}  // namespace wizard
