#include "engine/edits.h"

namespace engine {

std::string ApplyEdits(std::string_view old, const EditList& edits)
{
    std::size_t size = old.size();
    for (const Edit& edit : edits) size = size - edit.length + edit.text.size();
    std::string out;
    out.reserve(size);
    std::size_t at = 0;
    for (const Edit& edit : edits) {
        out.append(old.substr(at, edit.offset - at));
        out.append(edit.text);
        at = edit.offset + edit.length;
    }
    out.append(old.substr(at));
    return out;
}

void AppendEdit(EditList& edits, std::size_t offset, std::size_t length, std::string_view text)
{
    if (length == 0 && text.empty()) return;
    if (!edits.empty() && edits.back().offset + edits.back().length == offset) {
        edits.back().length += length;
        edits.back().text.append(text);
        return;
    }
    edits.push_back({offset, length, std::string(text)});
}

namespace {

std::ptrdiff_t Shift(const Edit& edit)
{
    return static_cast<std::ptrdiff_t>(edit.text.size()) - static_cast<std::ptrdiff_t>(edit.length);
}

std::size_t Moved(std::size_t offset, std::ptrdiff_t shift)
{
    return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(offset) + shift);
}

}  // namespace

EditRecorder::EditRecorder(EditList& edits) : edits_(edits)
{
    edits_.clear();
}

void EditRecorder::Append(std::size_t offset, std::size_t length, std::string_view text)
{
    AppendEdit(edits_, offset, length, text);
    totalShift_ += static_cast<std::ptrdiff_t>(text.size()) - static_cast<std::ptrdiff_t>(length);
}

void EditRecorder::Replace(std::size_t from, std::size_t to, std::string_view text)
{
    if (from == to && text.empty()) return;
    const std::size_t n = edits_.size();
    // Where edit k stands in the current text, given the shift in front of it.
    const auto start = [&](std::size_t k, std::ptrdiff_t shift) { return Moved(edits_[k].offset, shift); };
    const auto end = [&](std::size_t k, std::ptrdiff_t shift) {
        return start(k, shift) + edits_[k].text.size();
    };

    // i: the first edit that ends at or behind from (it touches or overlaps
    // the replacement, or lies wholly behind it).
    std::size_t i = n;
    std::ptrdiff_t shift = totalShift_;
    if (n > 0 && end(n - 1, totalShift_ - Shift(edits_[n - 1])) >= from) {
        i = finger_;
        shift = fingerShift_;
        while (i > 0 && end(i - 1, shift - Shift(edits_[i - 1])) >= from) shift -= Shift(edits_[--i]);
        while (i < n && end(i, shift) < from) shift += Shift(edits_[i++]);
    }
    // [i, j): the edits the replacement touches or overlaps.
    std::size_t j = i;
    std::ptrdiff_t behind = shift;
    while (j < n && start(j, behind) <= to) behind += Shift(edits_[j++]);

    Edit merged;
    if (i == j) {
        merged = {Moved(from, -shift), to - from, std::string(text)};
        edits_.insert(edits_.begin() + static_cast<std::ptrdiff_t>(i), std::move(merged));
    } else {
        const Edit& first = edits_[i];
        const Edit& last = edits_[j - 1];
        const std::size_t firstStart = start(i, shift);
        const std::size_t lastStart = start(j - 1, behind - Shift(last));
        const std::size_t lastEnd = lastStart + last.text.size();
        merged.offset = from < firstStart ? Moved(from, -shift) : first.offset;
        const std::size_t oldEnd = to > lastEnd ? Moved(to, -behind) : last.offset + last.length;
        merged.length = oldEnd - merged.offset;
        if (from > firstStart) merged.text.assign(first.text, 0, from - firstStart);
        merged.text.append(text);
        if (to < lastEnd) merged.text.append(last.text, to - lastStart, std::string::npos);
        edits_.erase(edits_.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                     edits_.begin() + static_cast<std::ptrdiff_t>(j));
        if (merged.length == 0 && merged.text.empty())
            edits_.erase(edits_.begin() + static_cast<std::ptrdiff_t>(i));
        else
            edits_[i] = std::move(merged);
    }
    totalShift_ += static_cast<std::ptrdiff_t>(text.size()) - static_cast<std::ptrdiff_t>(to - from);
    finger_ = i;
    fingerShift_ = shift;
}

}  // namespace engine
