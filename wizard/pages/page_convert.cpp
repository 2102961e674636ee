#include "wizard/pages/page_convert.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QWizard>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/site_run.h"
#include "engine/platform/path_text.h"
#include "resources/texts.h"
#include "ui_page_convert.h"
#include "wizard/modal_seam.h"
#include "wizard/path_bytes.h"
#include "wizard/sheet.h"
#include "wizard/widgets/file_list_model.h"
#include "wizard/widgets/list_ctrl_main.h"
#include "wizard/wizard_state.h"

namespace {

using engine::ConvertResult;

std::function<void(int)>& ProcessExit()
{
    static std::function<void(int)> exitProcess = [](int code) {
        std::fflush(nullptr);
        std::_Exit(code);  // no destructors: nothing may be stored on the way out
    };
    return exitProcess;
}

// The message of a file error, naming the page (and, when a failed write
// could not be undone, the backup that holds its old content).
QString FileErrorText(const core::FileError& error)
{
    const std::string path = platform::DisplayPath(error.path);
    const std::string backup =
        error.backupPath.empty() ? std::string() : platform::DisplayPath(error.backupPath);
    return QString::fromStdString(texts::FileErrorMessage(error.kind, path, backup));
}

}  // namespace

// Notices a request to quit the application while the run handles the
// pending events (the request is held back, not handled as usual).
class CPageConvert::QuitWatcher : public QObject {
public:
    QuitWatcher() { QCoreApplication::instance()->installEventFilter(this); }
    ~QuitWatcher() override { QCoreApplication::instance()->removeEventFilter(this); }
    QuitWatcher(const QuitWatcher&) = delete;
    QuitWatcher& operator=(const QuitWatcher&) = delete;

    bool requested() const { return requested_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) {
            requested_ = true;
            return true;
        }
        return false;
    }

private:
    bool requested_ = false;
};

// The run's reports, shown on the page in list order as they come.
class CPageConvert::Observer final : public core::RunObserver {
public:
    explicit Observer(CPageConvert& page) : page_(page), files_(page.State().Files()) {}

    bool StopRequested() override { return page_.stopRequested_; }

    void Waiting() override { page_.CatchUpIfDue(); }

    void PageStarted(std::size_t index) override
    {
        const int row = static_cast<int>(index);
        page_.currentRow_ = row;
        files_.SetProcessing(row);
        emit page_.FileStarted(row);
        page_.CatchUpIfDue();
    }

    void FileErrorReported(std::size_t index, const core::FileError& error) override
    {
        (void)index;
        // After Yes to 203 the run only reports the pages converted ahead:
        // the user is not asked to read about them on the way out.
        if (page_.stopRequested_) return;
        page_.CatchUp();  // the page behind the message is current
        seam::MessageBoxText(FileErrorText(error), QMessageBox::Ok, QMessageBox::Warning,
                             texts::FileErrorTextId(error.kind));
    }

    core::PageDecision PageFailed(std::size_t index, const core::PageOutcome& outcome) override
    {
        (void)outcome;
        const int row = static_cast<int>(index);
        files_.SetResult(row, ConvertResult::Failed);
        page_.CatchUp();
        // The second placeholder (a reason) stays empty: the file error, if
        // any, was shown just before.
        const QMessageBox::StandardButton answer = seam::MessageBox(
            texts::TextId::ErrorConvertingPage, QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore,
            QMessageBox::Critical, files_.DisplayPath(row), "");
        // Abort and Ignore alike: the page failed, the run goes on.
        return answer == QMessageBox::Retry ? core::PageDecision::Retry : core::PageDecision::GoOn;
    }

    void PageFinished(std::size_t index, const core::PageOutcome& outcome) override
    {
        files_.SetResult(static_cast<int>(index), outcome.result);
        ++page_.pagesDone_;
    }

private:
    CPageConvert& page_;
    FileListModel& files_;
};

CPageConvert::CPageConvert(WizardState& state, QWidget* parent)
    : CPropertyPageFixed(state, texts::TextId::PageConvertTitle, parent),
      ui_(std::make_unique<Ui::PageConvert>())
{
    ui_->setupUi(this);
    ui_->bottomStack->setCurrentWidget(ui_->progressPage);
}

CPageConvert::~CPageConvert() = default;

void CPageConvert::SetProcessExitForTesting(std::function<void(int)> exitProcess)
{
    ProcessExit() = std::move(exitProcess);
}

QProgressBar* CPageConvert::progressBar() const
{
    return ui_->progressBar;
}

QLabel* CPageConvert::doneNote() const
{
    return ui_->doneNote;
}

void CPageConvert::initializePage()
{
    if (runStarted_) return;  // the run happens once
    runStarted_ = true;
    CListCtrlMain& view = State().FileList();
    view.InitColumns();
    ui_->listFrameLayout->addWidget(&view);
    view.show();

    FileListModel& files = State().Files();
    files.ResetResults();
    State().tally = core::RunTally{};
    State().tally.totalFiles = files.Count();
    // The full count: a range carried in 16 bits would wrap at 65,536 files.
    ui_->progressBar->setRange(0, files.Count());
    ui_->progressBar->setValue(0);

    // Started from the event loop, so the page is shown before the first file.
    QMetaObject::invokeMethod(this, &CPageConvert::RunConversion, Qt::QueuedConnection);
}

bool CPageConvert::isComplete() const
{
    return runDone_;
}

int CPageConvert::nextId() const
{
    return State().supportFolders.empty() ? CSheet::kPageFinished : CSheet::kPageCopySupportFiles;
}

bool CPageConvert::ConfirmCancel()
{
    if (running_) {
        CatchUp();
        if (seam::MessageBox(texts::TextId::ConfirmQuitUnfinished, QMessageBox::Yes | QMessageBox::No,
                             QMessageBox::Question) != QMessageBox::Yes)
            return false;
    }
    stopRequested_ = true;
    return true;
}

void CPageConvert::CatchUp()
{
    FileListModel& files = State().Files();
    files.FlushChanges();
    if (currentRow_ >= 0 && currentRow_ < files.rowCount()) {
        CListCtrlMain& view = State().FileList();
        view.SelectOnly(currentRow_);
        view.scrollTo(files.index(currentRow_, FileListModel::kPathColumn), QAbstractItemView::EnsureVisible);
    }
    // QProgressBar repaints itself at once on every new value, a whole
    // window's flush each time; here it is painted with the rest below.
    ui_->progressBar->setUpdatesEnabled(false);
    ui_->progressBar->setValue(pagesDone_);
    ui_->progressBar->setUpdatesEnabled(true);
    // Repaints, and lets Cancel and the close box be heard.
    QCoreApplication::processEvents();
    if (quitWatcher_ && quitWatcher_->requested()) ProcessExit()(1);
    sinceCatchUp_.restart();
}

void CPageConvert::CatchUpIfDue()
{
    if (!sinceCatchUp_.isValid() || sinceCatchUp_.elapsed() >= repaintIntervalMs_) CatchUp();
}

void CPageConvert::RunConversion()
{
    if (running_ || runDone_) return;
    running_ = true;
    WizardState& state = State();
    FileListModel& files = state.Files();

    core::RunSettings settings;
    settings.options = state.EngineOptions();
    settings.codePage = WizardState::CodePagePreference();
    settings.jobs = state.jobs;

    QuitWatcher quitWatcher;
    quitWatcher_ = &quitWatcher;
    files.HoldChanges(true);
    sinceCatchUp_.invalidate();
    Observer observer(*this);
    // The list may not change during the run: no page offers to. Cancelled
    // before it began (the page was not even shown yet), nothing is started.
    if (!stopRequested_) {
        const core::ConversionReport report = core::ConvertPages(files.Pages(), settings, observer);
        state.tally = report.tally;
        state.supportFolders = report.supportFolders;
    }
    files.HoldChanges(false);
    CatchUp();  // the final state (the last page selected), and a last look for a quit request
    quitWatcher_ = nullptr;

    running_ = false;
    emit RunFinished();
    // Let the final state show before the bar gives way to the note.
    QTimer::singleShot(endPauseMs_, this, [this] {
        ui_->progressBar->hide();
        QTimer::singleShot(endPauseMs_, this, &CPageConvert::EndRun);
    });
}

void CPageConvert::EndRun()
{
    ui_->bottomStack->setCurrentWidget(ui_->notePage);
    runDone_ = true;
    emit completeChanged();  // QWizard offers Next now, as the default button
    // Enter means Next from here on: a focused wizard button (Cancel, after
    // a Cancel answered No) would take Enter for itself.
    if (QWizard* sheet = wizard()) {
        QWidget* focus = sheet->focusWidget();
        QAbstractButton* next = sheet->button(QWizard::NextButton);
        if (!focus || qobject_cast<QAbstractButton*>(focus) || !focus->isEnabled()) next->setFocus();
    }
}
