#pragma once
// The page that converts every listed file once, on the UI thread, with a
// status per file, a progress bar, Retry on failure and Cancel between files.
#include <QElapsedTimer>
#include <functional>
#include <memory>

#include "wizard/property_page_fixed.h"

namespace Ui {
class PageConvert;
}
class QLabel;
class QProgressBar;

class CPageConvert : public CPropertyPageFixed {
    Q_OBJECT

public:
    explicit CPageConvert(QWidget* parent = nullptr);
    ~CPageConvert() override;

    void OnInitPage() override;
    void OnSetActive() override;
    int OnWizardNext() override;
    bool OnQueryCancel() override;

    bool IsRunning() const { return running_; }
    bool StopRequested() const { return stopRequested_; }
    bool RunDone() const { return runDone_; }

    QProgressBar* progressBar() const;
    QLabel* doneNote() const;

    // The run repaints at most this often while files go by quickly; a
    // status shown before a message box is always painted at once.
    void SetRepaintInterval(int milliseconds) { repaintIntervalMs_ = milliseconds; }

    // How the process ends when a quit request arrives during the run
    // (tests record the exit code instead of ending).
    static void SetProcessExitForTesting(std::function<void(int exitCode)> exitProcess);

signals:
    // A file's attempt begins (again for every Retry).
    void FileStarted(int row);
    void RunFinished();

private:
    void RunConversion();
    void RepaintIfDue();
    void RepaintNow();
    void SetRunUpdates(bool paused);

    std::unique_ptr<Ui::PageConvert> ui_;
    bool firstActivation_ = true;
    bool running_ = false;
    bool stopRequested_ = false;
    bool runDone_ = false;
    int repaintIntervalMs_ = 30;
    QElapsedTimer sinceRepaint_;
};
