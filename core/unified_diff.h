#pragma once
// A page's changes as a unified diff, built from the converter's edits and
// the page's own line breaks: what `patch -p1` applies to the old bytes to
// give exactly the new ones (CR LF kept, a last line without a line break
// marked as diff marks it).
#include <string>
#include <string_view>
#include <vector>

#include "engine/edits.h"

namespace core {

struct DiffStyle {
    int context = 3;     // unchanged lines around each change
    bool color = false;  // git's colours
};

// One run of changed lines: old lines [oldFirst, oldEnd) became new lines
// [newFirst, newEnd) (counted from 0; an empty range is an insertion or a
// removal in front of its first line).
struct LineChange {
    std::size_t oldFirst, oldEnd, newFirst, newEnd;
};

// The whole lines the edits touch, in order, as the diff shows them: a side
// by side view lines its two texts up with these.
std::vector<LineChange> ChangedLines(std::string_view oldBytes, std::string_view newBytes,
                                     const engine::EditList& edits);

// name as a diff header writes it: as it is, or, when it holds a blank, a
// control character, a quote, a backslash or a byte beyond ASCII, in double
// quotes with C escapes (octal for the bytes), as GNU diff and git write it
// and as `patch` and `git apply` read it back.
std::string QuotedDiffName(std::string_view name);

// "--- a/NAME", "+++ b/NAME" (quoted as QuotedDiffName) and the hunks; empty when there is no edit.
std::string UnifiedDiff(std::string_view oldBytes, const engine::EditList& edits, std::string_view name,
                        const DiffStyle& style = {});

}  // namespace core
