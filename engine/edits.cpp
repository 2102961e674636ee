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

void EditRecorder::MoveGap(std::size_t i)
{
    while (front_.size() > i) {
        gapShift_ -= Shift(front_.back());
        back_.push_front(std::move(front_.back()));
        front_.pop_back();
    }
    while (front_.size() < i) {
        gapShift_ += Shift(back_.front());
        front_.push_back(std::move(back_.front()));
        back_.pop_front();
    }
}

EditList EditRecorder::Finish()
{
    MoveGap(Size());
    EditList edits = std::move(front_);
    *this = EditRecorder();
    return edits;
}

void EditRecorder::Append(std::size_t offset, std::size_t length, std::string_view text)
{
    if (length == 0 && text.empty()) return;
    const std::ptrdiff_t shift =
        static_cast<std::ptrdiff_t>(text.size()) - static_cast<std::ptrdiff_t>(length);
    if (back_.empty()) {
        AppendEdit(front_, offset, length, text);
        gapShift_ += shift;
    } else if (back_.back().offset + back_.back().length == offset) {
        back_.back().length += length;
        back_.back().text.append(text);
    } else {
        back_.push_back({offset, length, std::string(text)});
    }
    totalShift_ += shift;
}

void EditRecorder::Replace(std::size_t from, std::size_t to, std::string_view text)
{
    if (from == to && text.empty()) return;
    const std::size_t n = Size();
    // Where edit k stands in the current text, given the shift in front of it.
    const auto start = [&](std::size_t k, std::ptrdiff_t shift) { return Moved(At(k).offset, shift); };
    const auto end = [&](std::size_t k, std::ptrdiff_t shift) { return start(k, shift) + At(k).text.size(); };

    // i: the first edit that ends at or behind from (it touches or overlaps
    // the replacement, or lies wholly behind it). Found from the end when it
    // is the last edit or none, else by a walk from the gap.
    std::size_t i = n;
    std::ptrdiff_t shift = totalShift_;
    if (n > 0) {
        const std::ptrdiff_t lastShift = totalShift_ - Shift(At(n - 1));
        if (end(n - 1, lastShift) >= from) {
            if (start(n - 1, lastShift) <= from) {
                i = n - 1;
                shift = lastShift;
            } else {
                i = front_.size();
                shift = gapShift_;
            }
            while (i > 0 && end(i - 1, shift - Shift(At(i - 1))) >= from) shift -= Shift(At(--i));
            while (i < n && end(i, shift) < from) shift += Shift(At(i++));
        }
    }
    // [i, j): the edits the replacement touches or overlaps.
    std::size_t j = i;
    std::ptrdiff_t behind = shift;
    while (j < n && start(j, behind) <= to) behind += Shift(At(j++));

    Edit merged;
    if (i == j) {
        merged = {Moved(from, -shift), to - from, std::string(text)};
    } else {
        const Edit& first = At(i);
        const Edit& last = At(j - 1);
        const std::size_t firstStart = start(i, shift);
        const std::size_t lastStart = start(j - 1, behind - Shift(last));
        const std::size_t lastEnd = lastStart + last.text.size();
        merged.offset = from < firstStart ? Moved(from, -shift) : first.offset;
        const std::size_t oldEnd = to > lastEnd ? Moved(to, -behind) : last.offset + last.length;
        merged.length = oldEnd - merged.offset;
        if (from > firstStart) merged.text.assign(first.text, 0, from - firstStart);
        merged.text.append(text);
        if (to < lastEnd) merged.text.append(last.text, to - lastStart, std::string::npos);
    }
    const bool keep = merged.length > 0 || !merged.text.empty();
    totalShift_ += static_cast<std::ptrdiff_t>(text.size()) - static_cast<std::ptrdiff_t>(to - from);
    if (j == n && i >= front_.size() && !back_.empty()) {
        // At the end, behind the gap: the gap stays where it is.
        for (std::size_t k = i; k < j; ++k) back_.pop_back();
        if (keep) back_.push_back(std::move(merged));
        return;
    }
    // Edits [i, j) give way to the merged one, which goes in front of the gap.
    MoveGap(i);
    for (std::size_t k = i; k < j; ++k) back_.pop_front();
    if (keep) {
        gapShift_ += Shift(merged);
        front_.push_back(std::move(merged));
    }
}

}  // namespace engine
