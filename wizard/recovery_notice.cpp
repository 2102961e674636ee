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
    if (!report.restored.empty()) {
        seam::MessageBox(TextId::RecoveredPages, QMessageBox::Ok, QMessageBox::Information,
                         report.restored.size());
        CDlgFileList dialog(parent);
        dialog.paths() = report.restored;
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
