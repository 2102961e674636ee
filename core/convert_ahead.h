#pragma once
// The second stage of a site run: pages read and converted ahead of the
// face on worker threads, in list order, within a window of pages and a
// memory budget. The face waits for a page, takes it when it is done, and
// says when it has delivered it and when the memory it held is free.
//
// Nothing here waits for ever. A page that cannot start waits only for the
// face: for the window to move, for an earlier name of its file to be
// delivered, or for memory held by pages the face has not delivered (or
// written) yet. WaitFor then says HeldBack, and the face delivers what it
// holds instead of waiting. The page the face needs next, once everything
// before it was delivered, always gets its memory however large it is;
// every other page only when it fits within the budget. So a page larger
// than the budget is converted without any page before it in memory, beside
// at most a budget's worth of pages after it: the memory counted never
// exceeds the budget plus the need of one page.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "core/page_plan.h"
#include "engine/engine.h"

namespace core {

// Pages under way at once share this much memory, unless the run says otherwise.
inline constexpr std::uint64_t kDefaultMemoryBudget = 24ULL << 20;

// What converting a page of this size may hold in memory at once: the bytes
// read, the working text, the pattern subject and the output.
constexpr std::uint64_t MemoryFor(std::uint64_t size)
{
    return 4 * size;
}

// What a worker does with one page.
class PageWork {
public:
    virtual ~PageWork() = default;
    // Converts page index, on any worker thread, several pages at once. The
    // work calls admission.Admit with the page's size before it reads the
    // page, and reads nothing when Admit says no (the run is ending).
    // Returns the memory the converted page still holds (its bytes kept for
    // the write or for the face) until the face frees it.
    virtual std::uint64_t Convert(std::size_t index, engine::PageAdmission& admission) = 0;
};

struct AheadLimits {
    int jobs = 1;             // worker threads
    std::size_t window = 64;  // how far past the last delivered page a page may start
    std::uint64_t memoryBudget = kDefaultMemoryBudget;
};

class AheadPool {
public:
    enum class Wait {
        Done,      // the page is converted
        HeldBack,  // the page waits for the face to deliver (and free) the pages before it
        Stopped,   // the face asked to stop
    };

    AheadPool(PageWork& work, const std::vector<PagePlan>& plans, AheadLimits limits);
    ~AheadPool();  // stops and joins
    AheadPool(const AheadPool&) = delete;
    AheadPool& operator=(const AheadPool&) = delete;

    // Waits until page i is converted. Every few milliseconds of waiting,
    // stopRequested is asked (true: Stopped) and waiting is called. A face
    // that has caught up with the workers sleeps until a few pages are done,
    // not one: one wake-up per batch instead of one per page.
    Wait WaitFor(std::size_t i, const std::function<bool()>& stopRequested,
                 const std::function<void()>& waiting);
    // Whether page i is converted, without waiting.
    bool IsDone(std::size_t i) const { return state_[i].load() == kDone; }

    // The face has handed page i on; pages are delivered in list order.
    void Delivered(std::size_t i);
    // The memory page i holds is free: it was written, or handed on.
    void Released(std::size_t i);

    // No page starts any more, and pages waiting for memory are not read.
    void RequestStop();
    // Waits for the workers to end; pages under way are finished first.
    void Join();

    // The most memory counted at once for the pages under way and converted.
    std::uint64_t PeakMemory() const;

private:
    class Admission;
    enum State : char { kPending, kHeldBack, kWorking, kDone, kDelivered, kWithdrawn };

    void Work();
    bool Admit(std::size_t i, std::uint64_t size);
    bool MayStart(std::size_t i) const;
    void SetState(std::size_t i, State state);
    void WakeFace(std::unique_lock<std::mutex>& lock, bool unlock);
    bool AwaitedSettled();
    void Charge(std::size_t i, std::uint64_t amount);

    PageWork& work_;
    const std::vector<PagePlan>& plans_;
    const AheadLimits limits_;
    // Written under mutex_; read without it where a stale value only costs
    // a look under it.
    std::vector<std::atomic<char>> state_;

    mutable std::mutex mutex_;
    std::condition_variable mayGo_;      // workers held back wait here
    std::condition_variable faceCv_;     // the face waits here for the pages it awaits
    std::vector<std::uint64_t> charge_;  // memory counted for each page
    std::uint64_t inUse_ = 0;
    std::uint64_t peak_ = 0;
    std::size_t next_ = 0;          // the next page a worker takes
    std::size_t delivered_ = 0;     // pages handed on by the face
    std::size_t awaitedFirst_ = 0;  // the pages the face waits for
    std::size_t awaitedLast_ = static_cast<std::size_t>(-1);
    std::size_t awaitedDone_ = 0;  // pages from awaitedFirst_ up to here are done
    int heldWorkers_ = 0;          // workers waiting on mayGo_
    // What the face waits for is settled: it is to be woken (Due), or was (Sent).
    enum class FaceWake : char { None, Due, Sent };
    FaceWake faceWake_ = FaceWake::None;
    bool stop_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace core
