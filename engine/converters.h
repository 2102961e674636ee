#pragma once
// The two converters as pure text functions (bytes in, bytes out) and their
// file-handling wrappers.
#include <string>
#include <string_view>

#include "engine/convert_types.h"
#include "engine/edits.h"
#include "engine/engine.h"

namespace engine {

struct MenuTextOutcome {
    ConvertResult result = ConvertResult::NothingToConvert;
    bool markerFound = false;   // "vqm_bm" or "beginVQM" occurs: the support folder is then known
    std::string includePrefix;  // folder part of the runtime include; empty when none
};

// The menu-page converter on page text (up to its first NUL). text is replaced
// by the converted text; it is only meaningful when result is Converted.
// With edits, they receive what was changed: the input with them applied is
// the new text.
MenuTextOutcome ConvertMenuText(std::string& text, int codePage, EditList* edits = nullptr);

// The second converter on page text: 600 -> 640 and caption decoding.
ConvertResult ConvertRelease6Text(std::string& text, int codePage);
// The same without touching the input: out receives the page's new text
// (meaningful when the result is Converted). Cost is linear in the page size.
// With edits, they receive what was changed: text with them applied is out.
ConvertResult ConvertRelease6Text(std::string_view text, std::string& out, int codePage,
                                  EditList* edits = nullptr);

// Page-file wrappers: open, read, convert, and hand a Converted page over
// (to context.prepared; without, it is closed: a conversion in memory).
ConvertResult ConvertMenuPage(const std::string& pagePath, std::string& supportFolder,
                              const EngineContext& context);
ConvertResult ConvertRelease6Page(const std::string& pagePath, const EngineContext& context);

// Page folder + "/" + prefix, as a plain join (an empty prefix gives the folder).
std::string JoinSupportFolder(const std::string& pagePath, const std::string& includePrefix);

}  // namespace engine
