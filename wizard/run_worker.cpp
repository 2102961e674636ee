/*
 * Runs one job on its own std::thread and passes the job's questions to the UI thread. Start
 * launches the thread; when the work returns, the thread queues OnWorkDone, which joins it and
 * emits Finished. AskAndWait posts a question to the event loop and blocks the worker on changed_
 * until the question marks itself answered or Abandon sets abandoned_. Hold and Release count
 * nested UI holds: while one is on, StopRequested blocks and a new question waits in heldQuestion_
 * until the last Release. mutex_ guards stop_, held_, abandoned_ and the answered flags, while
 * uiHolds_ and heldQuestion_ are touched on the UI thread alone.
 */
#include "wizard/run_worker.h"

#include <QMetaObject>

RunWorker::RunWorker(QObject* parent) : QObject(parent) {}

RunWorker::~RunWorker()
{
    Abandon();
}

void RunWorker::Start(std::function<void()> work)
{
    // A second Start is refused while a run is on or its thread is not yet joined by OnWorkDone or
    // Abandon.
    if (running_ || thread_.joinable()) return;
    running_ = true;
    thread_ = std::thread([this, work = std::move(work)] {
        work();
        // Queued to the UI thread; dropped if this object is gone by then
        // (its destructor joined this thread first).
        QMetaObject::invokeMethod(this, &RunWorker::OnWorkDone, Qt::QueuedConnection);
    });
}

void RunWorker::OnWorkDone()
{
    if (thread_.joinable()) thread_.join();
    // After Abandon, running_ is already false, so no Finished follows.
    if (!running_) return;
    running_ = false;
    emit Finished();
}

void RunWorker::RequestStop()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
}

bool RunWorker::StopRequested()
{
    std::unique_lock<std::mutex> lock(mutex_);
    // Blocks while held_ is set; the last Release or Abandon notifies changed_ and wakes it.
    changed_.wait(lock, [this] { return !held_ || abandoned_; });
    return stop_ || abandoned_;
}

void RunWorker::Hold()
{
    // Only the first of nested holds sets held_: Hold, Hold, Release leaves uiHolds_ at 1 and
    // held_ still true.
    if (uiHolds_++ > 0) return;
    std::lock_guard<std::mutex> lock(mutex_);
    held_ = true;
}

void RunWorker::Release()
{
    // A Release with no hold left does nothing; only the one that brings the count to 0 clears
    // held_.
    if (uiHolds_ == 0 || --uiHolds_ > 0) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        held_ = false;
    }
    changed_.notify_all();
    if (heldQuestion_) {
        // Asked from the event loop, not inside the caller's own question.
        QMetaObject::invokeMethod(
            this, [this, question = std::move(heldQuestion_)]() mutable { RunOnUi(std::move(question)); },
            Qt::QueuedConnection);
        heldQuestion_ = nullptr;
    }
}

void RunWorker::Abandon()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        abandoned_ = true;
        stop_ = true;
    }
    changed_.notify_all();
    // The worker is woken before the join, so a thread blocked in StopRequested or AskAndWait
    // returns and the join can end.
    if (thread_.joinable()) thread_.join();
    running_ = false;
    heldQuestion_ = nullptr;
}

void RunWorker::RunOnUi(std::function<void()> question)
{
    if (uiHolds_ > 0) {
        heldQuestion_ = std::move(question);
        return;
    }
    question();
}

bool RunWorker::AskAndWait(std::function<void()> question)
{
    // Shared so that the queued lambdas, which can outlive this call, own the flag too.
    auto answered = std::make_shared<bool>(false);  // under mutex_
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Once abandoned, nothing is posted and Ask returns its fallback.
        if (abandoned_) return false;
    }
    QMetaObject::invokeMethod(
        this,
        [this, question = std::move(question), answered] {
            RunOnUi([this, question, answered] {
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    // Checked again on the UI thread: a question that reaches the event loop after
                    // Abandon does not run.
                    if (abandoned_) return;
                }
                question();
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    *answered = true;
                }
                changed_.notify_all();
            });
        },
        Qt::QueuedConnection);
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this, &answered] { return *answered || abandoned_; });
    return *answered;
}
