#pragma once
// What a conversion changes, as the converters know it: byte ranges of the
// old text and what takes their place. Previews and diffs are built from
// these, never from comparing texts.
#include <cstddef>
#include <deque>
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

// Adds an edit given in old offsets at or behind every edit of the list; one
// that touches the last edit is merged into it.
void AppendEdit(EditList& edits, std::size_t offset, std::size_t length, std::string_view text);

// Collects the edits of a converter that changes its text step by step: each
// replacement is given in offsets of the text as it stands at that moment
// (the old bytes with the edits so far applied) and is folded into the list,
// which stays sorted, without overlaps and with touching edits merged. Text
// that one step put in and a later one takes out again leaves no trace.
// The list is kept in two parts with a gap at the last replacement made in
// front of the end: steps at the end cost constant time, and so do steps at
// a place that moves forward through the page (a statement removed again and
// again from the page's front while the walk goes on behind); any other step
// costs a walk from that place.
class EditRecorder {
public:
    // An edit in old offsets, at or behind every edit so far (see AppendEdit).
    void Append(std::size_t offset, std::size_t length, std::string_view text);
    // Replaces the current text's bytes [from, to) with text.
    void Replace(std::size_t from, std::size_t to, std::string_view text);
    // The edits; the recorder is empty again.
    EditList Finish();

private:
    std::size_t Size() const { return front_.size() + back_.size(); }
    const Edit& At(std::size_t k) const { return k < front_.size() ? front_[k] : back_[k - front_.size()]; }
    // Makes front_ hold the first i edits.
    void MoveGap(std::size_t i);

    EditList front_;                 // the edits in front of the gap
    std::deque<Edit> back_;          // and behind it
    std::ptrdiff_t gapShift_ = 0;    // current minus old offset at the gap
    std::ptrdiff_t totalShift_ = 0;  // the same behind the last edit
};

}  // namespace engine
