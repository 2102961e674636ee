// The menu-page converter's text conversion on generated release-5 pages:
// a ~200 KB page and a 16 MB page of the same make-up. Both rates are bytes
// of page per second; the large page must keep at least half the rate of
// the small one (the cost of a page grows linearly with its size).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "engine/converters.h"
#include "engine/script_call.h"
#include "page_generator.h"

namespace {

using benchpages::Random;

// One menu as the old tool wrote it: an 18-argument definition of version
// 500, items (mostly text items, many with tags or entities to decode),
// two scroll calls, the cross-frame block and the end marker.
void AppendRelease5Menu(std::string& out, Random& random, int index)
{
    out += "<script language=\"JavaScript\">\r\n<!--\r\nvqm_bm([\"menu";
    out += std::to_string(index);
    out += "\",500,\"#000080\",\"#FFFFFF\",\"Tahoma\",9,0,0,150,22,1,\"#C0C0C0\",1,0,0,\"\",\"\",0]);\r\n";
    for (int i = 0; i < 40; ++i) {
        const bool text = random.Below(8) != 0;
        out += random.Below(5) == 0 ? "vqm_aix([" : "vqm_ai([";
        out += text ? "0," : "1,";
        if (text)
            benchpages::detail::AppendCaption(out, random);
        else
            out += "\"images/item.gif\"";
        out += ",\"";
        benchpages::detail::AppendWord(out, random);
        out += ".htm\",\"main\",";
        out += std::to_string(random.Below(3));
        out += "]);\r\n";
    }
    out += "vqm_sc([1,5,20]);\r\nvqm_sc([0,3,10]);\r\n";
    out +=
        "with(vq_ms[vq_cm-1]){\r\n  mcff=\"main\";\r\n  mcfn=1;\r\n  mcfd=200;\r\n  mcfx=0;\r\n  "
        "mcfy=25;\r\n}\r\n";
    out += "vqm_em();\r\n//-->\r\n</script>\r\n";
}

// A framed release-5 page: the runtime include (plus another script
// include) in the head, then per menu some content and the menu's script.
std::string GenerateRelease5Page(std::size_t bytes)
{
    Random random(5);
    std::string page;
    page.reserve(bytes + 64 * 1024);
    page +=
        "<html>\r\n<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">\r\n"
        "<title>";
    benchpages::detail::AppendDoubleByteText(page, random, 6);
    page +=
        "</title>\r\n<link rel=\"stylesheet\" href=\"style.css\">\r\n"
        "<script language=\"JavaScript\" src=\"js/site.js\"></script>\r\n"
        "<script language=\"JavaScript\" src=\"menu/vqm31.js\"></script>\r\n"
        "</head>\r\n<body bgcolor=\"#FFFFFF\">\r\n";
    const std::size_t contentPerMenu = 24 * 1024;
    int index = 0;
    while (page.size() < bytes) {
        benchpages::AppendContent(page, random, contentPerMenu / 8);
        AppendRelease5Menu(page, random, index++);
        benchpages::AppendContent(page, random, contentPerMenu - contentPerMenu / 8);
    }
    page += "</body>\r\n</html>\r\n";
    return page;
}

// With collectEdits the conversion also yields its edits, as a preview asks for.
void MenuText(benchmark::State& state, std::size_t bytes, bool collectEdits = false)
{
    const std::string page = GenerateRelease5Page(bytes);
    {
        std::string probe = page;
        if (engine::ConvertMenuText(probe, engine::CodePageGbk).result != engine::ConvertResult::Converted) {
            state.SkipWithError("the generated page does not convert");
            return;
        }
    }
    std::string text;
    engine::EditList edits;
    engine::EditList* const wanted = collectEdits ? &edits : nullptr;
    for (auto _ : state) {
        // The converter works on its argument: a fresh copy is setup, not work.
        state.PauseTiming();
        text = page;
        state.ResumeTiming();
        const engine::MenuTextOutcome outcome = engine::ConvertMenuText(text, engine::CodePageGbk, wanted);
        benchmark::DoNotOptimize(outcome.result);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(page.size()));
    state.counters["page_bytes"] = static_cast<double>(page.size());
}

void BM_MenuText_200KB(benchmark::State& state)
{
    MenuText(state, 200 * 1024);
}
BENCHMARK(BM_MenuText_200KB);

void BM_MenuText_16MB(benchmark::State& state)
{
    MenuText(state, 16 * 1024 * 1024);
}
BENCHMARK(BM_MenuText_16MB)->Unit(benchmark::kMillisecond);

// Against BM_MenuText_200KB: the rate with edits must stay at 80% or more.
void BM_MenuTextWithEdits_200KB(benchmark::State& state)
{
    MenuText(state, 200 * 1024, true);
}
BENCHMARK(BM_MenuTextWithEdits_200KB);

void BM_MenuTextWithEdits_16MB(benchmark::State& state)
{
    MenuText(state, 16 * 1024 * 1024, true);
}
BENCHMARK(BM_MenuTextWithEdits_16MB)->Unit(benchmark::kMillisecond);

}  // namespace
