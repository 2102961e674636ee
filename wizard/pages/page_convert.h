#pragma once
// The page that converts every listed file once, through the core's run on
// a thread of its own (wizard/run_worker.h): the window keeps answering
// while the page catches up a few times a second with each file's status,
// the selection and the progress, and asks the questions (202 with Retry,
// 203 on Cancel) in list order while the run waits for the answer. Back is
// never offered (the settings page before it is a commit page); Next only
// once the run is over, to the copy page when a folder was collected, else
// to the finished page.
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "core/page_list.h"
#include "core/site_run.h"
#include "wizard/pages/property_page_fixed.h"

namespace Ui {
class PageConvert;
}
class CListCtrlMain;
class QTimer;
class RunWorker;

class CPageConvert : public CPropertyPageFixed {
    Q_OBJECT

public:
    explicit CPageConvert(WizardState& state, QWidget* parent = nullptr);
    ~CPageConvert() override;

    // The first time: takes over the list's column widths and starts the
    // run once the page is shown.
    void initializePage() override;
    // The run is over.
    bool isComplete() const override;
    bool validatePage() override;
    int nextId() const override;
    // The list's column widths, once this view took them over.
    void StorePreferences() override;
    // While the run is under way Cancel asks message 203 first (the run
    // waits before its next page meanwhile).
    bool ConfirmCancel() override;

    // This page's view of the file list (the add-files page has its own).
    CListCtrlMain* FileList() const { return list_; }

    // The site run the page makes on its worker thread, reporting to the
    // page: core::ConvertPages, unless another is put in its place before the
    // run (one that watches or paces the run, say).
    using SiteRun = std::function<core::ConversionReport(const core::PageList&, const core::RunSettings&,
                                                         core::RunObserver&)>;
    void SetSiteRun(SiteRun run) { siteRun_ = std::move(run); }

    // The wizard is going away: the run stops, nothing more is asked, and
    // its thread is joined.
    void AbandonRun();

signals:
    // An entry's attempt begins (again for every Retry). Emitted as the
    // page catches up with the run, for every attempt, in list order.
    void FileStarted(int row);
    // Every page of the run was reported (Next follows after the end pause).
    void RunFinished();

private:
    class Observer;
    class QuitWatcher;

    // What the run did, handed from the worker to the page.
    struct Change {
        enum Kind { Started, FailedShown, Finished } kind;
        int row;
        int result;
        engine::DeclineReason decline = engine::DeclineReason::None;
    };
    void Post(const Change& change);  // worker

    void RunConversion();
    void OnRunDone();
    void OnQuitRequested();
    void EndRun();
    // Shows the run as it stands now: statuses, selection, progress.
    void CatchUp();

    std::unique_ptr<Ui::PageConvert> ui_;
    CListCtrlMain* list_ = nullptr;
    QTimer* catchUpTimer_ = nullptr;
    bool runStarted_ = false;
    bool running_ = false;
    bool stopRequested_ = false;
    bool quitRequested_ = false;
    bool runDone_ = false;
    bool runLaunched_ = false;
    int currentRow_ = -1;
    int pagesDone_ = 0;
    std::unique_ptr<QuitWatcher> quitWatcher_;

    // The worker's own: its copy of the list, its settings, its report
    // (read by the page once the worker was joined).
    core::PageList runPages_;
    core::RunSettings runSettings_;
    core::ConversionReport report_;
    SiteRun siteRun_ = core::ConvertPages;

    std::mutex changesMutex_;
    std::deque<Change> changes_;  // under changesMutex_

    std::unique_ptr<RunWorker> worker_;  // last: joined before the rest goes
};
