/*
 * Shows the support folders with a choice between copying now and later, and on Next with copy-now
 * copies the support files on a RunWorker thread while a 50 ms timer mirrors the count of copies
 * begun into the progress bar. validatePage starts the copy and returns false; the worker's
 * Finished signal reaches OnCopyDone, which records in the wizard state the folders left without
 * all files and moves the wizard on by itself. The Observer runs on the worker and shares only the
 * atomic copiesStarted_ with the timer; the folder and source lists are set before Start, and the
 * report is read only after Finished.
 */
#include "wizard/pages/page_copy_support_files.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHeaderView>
#include <QProgressBar>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>
#include <QWizard>
#include <algorithm>
#include <climits>
#include <string>

#include "core/recovery.h"
#include "core/site_run.h"
#include "resources/texts.h"
#include "ui_page_copy_support_files.h"
#include "wizard/dialogs/dlg_file_list.h"
#include "wizard/modal_seam.h"
#include "wizard/path_bytes.h"
#include "wizard/preferences.h"
#include "wizard/run_worker.h"
#include "wizard/widgets/accessible.h"
#include "wizard/widgets/static_label.h"
#include "wizard/wizard_state.h"

namespace {

// How often the bar is refreshed while copying, about twenty times a second.
constexpr int kProgressIntervalMs = 50;

}  // namespace

// On the worker thread: counts the copies begun and asks message 207 for
// each failed one on the UI thread, the copy waiting for the answer.
class CPageCopySupportFiles::Observer final : public core::RunObserver {
public:
    Observer(CPageCopySupportFiles& page, RunWorker& worker) : page_(page), worker_(worker) {}

    bool StopRequested() override { return worker_.StopRequested(); }

    void CopyStarted(std::size_t index, std::size_t total) override
    {
        (void)total;
        // Stores index + 1 so the bar counts the copy now begun: the first copy (index 0) shows 1.
        // Relaxed order is enough because only this number is read.
        page_.copiesStarted_.store(static_cast<int>(index) + 1, std::memory_order_relaxed);
    }

    core::CopyDecision CopyFailed(const core::CopyOutcome& copy) override
    {
        // Blocks the worker until the UI thread has answered, and passes Abort as the fallback
        // answer, so a question that gets no answer ends the copy rather than skipping the file.
        const QMessageBox::StandardButton answer = worker_.Ask<QMessageBox::StandardButton>(
            [this, copy] {
                page_.ShowProgress();  // the state behind the question is current
                return seam::MessageBox(texts::TextId::ErrorCopyingFile,
                                        QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore,
                                        QMessageBox::Critical, wizard::DisplayText(copy.source),
                                        wizard::DisplayText(copy.target),
                                        seam::LastErrorText(copy.systemError));
            },
            QMessageBox::Abort);
        if (answer == QMessageBox::Retry) return core::CopyDecision::Retry;
        if (answer == QMessageBox::Abort) return core::CopyDecision::Abort;
        // Ignore, and any other button, skips this file and goes on with the next.
        return core::CopyDecision::Skip;
    }

private:
    CPageCopySupportFiles& page_;
    RunWorker& worker_;
};

CPageCopySupportFiles::CPageCopySupportFiles(WizardState& state, QWidget* parent)
    : CPropertyPageFixed(state, texts::TextId::PageCopySupportFilesTitle, parent),
      ui_(std::make_unique<Ui::PageCopySupportFiles>()),
      worker_(std::make_unique<RunWorker>())
{
    ui_->setupUi(this);
    progressTimer_ = new QTimer(this);
    progressTimer_->setInterval(kProgressIntervalMs);
    connect(progressTimer_, &QTimer::timeout, this, &CPageCopySupportFiles::ShowProgress);
    connect(worker_.get(), &RunWorker::Finished, this, &CPageCopySupportFiles::OnCopyDone);
    choiceGroup_ = new QButtonGroup(this);
    choiceGroup_->addButton(ui_->copyNowRadio, static_cast<int>(CopyChoice::Now));
    choiceGroup_->addButton(ui_->copyLaterRadio, static_cast<int>(CopyChoice::Later));
    ui_->bottomStack->setCurrentWidget(ui_->choicePage);

    const int stored = prefs::ReadInt(prefs::Key::CopySupportFiles);
    // Stored 0 and 1 map to Now and Later; any other value maps to Neither.
    copyChoice_ = stored == 0 ? CopyChoice::Now : stored == 1 ? CopyChoice::Later : CopyChoice::Neither;
    // Neither has id -1, which matches no button, so no radio button is checked.
    if (QAbstractButton* button = choiceGroup_->button(static_cast<int>(copyChoice_)))
        button->setChecked(true);

    ui_->folderList->headerItem()->setText(
        0, QString::fromUtf8(texts::Text(texts::TextId::FolderColumnHeading)));
    ui_->folderList->header()->setSectionsClickable(false);
    connect(ui_->viewFilesLink, &CStaticLink::Clicked, this, &CPageCopySupportFiles::ShowSupportFiles);
    ui_->progressBar->setAccessibleName(tr("复制进度"));
    a11y::SelectCurrentOnFocus(ui_->folderList);
}

CPageCopySupportFiles::~CPageCopySupportFiles()
{
    AbandonCopy();
}

void CPageCopySupportFiles::AbandonCopy()
{
    worker_->Abandon();
}

void CPageCopySupportFiles::initializePage()
{
    if (shown_) return;  // back from the finished page is impossible; the folders never change
    shown_ = true;
    ui_->folderList->header()->resizeSection(0, prefs::ReadInt(prefs::Key::FolderListCol0));
    QList<QTreeWidgetItem*> items;
    for (const std::string& folder : State().supportFolders) {
        const QString text = wizard::DisplayText(folder);
        auto* item = new QTreeWidgetItem(QStringList{text});
        item->setToolTip(0, text);
        items.append(item);
    }
    ui_->folderList->addTopLevelItems(items);
}

void CPageCopySupportFiles::StorePreferences()
{
    // The page was never shown, so nothing was read from it and the stored choice and column width
    // stay as they were.
    if (!shown_) return;
    prefs::WriteInt(prefs::Key::CopySupportFiles, static_cast<int>(copyChoice_));
    prefs::WriteInt(prefs::Key::FolderListCol0, ui_->folderList->header()->sectionSize(0));
}

void CPageCopySupportFiles::ReadChoiceFromButtons()
{
    const int checked = choiceGroup_->checkedId();  // -1 when neither is selected
    copyChoice_ = checked == 0 ? CopyChoice::Now : checked == 1 ? CopyChoice::Later : CopyChoice::Neither;
}

void CPageCopySupportFiles::ShowSupportFiles()
{
    CDlgFileList dialog(window());
    dialog.paths() = State().supportFilePaths;
    dialog.Run();
}

bool CPageCopySupportFiles::isComplete() const
{
    return !copying_;
}

bool CPageCopySupportFiles::validatePage()
{
    if (copied_) return true;  // the copy ended: on to the finished page
    // A second Next while copying is refused; isComplete already keeps Next disabled then.
    if (copying_) return false;
    ReadChoiceFromButtons();
    // Folders stay without runtime files unless the copy is made now; with no folders, nothing is
    // left.
    State().runtimeFilesLeft = copyChoice_ != CopyChoice::Now && !State().supportFolders.empty();
    if (State().runtimeFilesLeft) State().runtimeFoldersLeft = State().supportFolders;
    // "Later" leaves the copy waiting: the next start offers it. "Neither" ends the run without it.
    if (copyChoice_ == CopyChoice::Neither && !State().runId.empty()) core::DeclineSupportCopy(State().runId);
    if (copyChoice_ != CopyChoice::Now) return true;
    // Stays on the page: OnCopyDone calls next() once the copy has ended, and copied_ then lets
    // this method return true.
    StartCopy();
    return false;
}

bool CPageCopySupportFiles::ConfirmCancel()
{
    // Returns true at once, so Cancel goes ahead without asking; the worker stops after the file
    // at hand.
    if (copying_) worker_->RequestStop();
    return true;
}

void CPageCopySupportFiles::StartCopy()
{
    const WizardState& state = State();
    // The full count: no 16-bit range that would wrap for very large sites.
    const long long total = static_cast<long long>(state.supportFolders.size()) *
                            static_cast<long long>(state.supportFilePaths.size());
    // Example: 3 folders and 9 files give a range of 0 to 27. With no folders the total 0 is
    // clamped to 1, so the bar does not turn into a busy indicator.
    ui_->progressBar->setRange(0, static_cast<int>(std::clamp<long long>(total, 1, INT_MAX)));
    ui_->progressBar->setValue(0);
    ui_->bottomStack->setCurrentWidget(ui_->progressPage);

    copying_ = true;
    emit completeChanged();  // no Next while copying
    // Back is switched off for the rest of the page's life; nothing in this page turns it on
    // again.
    if (QWizard* sheet = wizard()) sheet->button(QWizard::BackButton)->setEnabled(false);
    copiesStarted_.store(0);
    // The worker reads its own copies of the lists, so the wizard state can change while the copy
    // runs.
    copyFolders_ = state.supportFolders;
    copySources_ = state.supportFilePaths;
    progressTimer_->start();
    // The copy goes into the run's journal, so that an undo takes it back too.
    worker_->Start([this, runId = state.runId] {
        Observer observer(*this, *worker_);
        copyReport_ = core::CopySupportFiles(copyFolders_, copySources_, false, observer, runId);
    });
}

void CPageCopySupportFiles::ShowProgress()
{
    ui_->progressBar->setValue(copiesStarted_.load(std::memory_order_relaxed));
}

void CPageCopySupportFiles::OnCopyDone()
{
    progressTimer_->stop();
    // One last update, so the bar shows the final count even if the timer last fired before the
    // last copy began.
    ShowProgress();
    copying_ = false;
    copied_ = true;
    // A failed or aborted copy is no success: the finished page names the folders it left.
    State().runtimeFoldersLeft = core::FoldersWithoutAllFiles(copyFolders_, copySources_.size(), copyReport_);
    State().runtimeFilesLeft = !State().runtimeFoldersLeft.empty();
    emit completeChanged();
    // On to the finished page, as Next would have gone without the copy.
    if (QWizard* sheet = wizard(); sheet && sheet->isVisible() && sheet->currentPage() == this) sheet->next();
}
