// The converting-ahead stage alone, with pages that only say how large they
// are: whatever the sizes, the jobs and the face's pace, every page is
// converted once, in its turn, within the memory budget, and nothing waits
// for ever; a stop ends the workers whatever they wait for.
#include "core/convert_ahead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>

namespace {

using core::AheadPool;
using core::MemoryFor;

constexpr std::uint64_t kBudget = 64 << 10;
constexpr std::size_t kNoTime = static_cast<std::size_t>(-1);

// Pages of the given sizes; each "conversion" takes its memory for a moment
// and keeps twice its size (its old and new bytes) until the face frees it.
class SizedPages final : public core::PageWork {
public:
    explicit SizedPages(std::vector<std::uint64_t> pageSizes)
        : sizes(std::move(pageSizes)),
          converted(this->sizes.size()),
          deliveredAtAdmission(this->sizes.size(), kNoTime)
    {
    }

    std::uint64_t Convert(std::size_t i, engine::PageAdmission& admission) override
    {
        if (!admission.Admit(sizes[i])) {
            ++withdrawn;
            return 0;
        }
        deliveredAtAdmission[i] = delivered.load();
        if (gate) gate(i);
        std::this_thread::yield();
        converted[i].fetch_add(1);
        return 2 * sizes[i];
    }

    std::vector<std::uint64_t> sizes;
    std::vector<std::atomic<int>> converted;
    std::vector<std::size_t>
        deliveredAtAdmission;               // pages the face had delivered when the page got its memory
    std::atomic<std::size_t> delivered{0};  // kept by the face
    std::atomic<int> withdrawn{0};
    std::function<void(std::size_t)> gate;  // called once a page got its memory
};

std::vector<core::PagePlan> Plans(std::size_t count)
{
    return std::vector<core::PagePlan>(count);
}

// A face that holds what it takes as the run's face does: pages go in groups
// of `group`, and a group is freed and delivered only when the next one is
// complete, or when the pool says a page waits for the face.
struct GroupingFace {
    std::size_t group = 4;
    bool hung = false;

    void Run(AheadPool& pool, SizedPages& pages)
    {
        const auto start = std::chrono::steady_clock::now();
        const auto tooLong = [&] {
            hung = std::chrono::steady_clock::now() - start > std::chrono::seconds(30);
            return hung;
        };
        std::vector<std::size_t> handed, gathering;
        const auto deliver = [&](std::vector<std::size_t>& held) {
            for (std::size_t k : held) {
                pool.Released(k);
                pages.delivered.store(k + 1);
                pool.Delivered(k);
            }
            held.clear();
        };
        for (std::size_t i = 0; i < pages.sizes.size();) {
            const AheadPool::Wait wait = pool.WaitFor(i, tooLong, {});
            if (wait == AheadPool::Wait::Stopped) return;
            if (wait == AheadPool::Wait::HeldBack) {
                ASSERT_FALSE(handed.empty() && gathering.empty())
                    << "held back with nothing held, page " << i;
                deliver(handed);
                deliver(gathering);
                continue;
            }
            gathering.push_back(i++);
            if (gathering.size() == group || i == pages.sizes.size()) {
                deliver(handed);
                handed.swap(gathering);
            }
        }
        deliver(handed);
    }
};

struct SizeCase {
    const char* name;
    std::vector<std::uint64_t> sizes;
};

std::vector<SizeCase> SizeCases()
{
    const std::uint64_t small = 1000, large = kBudget / 4 + 1, huge = 3 * kBudget;
    std::vector<SizeCase> cases;
    auto withLarge = [&](const char* name, std::vector<std::size_t> at, std::uint64_t size) {
        std::vector<std::uint64_t> sizes(40, small);
        for (std::size_t i : at) sizes[i] = size;
        cases.push_back({name, sizes});
    };
    withLarge("one page above the budget first", {0}, large);
    withLarge("one page above the budget in the middle", {20}, large);
    withLarge("one page above the budget last", {39}, large);
    withLarge("several pages above the budget in a row", {10, 11, 12, 13}, huge);
    withLarge("a page needing exactly the budget", {5, 20}, kBudget / 4);
    withLarge("pages above the budget all through", {0, 5, 10, 15, 20, 25, 30, 35, 39}, huge);
    std::mt19937 random(17);
    std::vector<std::uint64_t> sizes(60);
    for (std::uint64_t& size : sizes) size = 1 + random() % (kBudget * 5 / 4);
    cases.push_back({"random sizes up to five times the budget", sizes});
    // Many pages that each take a good part of the budget: the converted
    // ones fill it while the face holds a group.
    cases.push_back({"many pages of a sixth of the budget", std::vector<std::uint64_t>(200, kBudget / 24)});
    return cases;
}

class ConvertAheadTest : public ::testing::TestWithParam<int> {};

TEST_P(ConvertAheadTest, EveryPageIsConvertedOnceWithinTheBudgetAndNothingWaitsForEver)
{
    for (const SizeCase& c : SizeCases()) {
        for (std::size_t group : {1, 4, 32}) {
            SCOPED_TRACE(std::string(c.name) + ", groups of " + std::to_string(group));
            SizedPages pages(c.sizes);
            const std::vector<core::PagePlan> plans = Plans(c.sizes.size());
            GroupingFace face;
            face.group = group;
            std::uint64_t peak = 0;
            {
                AheadPool pool(pages, plans, {GetParam(), 16, kBudget});
                face.Run(pool, pages);
                pool.Join();
                peak = pool.PeakMemory();
            }
            ASSERT_FALSE(face.hung);
            std::uint64_t largest = 0;
            for (std::size_t i = 0; i < c.sizes.size(); ++i) {
                EXPECT_EQ(pages.converted[i].load(), 1) << "page " << i;
                largest = std::max(largest, MemoryFor(c.sizes[i]));
                // A page that does not fit is read only once every page
                // before it was delivered (and its memory freed).
                if (MemoryFor(c.sizes[i]) > kBudget) {
                    EXPECT_EQ(pages.deliveredAtAdmission[i], i) << "page " << i;
                }
            }
            EXPECT_LE(peak, kBudget + largest);
        }
    }
}

TEST_P(ConvertAheadTest, AStopEndsTheWorkersWhateverTheyWaitFor)
{
    // Page 0 is being converted and does not finish until the test says so;
    // the pages after it wait for memory or for the window.
    std::vector<std::uint64_t> sizes(100, kBudget / 8);
    SizedPages pages(sizes);
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    pages.gate = [&](std::size_t i) {
        if (i != 0) return;
        std::unique_lock<std::mutex> lock(mutex);
        opened.wait(lock, [&] { return open; });
    };
    const std::vector<core::PagePlan> plans = Plans(sizes.size());
    AheadPool pool(pages, plans, {GetParam(), 16, kBudget});
    int asked = 0;
    EXPECT_EQ(pool.WaitFor(0, [&] { return ++asked == 3; }, {}), AheadPool::Wait::Stopped);
    pool.RequestStop();
    {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
    }
    opened.notify_all();
    pool.Join();
    EXPECT_EQ(pages.converted[0].load(), 1);  // under way: finished
    int converted = 0;
    for (const std::atomic<int>& count : pages.converted) converted += count.load();
    // Within the budget and the window: far from every page.
    EXPECT_LT(converted, 20);
}

TEST_P(ConvertAheadTest, ALaterNameOfAFileStartsOnlyOnceTheEarlierOneWasDelivered)
{
    std::vector<std::uint64_t> sizes(30, 100);
    SizedPages pages(sizes);
    std::vector<core::PagePlan> plans = Plans(sizes.size());
    plans[3].sameFileAfter = true;
    plans[4].sameFileBefore = 3;
    plans[4].sameFileAfter = true;
    plans[20].sameFileBefore = 4;
    GroupingFace face;
    face.group = 8;
    {
        AheadPool pool(pages, plans, {GetParam(), 64, kBudget});
        face.Run(pool, pages);
    }
    ASSERT_FALSE(face.hung);
    EXPECT_EQ(pages.deliveredAtAdmission[4], 4u);
    EXPECT_GE(pages.deliveredAtAdmission[20], 5u);
}

INSTANTIATE_TEST_SUITE_P(Jobs, ConvertAheadTest, ::testing::Values(1, 2, 4, 8),
                         [](const ::testing::TestParamInfo<int>& test) {
                             return std::to_string(test.param) + "Jobs";
                         });

}  // namespace
