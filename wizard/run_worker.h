#pragma once
// Runs the core's long work (the site run, the copy of the runtime files) on
// a thread of its own, so that the window keeps painting and answering while
// it goes on. The worker hands every question to the UI thread and waits for
// the answer there; the UI thread never waits for the worker, except when the
// work is no longer wanted (the wizard goes away), and then every question
// still open is answered at once and the thread is joined.
#include <QObject>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class RunWorker : public QObject {
    Q_OBJECT

public:
    explicit RunWorker(QObject* parent = nullptr);
    ~RunWorker() override;  // abandons the work and joins the thread
    RunWorker(const RunWorker&) = delete;
    RunWorker& operator=(const RunWorker&) = delete;

    // UI thread: runs work on the worker thread. Finished follows on the UI
    // thread once work returned and the thread was joined.
    void Start(std::function<void()> work);
    // Started and Finished not yet emitted.
    bool IsRunning() const { return running_; }

    // Worker: runs question on the UI thread and returns its answer; while
    // the UI holds the worker (Hold) the question waits its turn. Once the
    // work was abandoned, fallback at once.
    template <typename T>
    T Ask(std::function<T()> question, T fallback);

    // UI thread: from now on StopRequested() is true.
    void RequestStop();
    // Worker: whether to stop. While the UI holds the worker (a question
    // about stopping is open) the worker waits here for its answer.
    bool StopRequested();

    // UI thread: the worker waits at its next StopRequested, and questions
    // from it wait, until the matching Release.
    void Hold();
    void Release();

    // UI thread: the work is no longer wanted. A stop is requested, every
    // question open or to come is answered with its fallback, and the thread
    // is joined. Finished is not emitted afterwards.
    void Abandon();

signals:
    void Finished();

private:
    // UI thread: runs question unless the work was abandoned; queued behind
    // a hold.
    void RunOnUi(std::function<void()> question);
    // Worker: true when question ran to its end on the UI thread.
    bool AskAndWait(std::function<void()> question);
    void OnWorkDone();

    std::thread thread_;
    bool running_ = false;
    int uiHolds_ = 0;                     // UI thread only
    std::function<void()> heldQuestion_;  // UI thread only: asked at the last Release

    std::mutex mutex_;
    std::condition_variable changed_;
    bool stop_ = false;
    bool held_ = false;
    bool abandoned_ = false;
};

template <typename T>
T RunWorker::Ask(std::function<T()> question, T fallback)
{
    auto answer = std::make_shared<std::optional<T>>();
    // The answer is read only when the UI thread wrote it (and said so
    // under the lock); an abandoned question is never read.
    if (!AskAndWait([question = std::move(question), answer] { *answer = question(); })) return fallback;
    return answer->has_value() ? **answer : fallback;
}
