// Both converters and the call scanner on the page layouts that once cost
// time growing much faster than the page (see the tests' slow_layouts.h), at
// 1 MB and 4 MB. Rates are bytes of page per second; a cost linear in the
// page keeps the 4 MB rate close to the 1 MB rate. slow_layouts_bench.sh
// prints the ratios, with a plain read of the page as the reference.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "engine/converters.h"
#include "engine/script_call.h"
#include "engine/support/slow_layouts.h"

namespace {

using testsupport::SlowLayout;

void Finish(benchmark::State& state, const std::string& page)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(page.size()));
}

// With collectEdits the walk also yields its edits, as a preview asks for.
void MenuText(benchmark::State& state, SlowLayout layout, std::size_t bytes, bool collectEdits)
{
    const std::string page = testsupport::SlowLayoutPage(layout, bytes);
    std::string text;
    engine::EditList edits;
    for (auto _ : state) {
        state.PauseTiming();  // the converter's own work only: the copy is the benchmark's
        text = page;
        state.ResumeTiming();
        const engine::MenuTextOutcome outcome =
            engine::ConvertMenuText(text, 0, collectEdits ? &edits : nullptr);
        benchmark::DoNotOptimize(outcome.result);
        benchmark::DoNotOptimize(text.data());
    }
    Finish(state, page);
}

void Release6Text(benchmark::State& state, SlowLayout layout, std::size_t bytes)
{
    const std::string page = testsupport::SlowLayoutPage(layout, bytes);
    std::string out;
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine::ConvertRelease6Text(std::string_view(page), out, 0));
        benchmark::DoNotOptimize(out.data());
    }
    Finish(state, page);
}

// Every call of the page, one after another, as a converter's walk without jumps.
void Scan(benchmark::State& state, SlowLayout layout, std::size_t bytes)
{
    const std::string page = testsupport::SlowLayoutPage(layout, bytes);
    for (auto _ : state) {
        engine::ScriptScanner scanner(page);
        engine::ScriptCall call;
        std::size_t cursor = 0;
        std::size_t calls = 0;
        while (scanner.Next(cursor, call)) ++calls;
        benchmark::DoNotOptimize(calls);
    }
    Finish(state, page);
}

// The reference: one read of a page of the size, as fast as the machine
// reads memory. At gigabytes a second a page that no longer fits the cache
// costs more a byte whatever is done with it; this shows how much more.
void Read(benchmark::State& state, std::size_t bytes)
{
    const std::string page(bytes, 'x');
    for (auto _ : state) benchmark::DoNotOptimize(std::memchr(page.data(), '\1', page.size()));
    Finish(state, page);
}

int Register()
{
    constexpr std::size_t kMB = 1024 * 1024;
    for (const std::size_t size : {1 * kMB, 4 * kMB})
        benchmark::RegisterBenchmark(("BM_Layout_Read/Page/" + std::to_string(size / kMB) + "MB").c_str(),
                                     Read, size)
            ->Unit(benchmark::kMillisecond);
    for (const auto& info : testsupport::kSlowLayouts) {
        for (const std::size_t size : {1 * kMB, 4 * kMB}) {
            const std::string suffix = std::string(info.name) + "/" + std::to_string(size / kMB) + "MB";
            benchmark::RegisterBenchmark(("BM_Layout_MenuText/" + suffix).c_str(), MenuText, info.layout,
                                         size, false)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("BM_Layout_MenuTextWithEdits/" + suffix).c_str(), MenuText,
                                         info.layout, size, true)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("BM_Layout_Release6Text/" + suffix).c_str(), Release6Text,
                                         info.layout, size)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("BM_Layout_Scan/" + suffix).c_str(), Scan, info.layout, size)
                ->Unit(benchmark::kMillisecond);
        }
    }
    return 0;
}

const int kRegistered = Register();

}  // namespace
