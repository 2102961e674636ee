#include "wizard/pages/page_convert.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QWizard>
#include <string>

#include "resources/texts.h"
#include "ui_page_convert.h"
#include "wizard/modal_seam.h"
#include "wizard/outcome_spelling.h"
#include "wizard/pages/page_add_files.h"
#include "wizard/path_bytes.h"
#include "wizard/preferences.h"
#include "wizard/run_worker.h"
#include "wizard/sheet.h"
#include "wizard/widgets/file_list_model.h"
#include "wizard/widgets/list_ctrl_main.h"
#include "wizard/wizard_state.h"

namespace {

using engine::ConvertResult;

// The list, the selection and the bar catch up with the run this often.
constexpr int kCatchUpMs = 50;
// The pause before the bar gives way to the note, and again before Next is
// offered, so that each state is seen.
constexpr int kEndPauseMs = 100;

}  // namespace

// Notices a request to quit the application during the run: the request is
// held back, the run stops, and the wizard ends once the worker did.
class CPageConvert::QuitWatcher : public QObject {
public:
    explicit QuitWatcher(CPageConvert& page) : page_(page)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~QuitWatcher() override { QCoreApplication::instance()->removeEventFilter(this); }
    QuitWatcher(const QuitWatcher&) = delete;
    QuitWatcher& operator=(const QuitWatcher&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) {
            page_.OnQuitRequested();
            return true;
        }
        return false;
    }

private:
    CPageConvert& page_;
};

// The run's reports, on the worker thread, in list order: what only shows
// goes to the page's queue; a question goes to the UI thread and the run
// waits for its answer.
class CPageConvert::Observer final : public core::RunObserver {
public:
    Observer(CPageConvert& page, RunWorker& worker) : page_(page), worker_(worker) {}

    bool StopRequested() override { return worker_.StopRequested(); }

    void PageStarted(std::size_t index) override
    {
        page_.Post({Change::Started, static_cast<int>(index), 0});
    }

    void FileErrorReported(std::size_t index, const core::FileError& error) override
    {
        (void)index;
        // After Yes to 203 the run only reports the pages converted ahead:
        // the user is not asked to read about them on the way out.
        if (worker_.StopRequested()) return;
        worker_.Ask<bool>(
            [this, error] {
                page_.CatchUp();  // the page behind the message is current
                seam::MessageBoxText(
                    QString::fromStdString(texts::FileErrorMessage(error, wizard::kSpelling)),
                    QMessageBox::Ok, QMessageBox::Warning, texts::FileErrorTextId(error.kind));
                return true;
            },
            true);
    }

    core::PageDecision PageFailed(std::size_t index, const core::PageOutcome& outcome) override
    {
        (void)outcome;
        const int row = static_cast<int>(index);
        page_.Post({Change::FailedShown, row, engine::ToInt(ConvertResult::Failed)});
        if (worker_.StopRequested()) return core::PageDecision::GoOn;
        const QMessageBox::StandardButton answer = worker_.Ask<QMessageBox::StandardButton>(
            [this, row] {
                page_.CatchUp();
                // The second placeholder (a reason) stays empty: the file
                // error, if any, was shown just before.
                return seam::MessageBox(texts::TextId::ErrorConvertingPage,
                                        QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore,
                                        QMessageBox::Critical, page_.State().Files().DisplayPath(row), "");
            },
            QMessageBox::Ignore);
        // Abort and Ignore alike: the page failed, the run goes on.
        return answer == QMessageBox::Retry ? core::PageDecision::Retry : core::PageDecision::GoOn;
    }

    void PageFinished(std::size_t index, const core::PageOutcome& outcome) override
    {
        page_.Post(
            {Change::Finished, static_cast<int>(index), engine::ToInt(outcome.result), outcome.decline});
    }

private:
    CPageConvert& page_;
    RunWorker& worker_;
};

CPageConvert::CPageConvert(WizardState& state, QWidget* parent)
    : CPropertyPageFixed(state, texts::TextId::PageConvertTitle, parent),
      ui_(std::make_unique<Ui::PageConvert>()),
      worker_(std::make_unique<RunWorker>())
{
    ui_->setupUi(this);
    ui_->bottomStack->setCurrentWidget(ui_->progressPage);
    list_ = new CListCtrlMain(&state.Files(), this);
    list_->setObjectName(QStringLiteral("fileList"));
    list_->setAccessibleName(tr("要转换的文件"));
    ui_->listFrameLayout->addWidget(list_);
    ui_->progressBar->setAccessibleName(tr("转换进度"));
    catchUpTimer_ = new QTimer(this);
    catchUpTimer_->setInterval(kCatchUpMs);
    connect(catchUpTimer_, &QTimer::timeout, this, &CPageConvert::CatchUp);
    connect(worker_.get(), &RunWorker::Finished, this, &CPageConvert::OnRunDone);
}

CPageConvert::~CPageConvert()
{
    AbandonRun();
}

void CPageConvert::AbandonRun()
{
    worker_->Abandon();
}

void CPageConvert::initializePage()
{
    if (runStarted_) return;  // the run happens once
    runStarted_ = true;
    // The columns as the user left them on the add-files page; this view
    // keeps them from now on.
    const auto* sheet = qobject_cast<const CSheet*>(wizard());
    if (sheet && sheet->PageAddFiles())
        list_->TakeOverColumns(*sheet->PageAddFiles()->FileList());
    else
        list_->InitColumns();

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

bool CPageConvert::validatePage()
{
    // Next is every page's: the run's end is not its description elsewhere.
    if (QWizard* sheet = wizard()) sheet->button(QWizard::NextButton)->setAccessibleDescription(QString());
    return true;
}

void CPageConvert::StorePreferences()
{
    list_->StoreColumnWidths();
}

int CPageConvert::nextId() const
{
    return State().supportFolders.empty() ? CSheet::kPageFinished : CSheet::kPageCopySupportFiles;
}

bool CPageConvert::ConfirmCancel()
{
    if (running_) {
        // The run waits before its next page while the user decides.
        worker_->Hold();
        CatchUp();
        // No by default: Escape then Enter must not abandon the run.
        const bool yes = seam::AskNoByDefault(texts::TextId::ConfirmQuitUnfinished) == QMessageBox::Yes;
        if (yes) {
            stopRequested_ = true;
            worker_->RequestStop();
        }
        worker_->Release();
        return yes;
    }
    stopRequested_ = true;
    return true;
}

void CPageConvert::OnQuitRequested()
{
    quitRequested_ = true;
    stopRequested_ = true;
    worker_->RequestStop();
}

void CPageConvert::Post(const Change& change)
{
    std::lock_guard<std::mutex> lock(changesMutex_);
    changes_.push_back(change);
}

void CPageConvert::CatchUp()
{
    FileListModel& files = State().Files();
    // One change at a time: a FileStarted handler may catch up again, and
    // the changes still keep their order.
    std::size_t waiting = 0;
    {
        std::lock_guard<std::mutex> lock(changesMutex_);
        waiting = changes_.size();
    }
    for (; waiting > 0; --waiting) {
        Change change{};
        {
            std::lock_guard<std::mutex> lock(changesMutex_);
            if (changes_.empty()) break;
            change = changes_.front();
            changes_.pop_front();
        }
        switch (change.kind) {
            case Change::Started:
                currentRow_ = change.row;
                files.SetProcessing(change.row);
                emit FileStarted(change.row);
                break;
            case Change::FailedShown:
                files.SetResult(change.row, static_cast<ConvertResult>(change.result));
                break;
            case Change::Finished:
                files.SetResult(change.row, static_cast<ConvertResult>(change.result), change.decline);
                ++pagesDone_;
                break;
        }
    }
    files.FlushChanges();
    if (currentRow_ >= 0 && currentRow_ < files.rowCount()) {
        // Followed with the eye only: a current entry moving per file would
        // make a screen reader read every file name.
        if (running_)
            list_->FollowRow(currentRow_);
        else
            list_->SelectOnly(currentRow_);
    }
    ui_->progressBar->setValue(pagesDone_);
}

void CPageConvert::RunConversion()
{
    if (running_ || runDone_ || worker_->IsRunning()) return;
    WizardState& state = State();
    // Cancelled before it began (the page was not even shown yet): nothing
    // is started.
    if (stopRequested_) {
        OnRunDone();
        return;
    }
    running_ = true;
    runSettings_ = core::RunSettings{};
    runSettings_.options = state.EngineOptions();
    runSettings_.codePage = WizardState::CodePagePreference();
    runSettings_.jobs = state.jobs;
    // The copy page follows: the run is not over until its runtime files are there.
    runSettings_.copySupport = true;
    // The worker's own copy: the list may not change during the run (no
    // page offers to), and the worker never reads what the window shows.
    runPages_ = state.Files().Pages();
    state.Files().HoldChanges(true);
    quitWatcher_ = std::make_unique<QuitWatcher>(*this);
    catchUpTimer_->start();
    runLaunched_ = true;
    worker_->Start([this] {
        Observer observer(*this, *worker_);
        report_ = siteRun_(runPages_, runSettings_, observer);
    });
}

void CPageConvert::OnRunDone()
{
    WizardState& state = State();
    catchUpTimer_->stop();
    CatchUp();  // the final state: every page reported, the last one selected
    state.Files().HoldChanges(false);
    quitWatcher_.reset();
    if (runLaunched_) {
        state.tally = report_.tally;
        // A run its journal stopped (a full disk) copies nothing: the copy
        // could not be journaled either, and would only fail for that cause.
        state.supportFolders = report_.journalStopped ? std::vector<std::string>{} : report_.supportFolders;
        state.runId = report_.runId;
        state.runMadeBackups = runSettings_.options.backup != 0 && report_.tally.convertedFiles > 0;
        // Stopped by the user, the wizard closes without its finished page:
        // the next start mentions the run and offers to take it back.
        if (stopRequested_ && report_.tally.convertedFiles > 0 && !report_.runId.empty())
            prefs::WriteString(prefs::Key::QuitRun, QString::fromStdString(report_.runId));
        if (report_.journalError != 0 && !quitRequested_)
            seam::MessageBoxText(
                QString::fromStdString(texts::JournalUnwritableMessage(report_, wizard::kSpelling)),
                QMessageBox::Ok, QMessageBox::Warning, texts::TextId::JournalUnwritable);
        else if (report_.finishError != 0 && !quitRequested_)
            seam::MessageBoxText(
                QString::fromStdString(texts::JournalEndUnwritableMessage(report_, wizard::kSpelling)),
                QMessageBox::Ok, QMessageBox::Warning, texts::TextId::JournalEndUnwritable);
    }
    running_ = false;
    // The last entry the run reached becomes the current one, once.
    if (currentRow_ >= 0) list_->SelectOnly(currentRow_);
    emit RunFinished();
    if (quitRequested_) {
        // The program ends now: no pause to look at.
        ui_->progressBar->hide();
        EndRun();
        if (auto* sheet = qobject_cast<CSheet*>(wizard())) sheet->EndWithExitCode(1);
        return;
    }
    // Let the final state show before the bar gives way to the note.
    QTimer::singleShot(kEndPauseMs, this, [this] {
        ui_->progressBar->hide();
        QTimer::singleShot(kEndPauseMs, this, &CPageConvert::EndRun);
    });
}
void CPageConvert::EndRun()
{
    ui_->bottomStack->setCurrentWidget(ui_->notePage);
    // Said aloud: the note only appearing would go unnoticed. An alert for
    // those who listen for one (the Linux bridge drops it); and Next, which
    // takes the focus now, says it as its description.
    QAccessibleEvent alert(ui_->doneNote, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
    if (QWizard* sheet = wizard()) sheet->button(QWizard::NextButton)->setAccessibleDescription(ui_->doneNote->text());
    runDone_ = true;
    emit completeChanged();  // QWizard offers Next now, as the default button
    // Enter means Next from here on: a focused wizard button (Cancel, after
    // a Cancel answered No) would take Enter for itself. The run's list,
    // only watched during the run, gives the focus up too: a screen reader
    // then hears the end of the run with Next.
    if (QWizard* sheet = wizard()) {
        QWidget* focus = sheet->focusWidget();
        QAbstractButton* next = sheet->button(QWizard::NextButton);
        if (!focus || qobject_cast<QAbstractButton*>(focus) || !focus->isEnabled() || focus == list_)
            next->setFocus(Qt::OtherFocusReason);
    }
}
