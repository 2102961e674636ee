#pragma once
// The old menu definitions (format versions below 600) rewritten to the
// 24-argument form of version 640.
#include <string>
#include <vector>

namespace engine {

// The format version this program writes.
inline constexpr int kMenuFormatVersion = 640;

// Builds the new argument array of one "vqm_bm" call from its old argument
// list. Gives false for a layout that is not accepted (a version-400
// definition needs 15, 16 or 18 arguments, any other version 18); newArray
// is then left untouched. includePrefix is the folder part of the page's
// runtime include; it becomes the last argument, a double-quoted literal
// escaped for the page's code page (script_literal.h).
bool RewriteMenuDefinition(const std::vector<std::string>& arguments, int version,
                           const std::string& includePrefix, std::string& newArray, int codePage = 0);

}  // namespace engine
