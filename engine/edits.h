#pragma once
// What a conversion changes, as the converters know it: byte ranges of the
// old text and what takes their place. Previews and diffs are built from
// these, never from comparing texts.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct Edit {
    std::size_t offset = 0;  // in the old bytes
    std::size_t length = 0;  // old bytes replaced (0: an insertion)
    std::string text;        // what takes their place
    bool operator==(const Edit&) const = default;
};

// Sorted by offset, not overlapping; two edits may touch.
using EditList = std::vector<Edit>;

// The old bytes with the edits applied.
std::string ApplyEdits(std::string_view old, const EditList& edits);

}  // namespace engine
