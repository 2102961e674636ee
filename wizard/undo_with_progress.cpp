/*
 * Asks first, then runs core::UndoRun on a worker std::thread while a local QEventLoop keeps the
 * window painting behind a window-modal progress dialog. Each progress callback is queued to the
 * dialog on the UI thread, and the thread's last step queues quit on the loop. After the join, the
 * outcome text is composed, the pages left are added to it, and it is shown in a message box, as a
 * warning unless the undo was clean.
 */
#include "wizard/undo_with_progress.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <thread>

#include "resources/texts.h"
#include "wizard/modal_seam.h"
#include "wizard/outcome_spelling.h"

namespace wizard {

UndoAsked AskAndUndoRun(QWidget* parent, const std::string& runId, const std::string& journalFolder, bool ask)
{
    using texts::TextId;
    UndoAsked asked;
    // A No returns asked with confirmed false and an empty report.
    if (ask && seam::AskNoByDefault(TextId::ConfirmUndoRun) != QMessageBox::Yes) return asked;
    asked.confirmed = true;
    // The window keeps painting and the dialog shows how far the undo is.
    // Nothing waits without an end: the worker always finishes, and its end
    // quits the loop.
    QProgressDialog progress(parent);
    // The button's text without its access key.
    progress.setWindowTitle(QString::fromUtf8(texts::Text(TextId::UndoRunButton))
                                .remove(QStringLiteral("(&U)"))
                                .remove(QLatin1Char('&')));
    progress.setLabelText(QString::fromUtf8(texts::Text(TextId::UndoProgress)));
    // No cancel button: the undo cannot be stopped once it started.
    progress.setCancelButton(nullptr);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    // A 0..0 range shows a busy indicator until the first callback sets a real maximum.
    progress.setRange(0, 0);
    progress.show();
    QEventLoop loop;
    core::UndoReport undo;
    // Locals are captured by reference; the join below comes before they go out of scope.
    std::thread worker([&] {
        undo = core::UndoRun(runId, journalFolder, [&progress](std::size_t done, std::size_t total) {
            QMetaObject::invokeMethod(
                &progress,
                [&progress, done, total] {
                    progress.setMaximum(static_cast<int>(total));
                    progress.setValue(static_cast<int>(done));
                },
                Qt::QueuedConnection);
        });
        // Queued rather than called: if the thread ends before exec starts, the quit still waits
        // in the queue and ends the loop.
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    progress.hide();

    using Status = core::UndoReport::Status;
    const texts::Worded outcome = texts::UndoOutcome(undo, kSpelling, "\r\n");
    asked.outcome = outcome.text;
    std::string text = outcome.text;
    // The pages left are added only to the shown text; asked.outcome keeps the outcome alone.
    if (undo.status == Status::Done)
        for (const core::UndoReport::Left& left : undo.left)
            text += "\r\n" + texts::UndoLeftLine(left, kSpelling);
    // A Done undo that left pages behind is still shown as a warning.
    const bool clean = undo.status == Status::Done && undo.left.empty();
    seam::MessageBoxText(QString::fromStdString(text), QMessageBox::Ok,
                         clean ? QMessageBox::Information : QMessageBox::Warning, outcome.id);
    asked.report = std::move(undo);
    return asked;
}

}  // namespace wizard
