#pragma once
// The menu walk of the menu-page converter, and the fixed-text search both
// parts of the converter use.
#include <cstddef>
#include <string>
#include <string_view>

#include "engine/convert_types.h"
#include "engine/edits.h"

namespace engine {

// A plain, case-sensitive byte search for a fixed text from from on. It runs
// memchr on the byte at pivot, one that is rare in pages, rather than on the
// first byte: the searches for the menu texts cross whole pages whose first
// letters ("b", "v", "w") turn up every few bytes.
std::size_t FindFixed(std::string_view text, std::string_view needle, std::size_t pivot,
                      std::size_t from = 0);

// The menu walk over a page whose include phase is done: the current text is
// head followed by text from base on (head holds no letter). Upgrades the
// menus in place, leaves the page's new text in text and gives the result,
// starting from result. With edits, every change is handed to it in offsets
// of the current text (head + text from base on at the start).
ConvertResult WalkMenus(std::string& text, std::size_t base, std::string_view head,
                        std::string_view includePrefix, int codePage, ConvertResult result,
                        EditRecorder* edits = nullptr);

}  // namespace engine
