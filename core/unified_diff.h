#pragma once
// A page's changes as a unified diff, built from the converter's edits and
// the page's own line breaks: what `patch -p1` applies to the old bytes to
// give exactly the new ones (CR LF kept, a last line without a line break
// marked as diff marks it).
#include <string>
#include <string_view>

#include "engine/edits.h"

namespace core {

struct DiffStyle {
    int context = 3;     // unchanged lines around each change
    bool color = false;  // git's colours
};

// "--- a/NAME", "+++ b/NAME" and the hunks; empty when there is no edit.
std::string UnifiedDiff(std::string_view oldBytes, const engine::EditList& edits, std::string_view name,
                        const DiffStyle& style = {});

}  // namespace core
