#include "core/convert_ahead.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>

namespace core {
namespace {

// How long a waiting face goes between its looks at a stop and its calls to
// Waiting, and how long a held-back worker sleeps at most before it looks
// again by itself.
constexpr auto kWaitingInterval = std::chrono::milliseconds(20);

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

}  // namespace

// Hands the engine's question about a page's size to the pool.
class AheadPool::Admission final : public engine::PageAdmission {
public:
    Admission(AheadPool& pool, std::size_t index) : pool_(pool), index_(index) {}
    bool Admit(std::uint64_t size) override { return pool_.Admit(index_, size); }

private:
    AheadPool& pool_;
    std::size_t index_;
};

AheadPool::AheadPool(PageWork& work, const std::vector<PagePlan>& plans, AheadLimits limits)
    : work_(work), plans_(plans), limits_(limits), state_(plans.size()), charge_(plans.size(), 0)
{
    const int jobs = std::max(1, limits.jobs);
    workers_.reserve(static_cast<std::size_t>(jobs));
    for (int j = 0; j < jobs; ++j) workers_.emplace_back([this] { Work(); });
}

AheadPool::~AheadPool()
{
    RequestStop();
    Join();
}

bool AheadPool::MayStart(std::size_t i) const
{
    if (i >= delivered_ + std::max<std::size_t>(1, limits_.window)) return false;
    const std::size_t before = plans_[i].sameFileBefore;
    return before == std::string::npos || state_[before].load() == kDelivered;
}

// A page the face waits for that changes to a state it cannot leave without
// the face (done, held back, withdrawn) may be what the face waits for: it
// is woken once the lock is given up (see WakeFace).
void AheadPool::SetState(std::size_t i, State state)
{
    state_[i].store(state);
    if (state != kWorking && faceWake_ == FaceWake::None && awaitedLast_ != kNone && i >= awaitedFirst_ &&
        i <= awaitedLast_ && AwaitedSettled())
        faceWake_ = FaceWake::Due;
}

// Called with the lock held, before a worker gives it up. Woken under the
// lock, the face would at once wait for it again: after the lock is given
// up, one wake-up is enough, and the pages done meanwhile send no more.
// (The face checks what it waits for under the lock before each wait, and
// sets faceWake_ back to None then, so no wake-up is lost.)
void AheadPool::WakeFace(std::unique_lock<std::mutex>& lock, bool unlock)
{
    const bool wake = faceWake_ == FaceWake::Due;
    if (wake) faceWake_ = FaceWake::Sent;
    if (unlock) lock.unlock();
    if (wake) faceCv_.notify_one();
}

// Whether the face has something to do: each page it waits for is done,
// or the first one that is not waits for the face. (Pages are taken in list
// order, so none after a held-back page gets far without the face.)
bool AheadPool::AwaitedSettled()
{
    while (awaitedDone_ <= awaitedLast_ && state_[awaitedDone_].load() == kDone) ++awaitedDone_;
    if (awaitedDone_ > awaitedLast_) return true;
    const char state = state_[awaitedDone_].load();
    return state == kHeldBack || state == kWithdrawn;
}

void AheadPool::Charge(std::size_t i, std::uint64_t amount)
{
    const bool less = amount < charge_[i];
    inUse_ = inUse_ - charge_[i] + amount;
    charge_[i] = amount;
    peak_ = std::max(peak_, inUse_);
    if (less && heldWorkers_ > 0) mayGo_.notify_all();
}

void AheadPool::Work()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // Pages are taken in list order: when one is held back, so is every
        // page after it.
        if (stop_ || next_ >= state_.size()) return WakeFace(lock, false);
        const std::size_t i = next_++;
        while (!stop_ && !MayStart(i)) {
            SetState(i, kHeldBack);
            WakeFace(lock, false);
            ++heldWorkers_;
            mayGo_.wait_for(lock, kWaitingInterval);
            --heldWorkers_;
        }
        if (stop_) {
            SetState(i, kWithdrawn);
            return WakeFace(lock, false);
        }
        SetState(i, kWorking);
        WakeFace(lock, true);
        Admission admission(*this, i);
        const std::uint64_t kept = work_.Convert(i, admission);
        lock.lock();
        Charge(i, kept);
        SetState(i, state_[i].load() == kWithdrawn ? kWithdrawn : kDone);
    }
}

bool AheadPool::Admit(std::size_t i, std::uint64_t size)
{
    const std::uint64_t need = MemoryFor(size);
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (stop_) {
            SetState(i, kWithdrawn);
            WakeFace(lock, false);
            return false;
        }
        // It fits beside the others, or it is the page the face needs next
        // and nothing before it holds memory any more.
        if (need <= charge_[i] || inUse_ - charge_[i] + need <= limits_.memoryBudget || i == delivered_) {
            Charge(i, std::max(need, charge_[i]));
            SetState(i, kWorking);
            return true;
        }
        SetState(i, kHeldBack);
        WakeFace(lock, false);
        ++heldWorkers_;
        mayGo_.wait_for(lock, kWaitingInterval);
        --heldWorkers_;
    }
}

AheadPool::Wait AheadPool::WaitFor(std::size_t i, const std::function<bool()>& stopRequested,
                                   const std::function<void()>& waiting)
{
    if (state_[i].load() == kDone) return Wait::Done;
    std::unique_lock<std::mutex> lock(mutex_);
    // Pages up to last can all finish without the face: they are inside the
    // window and wait for no earlier name of their file.
    std::size_t last = i;
    const std::size_t end = std::min(state_.size(), i + std::max<std::size_t>(1, limits_.window / 2));
    while (last + 1 < end && plans_[last + 1].sameFileBefore == std::string::npos) ++last;
    awaitedFirst_ = i;
    awaitedDone_ = i;
    awaitedLast_ = last;
    Wait result = Wait::Done;
    for (;;) {
        const char state = state_[i].load();
        if (state == kDone && AwaitedSettled()) break;
        // Everything before the page was delivered: it gets its memory now.
        if (state == kHeldBack && i != delivered_) {
            result = Wait::HeldBack;
            break;
        }
        if (state == kWithdrawn) {
            result = Wait::Stopped;
            break;
        }
        faceWake_ = FaceWake::None;
        if (faceCv_.wait_for(lock, kWaitingInterval) == std::cv_status::timeout) {
            // Never wait longer than needed for the page itself.
            if (state_[i].load() == kDone) break;
            lock.unlock();
            const bool stop = stopRequested && stopRequested();
            if (!stop && waiting) waiting();
            lock.lock();
            if (stop) {
                result = Wait::Stopped;
                break;
            }
        }
    }
    awaitedLast_ = kNone;
    return result;
}

void AheadPool::Delivered(std::size_t i)
{
    std::lock_guard<std::mutex> lock(mutex_);
    state_[i].store(kDelivered);
    delivered_ = i + 1;
    if (heldWorkers_ == 0) return;
    // Wakes a worker waiting for this very delivery: the next page (which
    // now gets its memory), or a later name of this page's file. Workers held
    // at the end of the window are woken once a quarter of it is free, not
    // at every page: they then take a run of pages each, not one at a time.
    // (The face delivers every page before the held ones, so it always comes
    // past that point.)
    const auto held = [this](std::size_t k) { return k < state_.size() && state_[k].load() == kHeldBack; };
    const std::size_t window = std::max<std::size_t>(1, limits_.window);
    if (held(i + 1) || held(i + window - window / 4) || plans_[i].sameFileAfter) mayGo_.notify_all();
}

void AheadPool::Released(std::size_t i)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (charge_[i] != 0) Charge(i, 0);
}

void AheadPool::RequestStop()
{
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    mayGo_.notify_all();
}

void AheadPool::Join()
{
    for (std::thread& worker : workers_) worker.join();
    workers_.clear();
}

std::uint64_t AheadPool::PeakMemory() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return peak_;
}

}  // namespace core
