/*
 * Slows the convert page's run down to the window's pace. Pace wraps the page's run function so
 * that each run reports through a PacingObserver, which passes every call on to the page's
 * observer and blocks after each page start. A shared Steps counts the starts on the run's side
 * and, on the window's side, the FileStarted signals a queued handler has seen. A blocked start
 * goes on once seen reaches its own start number, once a stop is requested, or after sixty
 * seconds, which fails the test.
 */
#include "support/lockstep.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "core/site_run.h"
#include "wizard/pages/page_convert.h"

namespace lockstep {
namespace {

// Counts the pages the run started and those the page showed.
struct Steps {
    // This one mutex guards both counters and goes with the shown condition.
    std::mutex mutex;
    std::condition_variable shown;
    int started = 0;  // under mutex
    int seen = 0;     // under mutex
};

// Hands every report on to the page's own observer; after a page's start it
// waits until the page showed it.
class PacingObserver final : public core::RunObserver {
public:
    PacingObserver(core::RunObserver& page, Steps& steps) : page_(page), steps_(steps) {}

    bool StopRequested() override { return page_.StopRequested(); }
    void Waiting() override { page_.Waiting(); }

    // Forwards the start first, so the page can emit FileStarted, then waits; the third start sets
    // mine to 3 and waits until seen reaches 3.
    void PageStarted(std::size_t index) override
    {
        page_.PageStarted(index);
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::unique_lock<std::mutex> lock(steps_.mutex);
        const int mine = ++steps_.started;
        while (steps_.seen < mine) {
            // The lock is released around the page's StopRequested, so that foreign call never
            // runs while the mutex is held.
            lock.unlock();
            const bool stop = page_.StopRequested();
            lock.lock();
            if (stop) return;
            if (std::chrono::steady_clock::now() > giveUp) {
                ADD_FAILURE() << "the page never showed page " << index;
                return;
            }
            // Waiting is bounded to 10 ms, so a stop or the deadline is noticed even when no
            // notification comes.
            steps_.shown.wait_for(lock, std::chrono::milliseconds(10));
        }
    }
    void FileErrorReported(std::size_t index, const core::FileError& error) override
    {
        page_.FileErrorReported(index, error);
    }
    core::PageDecision PageFailed(std::size_t index, const core::PageOutcome& outcome) override
    {
        return page_.PageFailed(index, outcome);
    }
    void PageFinished(std::size_t index, const core::PageOutcome& outcome) override
    {
        page_.PageFinished(index, outcome);
    }
    void CopyStarted(std::size_t index, std::size_t total) override { page_.CopyStarted(index, total); }
    core::CopyDecision CopyFailed(const core::CopyOutcome& copy) override { return page_.CopyFailed(copy); }
    void CopyFinished(const core::CopyOutcome& copy) override { page_.CopyFinished(copy); }

private:
    core::RunObserver& page_;
    Steps& steps_;
};

}  // namespace

void Pace(CPageConvert* page)
{
    // The counters are shared because both the connection and the run function keep them beyond
    // this call.
    auto steps = std::make_shared<Steps>();
    // Queued: counted once every handler connected to FileStarted, the
    // test's too, has run.
    QObject::connect(
        page, &CPageConvert::FileStarted, page,
        [steps] {
            {
                std::lock_guard<std::mutex> lock(steps->mutex);
                ++steps->seen;
            }
            steps->shown.notify_all();
        },
        Qt::QueuedConnection);
    page->SetSiteRun(
        [steps](const core::PageList& pages, const core::RunSettings& settings, core::RunObserver& observer) {
            // The pacing observer lives only for the one ConvertPages call it wraps.
            PacingObserver pacing(observer, *steps);
            return core::ConvertPages(pages, settings, pacing);
        });
}

}  // namespace lockstep
