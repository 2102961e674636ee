// Throughput of the engine's pure text conversions on generated pages.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/converters.h"
#include "page_generator.h"

namespace {

// With collectEdits the conversion also yields its edits, as a preview asks for.
void Release6Text(benchmark::State& state, std::size_t bytes, bool collectEdits = false)
{
    const std::string page = benchpages::GenerateRelease6Page(bytes);
    std::string out;
    engine::EditList edits;
    engine::EditList* const wanted = collectEdits ? &edits : nullptr;
    for (auto _ : state) {
        const engine::ConvertResult result =
            engine::ConvertRelease6Text(std::string_view(page), out, 0, wanted);
        benchmark::DoNotOptimize(result);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(page.size()));
    state.counters["page_bytes"] = static_cast<double>(page.size());
}

void BM_Release6Text_200KB(benchmark::State& state)
{
    Release6Text(state, 200 * 1024);
}
BENCHMARK(BM_Release6Text_200KB);

void BM_Release6Text_16MB(benchmark::State& state)
{
    Release6Text(state, 16 * 1024 * 1024);
}
BENCHMARK(BM_Release6Text_16MB)->Unit(benchmark::kMillisecond);

// Against BM_Release6Text_200KB: the rate with edits must stay at 80% or more.
void BM_Release6TextWithEdits_200KB(benchmark::State& state)
{
    Release6Text(state, 200 * 1024, true);
}
BENCHMARK(BM_Release6TextWithEdits_200KB);

void BM_Release6TextWithEdits_16MB(benchmark::State& state)
{
    Release6Text(state, 16 * 1024 * 1024, true);
}
BENCHMARK(BM_Release6TextWithEdits_16MB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
