#include "wizard/recovery_notice.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <climits>

#include "core/support_files.h"
#include "resources/texts.h"
#include "wizard/dialogs/dlg_file_list.h"
#include "wizard/modal_seam.h"
#include "wizard/outcome_spelling.h"
#include "wizard/path_bytes.h"
#include "wizard/run_worker.h"
#include "wizard/undo_with_progress.h"

namespace wizard {
namespace {

constexpr int kProgressIntervalMs = 50;

// On the copy's thread: counts the files begun, says whether to stop, and
// asks message 207 for a file that failed on the window's thread, the copy
// waiting for the answer.
class CopyObserver final : public core::RunObserver {
public:
    CopyObserver(RunWorker& worker, QProgressDialog& progress) : worker_(worker), progress_(progress) {}

    bool StopRequested() override { return worker_.StopRequested(); }

    void CopyStarted(std::size_t index, std::size_t total) override
    {
        (void)total;
        started.store(static_cast<int>(index) + 1, std::memory_order_relaxed);
    }

    core::CopyDecision CopyFailed(const core::CopyOutcome& copy) override
    {
        const QMessageBox::StandardButton answer = worker_.Ask<QMessageBox::StandardButton>(
            [this, copy] {
                ShowProgress();  // the state behind the question is current
                return seam::MessageBox(texts::TextId::ErrorCopyingFile,
                                        QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore,
                                        QMessageBox::Critical, wizard::DisplayText(copy.source),
                                        wizard::DisplayText(copy.target), seam::LastErrorText(copy.systemError));
            },
            QMessageBox::Abort);
        if (answer == QMessageBox::Retry) return core::CopyDecision::Retry;
        if (answer == QMessageBox::Abort) return core::CopyDecision::Abort;
        return core::CopyDecision::Skip;
    }

    // Window's thread.
    void ShowProgress()
    {
        const int value = started.load(std::memory_order_relaxed);
        if (progress_.value() != value) progress_.setValue(value);
    }

    std::atomic<int> started{0};

private:
    RunWorker& worker_;
    QProgressDialog& progress_;
};

// The runtime copy run owes, made now as the copy page makes it: on a thread
// of its own while a progress dialog shows how far it is. Stop ends it after
// the file under way; the run then waits for the next start.
core::CopyReport CopyWithProgress(QWidget* parent, const core::StoppedRun& run,
                                  const std::vector<std::string>& sources, const std::string& journalFolder)
{
    QProgressDialog progress(parent);
    progress.setObjectName(QStringLiteral("recoveryCopyProgress"));
    progress.setWindowTitle(QString::fromUtf8(texts::Text(texts::TextId::PageCopySupportFilesTitle)));
    progress.setLabelText(QCoreApplication::translate("RecoveryNotice", "正在把运行文件复制到转换 %1 的文件夹中")
                              .arg(QString::fromStdString(run.id)));
    progress.setCancelButtonText(QCoreApplication::translate("RecoveryNotice", "停止(&S)"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    progress.setMinimumDuration(0);
    // The full count: no 16-bit range that would wrap for very large sites.
    const long long total =
        static_cast<long long>(run.supportFolders.size()) * static_cast<long long>(sources.size());
    progress.setRange(0, static_cast<int>(std::clamp<long long>(total, 1, INT_MAX)));
    progress.setValue(0);
    progress.show();

    RunWorker worker;
    CopyObserver observer(worker, progress);
    QObject::connect(&progress, &QProgressDialog::canceled, &worker, &RunWorker::RequestStop);
    QTimer timer;
    timer.setInterval(kProgressIntervalMs);
    QObject::connect(&timer, &QTimer::timeout, &progress, [&observer] { observer.ShowProgress(); });
    // Nothing waits without an end: the copy always returns, and its end quits the loop.
    QEventLoop loop;
    QObject::connect(&worker, &RunWorker::Finished, &loop, &QEventLoop::quit);
    core::CopyReport report;
    worker.Start([&] { report = core::CopyRunSupportFiles(run.id, sources, observer, journalFolder); });
    timer.start();
    if (worker.IsRunning()) loop.exec();
    timer.stop();
    observer.ShowProgress();
    progress.hide();
    return report;
}

}  // namespace

core::RecoveryReport RecoverAtStart(QWidget* parent, const std::string& journalFolder,
                                    const std::vector<std::string>& sources)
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
        const std::vector<std::string> files = sources.empty() ? core::SupportFilePaths() : sources;
        const core::CopyReport copy = CopyWithProgress(parent, run, files, journalFolder);
        if (copy.stopped) {
            // Stopped: the run waits, and the next start offers the rest.
            std::string stopped = texts::Text(TextId::CopyStoppedFoldersLeft);
            for (const std::string& folder : core::FoldersWithoutAllFiles(run.supportFolders, files.size(), copy))
                stopped += "\r\n" + wizard::DisplayText(folder).toStdString();
            seam::MessageBoxText(QString::fromStdString(stopped), QMessageBox::Ok, QMessageBox::Warning,
                                 TextId::CopyStoppedFoldersLeft);
            continue;
        }
        // Files an Abort left untried count with those that could not be copied.
        std::size_t copied = 0;
        for (const core::CopyOutcome& outcome : copy.copies) copied += outcome.state == core::CopyState::Done;
        const std::size_t planned = copy.runId.empty() ? copy.copies.size() : run.supportFolders.size() * files.size();
        seam::MessageBox(TextId::RecoveredCopyCompleted, QMessageBox::Ok,
                         copied == planned ? QMessageBox::Information : QMessageBox::Warning, copied,
                         planned - copied);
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
