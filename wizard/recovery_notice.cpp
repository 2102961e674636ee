#include "wizard/recovery_notice.h"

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
    for (const core::UnrecoveredPage& page : report.failed) {
        const texts::Worded message = texts::UnrecoveredPageMessage(page, kSpelling);
        seam::MessageBoxText(QString::fromStdString(message.text), QMessageBox::Ok, QMessageBox::Warning,
                             message.id);
    }
    return report;
}

}  // namespace wizard
