// Throughput of the engine's pure text conversions on generated pages.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/converters.h"
#include "page_generator.h"

namespace {

void Release6Text(benchmark::State& state, std::size_t bytes)
{
    const std::string page = benchpages::GenerateRelease6Page(bytes);
    std::string out;
    for (auto _ : state) {
        const engine::ConvertResult result = engine::ConvertRelease6Text(std::string_view(page), out, 0);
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

}  // namespace

BENCHMARK_MAIN();
