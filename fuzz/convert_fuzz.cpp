// libFuzzer target over the engine's pure text conversions: any bytes, any
// code page. A crash, a sanitizer report or a disagreement between the two
// forms of the second converter is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/converters.h"
#include "engine/script_call.h"

namespace {

constexpr int kCodePages[] = {engine::CodePageSingleByte, engine::CodePageShiftJis, engine::CodePageGbk,
                              engine::CodePageUhc,        engine::CodePageBig5,     1252};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    // The first byte picks the code page; the rest is the page text.
    const int codePage = kCodePages[data[0] % std::size(kCodePages)];
    const std::string_view page(reinterpret_cast<const char*>(data + 1), size - 1);

    std::string menuText(page);
    engine::ConvertMenuText(menuText, codePage);

    std::string inPlace(page);
    const engine::ConvertResult a = engine::ConvertRelease6Text(inPlace, codePage);
    std::string out;
    const engine::ConvertResult b = engine::ConvertRelease6Text(page, out, codePage);
    if (a != b) std::abort();
    if (a == engine::ConvertResult::Converted && inPlace != out) std::abort();

    // The scanner from the start: each call found lies behind the last one.
    std::size_t cursor = 0;
    engine::ScriptCall call;
    while (cursor <= page.size()) {
        const std::size_t before = cursor;
        if (!engine::ScanScriptCall(page, cursor, call)) break;
        if (cursor <= before || cursor > page.size() || call.nameStart < before) std::abort();
    }
    return 0;
}
