#include "run/page_convert.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/engine.h"
#include "resources/strings.h"
#include "resources/texts.h"
#include "selection/file_list_model.h"
#include "selection/list_ctrl_main.h"
#include "ui_page_convert.h"
#include "wizard/modal_seam.h"
#include "wizard/sheet.h"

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

// The engine reports file errors as it meets them; the wizard shows each at
// once, before the run goes on.
class MessageBoxErrorSink : public engine::FileErrorSink {
public:
    // beforeMessage brings the page up to date behind the message box.
    explicit MessageBoxErrorSink(std::function<void()> beforeMessage)
        : beforeMessage_(std::move(beforeMessage))
    {
    }

    void ReportFileError(engine::FileErrorKind kind, const std::string& path) override
    {
        beforeMessage_();
        seam::MessageBoxText(QString::fromStdString(texts::FileErrorMessage(kind, path)),
                             seam::MbOk | seam::MbIconWarning, texts::ToInt(texts::FileErrorTextId(kind)));
    }

    // The page could not be put back after a failed write: say where its old
    // content is kept.
    void ReportDamagedPage(engine::FileErrorKind kind, const std::string& path,
                           const std::string& backupPath) override
    {
        beforeMessage_();
        seam::MessageBoxText(QString::fromStdString(texts::FileErrorMessage(kind, path, backupPath)),
                             seam::MbOk | seam::MbIconWarning, texts::ToInt(texts::FileErrorTextId(kind)));
    }

private:
    std::function<void()> beforeMessage_;
};

// Notices a request to quit the application while the run dispatches the
// pending events (the request is held back, not handled as usual).
class QuitWatcher : public QObject {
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

QString StatusText(int stringId)
{
    return QString::fromUtf8(strings::Load(stringId));
}

}  // namespace

CPageConvert::CPageConvert(QWidget* parent)
    : CPropertyPageFixed(106, parent), ui_(std::make_unique<Ui::PageConvert>())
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

void CPageConvert::OnInitPage()
{
    CSheet* sheet = Sheet();
    CListCtrlMain& view = sheet->FileList();
    view.InitColumns();
    ui_->listFrameLayout->addWidget(&view);
    view.show();

    selection::FileListModel& files = sheet->Files();
    sheet->runTally.totalFiles = files.Count();
    for (int row = 0; row < files.Count(); ++row) files.SetResult(row, 0);

    // The full count: a range carried in 16 bits would wrap at 65,536 files.
    ui_->progressBar->setRange(0, sheet->runTally.totalFiles);
    ui_->progressBar->setValue(0);

    // Started from the event loop, so the page is shown before the first file.
    QMetaObject::invokeMethod(this, &CPageConvert::RunConversion, Qt::QueuedConnection);
}

void CPageConvert::OnSetActive()
{
    if (firstActivation_) {
        firstActivation_ = false;
        Sheet()->SetWizardButtons(0);
    } else {
        Sheet()->SetWizardButtons(CSheet::kWizNext);
    }
}

int CPageConvert::OnWizardNext()
{
    return Sheet()->supportFolders.folders().empty() ? CSheet::kPageFinished : CSheet::kPageCopySupportFiles;
}

bool CPageConvert::OnQueryCancel()
{
    if (running_) {
        RepaintNow();
        if (seam::MessageBoxFromResource(seam::MbYesNo | seam::MbIconQuestion, 203) != seam::IdYes)
            return false;
    }
    stopRequested_ = true;
    return true;
}

void CPageConvert::SetRunUpdates(bool paused)
{
    // While files go by, the list and the bar do not paint on every change;
    // RepaintNow paints them. They paint normally whenever a message box is
    // up: its own event loop repaints the page (it becomes inactive), and a
    // paused list would be left blank.
    Sheet()->FileList().setUpdatesEnabled(!paused);
    ui_->progressBar->setUpdatesEnabled(!paused);
}

void CPageConvert::RepaintNow()
{
    SetRunUpdates(false);
    repaint();
    sinceRepaint_.restart();
}

void CPageConvert::RepaintIfDue()
{
    if (sinceRepaint_.elapsed() >= repaintIntervalMs_) RepaintNow();
    SetRunUpdates(true);
}

void CPageConvert::RunConversion()
{
    if (running_ || runDone_) return;
    CSheet* sheet = Sheet();
    selection::FileListModel& files = sheet->Files();
    CListCtrlMain& view = sheet->FileList();
    RunTally& tally = sheet->runTally;

    running_ = true;
    const int count = files.Count();
    const QString processing = StatusText(122);
    const QString failed = StatusText(120);
    const QString converted = StatusText(121);
    const QString nothingToConvert = StatusText(123);
    const QString readOnlySkipped = StatusText(126);
    const QString olderThan40 = StatusText(124);
    const QString invalidCode = StatusText(125);

    MessageBoxErrorSink errorSink([this] { RepaintNow(); });
    engine::EngineContext context;
    context.errors = &errorSink;
    context.codePage = sheet->CodePagePreference();

    QuitWatcher quitWatcher;
    sinceRepaint_.start();
    RepaintNow();
    SetRunUpdates(true);

    for (int row = 0; row < count && row < files.Count(); ++row) {
        QCoreApplication::processEvents();
        if (quitWatcher.requested()) {
            ProcessExit()(1);
            return;  // only reached when a test replaced the exit
        }
        if (stopRequested_) break;

        const std::string path = QFile::encodeName(files.Path(row)).toStdString();
        const QModelIndex index = files.index(row, selection::FileListModel::kPathColumn);
        for (;;) {
            SetRunUpdates(true);
            view.SelectOnly(row);
            files.SetStatus(row, processing);
            view.scrollTo(index, QAbstractItemView::EnsureVisible);
            emit FileStarted(row);
            RepaintIfDue();

            std::string supportFolder;
            const int result =
                engine::ToInt(engine::ConvertPage(path, sheet->options, supportFolder, context));
            files.SetResult(row, result);

            if (result == engine::ToInt(ConvertResult::Failed)) {
                files.SetStatus(row, failed);
                RepaintNow();
                const int answer = seam::MessageBoxFromResource(seam::MbAbortRetryIgnore | seam::MbIconError,
                                                                202, files.Path(row), QString());
                if (answer == seam::IdRetry) continue;
                // Abort and Ignore alike: this file failed, the run goes on.
                tally.Count(ConvertResult::Failed);
            } else if (result == engine::ToInt(ConvertResult::Converted)) {
                files.SetStatus(row, converted);
                tally.Count(ConvertResult::Converted);
            } else if (result == engine::ToInt(ConvertResult::NothingToConvert)) {
                files.SetStatus(row, nothingToConvert);
                tally.Count(ConvertResult::NothingToConvert);
            } else if (result == engine::ToInt(ConvertResult::ReadOnlySkipped)) {
                files.SetStatus(row, readOnlySkipped);
                tally.Count(ConvertResult::ReadOnlySkipped);
            } else if (result == engine::ToInt(ConvertResult::OlderThan40)) {
                files.SetStatus(row, olderThan40);
                tally.Count(ConvertResult::OlderThan40);
            } else if (result == engine::ToInt(ConvertResult::InvalidCode)) {
                files.SetStatus(row, invalidCode);
                tally.Count(ConvertResult::InvalidCode);
            } else {
                // The engine gives no other code to its callers; should one
                // appear, the file is a failure, listed with the others.
                files.SetResult(row, engine::ToInt(ConvertResult::Failed));
                files.SetStatus(row, failed);
                tally.Count(ConvertResult::Failed);
            }
            ui_->progressBar->setValue(ui_->progressBar->value() + 1);
            RepaintIfDue();
            if (result == engine::ToInt(ConvertResult::Converted)) sheet->supportFolders.Add(supportFolder);
            break;
        }
    }

    // Let the final state show before the bar gives way to the note.
    running_ = false;
    RepaintNow();
    QThread::msleep(100);
    ui_->progressBar->hide();
    RepaintNow();
    QThread::msleep(100);
    ui_->bottomStack->setCurrentWidget(ui_->notePage);
    runDone_ = true;
    sheet->SetWizardButtons(CSheet::kWizNext);
    emit RunFinished();
}
