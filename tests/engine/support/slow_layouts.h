#pragma once
// Page layouts that once made the engine's cost grow much faster than the
// page: built at any size, for the tests (a few kilobytes, checked against
// the reference walk and scanner) and the benchmark (megabytes, timed).
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace testsupport {

enum class SlowLayout {
    OpenCalls,           // "vqm_bm([" then "a([" over and over on one line: calls that never close
    OpenCallsNoBracket,  // "a(" over and over, then one "[" that never closes
    SourceBlocks,        // script blocks full of " src=" and "a.js" that are no include
    UnclosedScripts,     // "<script" over and over, never closed
    UnbuiltWith,         // a with statement without "{", then complete menus
    UnbuiltWithBlock,    // a with block without "mcff" and "}", then complete menus
    WithsThenMenus,      // with statements over half the page, complete menus over the rest
    MenusThenWiths,      // the same halves the other way round
};

struct SlowLayoutInfo {
    SlowLayout layout;
    const char* name;
};

inline constexpr std::array<SlowLayoutInfo, 8> kSlowLayouts{{
    {SlowLayout::OpenCalls, "OpenCalls"},
    {SlowLayout::OpenCallsNoBracket, "OpenCallsNoBracket"},
    {SlowLayout::SourceBlocks, "SourceBlocks"},
    {SlowLayout::UnclosedScripts, "UnclosedScripts"},
    {SlowLayout::UnbuiltWith, "UnbuiltWith"},
    {SlowLayout::UnbuiltWithBlock, "UnbuiltWithBlock"},
    {SlowLayout::WithsThenMenus, "WithsThenMenus"},
    {SlowLayout::MenusThenWiths, "MenusThenWiths"},
}};

namespace detail {

inline const std::string kSlowInclude = "<script language=\"JavaScript\" src=\"menu/vqm31.js\"></script>\r\n";
inline const std::string kSlowMenu =
    "vqm_bm([\"m\",500,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17]);vqm_ai([0,\"a&amp;b\"]);vqm_em();\r\n";
inline const std::string kSlowWith = "with(vq_ms[vq_cm-1]){mcff=1}";

inline void RepeatUpTo(std::string& page, std::string_view piece, std::size_t bytes)
{
    while (page.size() + piece.size() <= bytes) page += piece;
}

}  // namespace detail

// A page of about the given size (never much less, a little more at most).
inline std::string SlowLayoutPage(SlowLayout layout, std::size_t bytes)
{
    using namespace detail;
    std::string page;
    page.reserve(bytes + 8192);
    switch (layout) {
        case SlowLayout::OpenCalls:
            page = kSlowInclude + "<script>vqm_bm([";
            RepeatUpTo(page, "a([", bytes);
            break;
        case SlowLayout::OpenCallsNoBracket:
            page = kSlowInclude + "<script>vqm_bm(";
            RepeatUpTo(page, "a(", bytes - 1);
            page += "[";
            break;
        case SlowLayout::SourceBlocks: {
            // About 4 KB of element, as in the pages that were slow; a short
            // one for small pages, so that the tests' reference (PCRE2) keeps up.
            const int repeat = bytes >= 64 * 1024 ? 440 : 40;
            std::string block = "<script";
            for (int i = 0; i < repeat; ++i) block += " src=";
            for (int i = 0; i < repeat; ++i) block += "a.js";
            block += " vqm31.js</script>\r\n";
            page = "vqm_bm(";
            RepeatUpTo(page, block, bytes);
            break;
        }
        case SlowLayout::UnclosedScripts:
            page = "vqm_bm(";
            RepeatUpTo(page, "<script", bytes);
            break;
        case SlowLayout::UnbuiltWith:
            page = kSlowInclude + "<script>with(vq_ms[vq_cm-1])";
            RepeatUpTo(page, kSlowMenu, bytes);
            break;
        case SlowLayout::UnbuiltWithBlock:
            page = kSlowInclude + "<script>with(vq_ms[vq_cm-1]){mcfn=1;";
            RepeatUpTo(page, kSlowMenu, bytes);
            break;
        case SlowLayout::WithsThenMenus:
            page = kSlowInclude + "<script>";
            RepeatUpTo(page, kSlowWith, bytes / 2);
            RepeatUpTo(page, kSlowMenu, bytes);
            break;
        case SlowLayout::MenusThenWiths:
            page = kSlowInclude + "<script>";
            RepeatUpTo(page, kSlowMenu, bytes / 2);
            RepeatUpTo(page, kSlowWith, bytes);
            break;
    }
    return page;
}

}  // namespace testsupport
