#pragma once
// The page that converts every listed file once, through the core's run:
// pages may be converted ahead on other threads while the page shows each
// one's status, the progress, the questions (202 with Retry, 203 on Cancel)
// in list order. Back is never offered (the settings page before it is a
// commit page); Next only once the run is over, to the copy page when a
// folder was collected, else to the finished page.
#include <QElapsedTimer>
#include <functional>
#include <memory>

#include "wizard/pages/property_page_fixed.h"

namespace Ui {
class PageConvert;
}
class QLabel;
class QProgressBar;

class CPageConvert : public CPropertyPageFixed {
    Q_OBJECT

public:
    explicit CPageConvert(WizardState& state, QWidget* parent = nullptr);
    ~CPageConvert() override;

    // The first time: takes over the file list and starts the run once the
    // page is shown.
    void initializePage() override;
    // The run is over.
    bool isComplete() const override;
    int nextId() const override;
    // While the run is under way Cancel asks message 203 first.
    bool ConfirmCancel() override;

    bool IsRunning() const { return running_; }
    bool StopRequested() const { return stopRequested_; }
    bool RunDone() const { return runDone_; }

    QProgressBar* progressBar() const;
    QLabel* doneNote() const;

    // The list and the bar catch up with the run (and pending events are
    // handled) at most this often while pages go by quickly; before a
    // question they always catch up at once. Ten times a second looks live
    // and keeps the run's own thread, which hands pages on to the workers,
    // from falling behind them.
    void SetRepaintInterval(int milliseconds) { repaintIntervalMs_ = milliseconds; }
    // The pause before the bar gives way to the note, and again before
    // Next is offered, so that each state is seen.
    void SetEndPause(int milliseconds) { endPauseMs_ = milliseconds; }

    // How the process ends when a quit request arrives during the run
    // (tests record the exit code instead of ending).
    static void SetProcessExitForTesting(std::function<void(int exitCode)> exitProcess);

signals:
    // An entry's attempt begins (again for every Retry).
    void FileStarted(int row);
    // Every page of the run was reported (Next follows after the end pause).
    void RunFinished();

private:
    class Observer;
    class QuitWatcher;

    void RunConversion();
    void EndRun();
    // Shows the run as it stands now and handles pending events.
    void CatchUp();
    void CatchUpIfDue();

    std::unique_ptr<Ui::PageConvert> ui_;
    bool runStarted_ = false;
    bool running_ = false;
    bool stopRequested_ = false;
    bool runDone_ = false;
    int currentRow_ = -1;
    int pagesDone_ = 0;
    int repaintIntervalMs_ = 100;
    int endPauseMs_ = 100;
    QElapsedTimer sinceCatchUp_;
    QuitWatcher* quitWatcher_ = nullptr;
};
