#include "core/unified_diff.h"

#include <algorithm>
#include <vector>

namespace core {
namespace {

// Where each line of text starts; one more entry for the end.
std::vector<std::size_t> LineStarts(std::string_view text)
{
    std::vector<std::size_t> starts{0};
    for (std::size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1))
        if (at + 1 < text.size()) starts.push_back(at + 1);
    starts.push_back(text.size());
    if (text.empty()) starts.pop_back();  // no line at all
    return starts;
}

// The line holding byte offset (the last line for the end of the text).
std::size_t LineOf(const std::vector<std::size_t>& starts, std::size_t offset)
{
    const auto it = std::upper_bound(starts.begin(), starts.end() - 1, offset);
    return static_cast<std::size_t>(it - starts.begin()) - 1;
}

using Change = LineChange;

bool AtLineStart(std::string_view text, std::size_t offset)
{
    return offset == 0 || text[offset - 1] == '\n';
}

// A line boundary: the start of a line, or the end of the text.
bool AtBoundary(std::string_view text, std::size_t offset)
{
    return offset == text.size() || AtLineStart(text, offset);
}

// The line that starts at or holds offset; one past the last line for the
// end of a text that ends with a line break.
std::size_t LineAt(std::string_view text, const std::vector<std::size_t>& starts, std::size_t offset)
{
    if (text.empty()) return 0;
    if (offset == text.size() && text.back() == '\n') return starts.size() - 1;
    return LineOf(starts, offset);
}

}  // namespace

// Whole lines around each group of edits. A group runs on until both texts
// are at a line boundary again (the bytes behind an edit are the same in
// both); an edit on the lines of a group joins it.
std::vector<LineChange> ChangedLines(std::string_view oldText, std::string_view newText,
                                     const engine::EditList& edits)
{
    const std::vector<std::size_t> oldStarts = LineStarts(oldText);
    const std::vector<std::size_t> newStarts = LineStarts(newText);
    std::vector<Change> changes;
    long long shift = 0;  // new offset - old offset in front of the edit at hand
    std::size_t i = 0;
    while (i < edits.size()) {
        std::size_t begin = edits[i].offset;
        while (!AtLineStart(oldText, begin)) --begin;
        const std::size_t newBegin = static_cast<std::size_t>(static_cast<long long>(begin) + shift);
        std::size_t oldEnd = begin;
        std::size_t newEnd = newBegin;
        do {
            const engine::Edit& edit = edits[i++];
            shift += static_cast<long long>(edit.text.size()) - static_cast<long long>(edit.length);
            oldEnd = edit.offset + edit.length;
            newEnd = static_cast<std::size_t>(static_cast<long long>(oldEnd) + shift);
            if (!AtBoundary(oldText, oldEnd) || !AtBoundary(newText, newEnd)) {
                const std::size_t lineBreak = oldText.find('\n', oldEnd);
                const std::size_t stop = lineBreak == std::string_view::npos ? oldText.size() : lineBreak + 1;
                newEnd += stop - oldEnd;
                oldEnd = stop;
            }
        } while (i < edits.size() && [&] {
            std::size_t next = edits[i].offset;
            while (!AtLineStart(oldText, next)) --next;
            return next < oldEnd;
        }());
        Change change;
        change.oldFirst = LineAt(oldText, oldStarts, begin);
        change.oldEnd = oldEnd == begin ? change.oldFirst : LineOf(oldStarts, oldEnd - 1) + 1;
        change.newFirst = LineAt(newText, newStarts, newBegin);
        change.newEnd = newEnd == newBegin ? change.newFirst : LineOf(newStarts, newEnd - 1) + 1;
        changes.push_back(change);
    }
    return changes;
}

namespace {

class Writer {
public:
    Writer(std::string_view oldText, std::string_view newText, const DiffStyle& style)
        : old_(oldText),
          new_(newText),
          oldStarts_(LineStarts(oldText)),
          newStarts_(LineStarts(newText)),
          style_(style)
    {
    }

    void Header(std::string_view name)
    {
        Colored("\033[1m", "--- " + QuotedDiffName("a/" + std::string(name)) + "\n");
        Colored("\033[1m", "+++ " + QuotedDiffName("b/" + std::string(name)) + "\n");
    }

    // One hunk over the changes [first, last] with context around.
    void Hunk(const std::vector<Change>& changes, std::size_t first, std::size_t last)
    {
        const std::size_t context = static_cast<std::size_t>(std::max(0, style_.context));
        const Change& a = changes[first];
        const Change& b = changes[last];
        const std::size_t before = std::min(context, a.oldFirst);
        const std::size_t after = std::min(context, OldLines() - b.oldEnd);
        const std::size_t oldFirst = a.oldFirst - before;
        const std::size_t newFirst = a.newFirst - before;
        const std::size_t oldCount = b.oldEnd + after - oldFirst;
        const std::size_t newCount = b.newEnd + after - newFirst;
        Colored("\033[36m", "@@ -" + Range(oldFirst, oldCount) + " +" + Range(newFirst, newCount) + " @@\n");
        std::size_t oldLine = oldFirst;
        for (std::size_t c = first; c <= last;) {
            // Changes on touching lines read as one, as diff prints them:
            // every removed line, then every added one.
            std::size_t end = c;
            while (end < last && changes[end + 1].oldFirst == changes[end].oldEnd) ++end;
            for (; oldLine < changes[c].oldFirst; ++oldLine) Line(' ', old_, oldStarts_, oldLine);
            for (std::size_t l = changes[c].oldFirst; l < changes[end].oldEnd; ++l) Line('-', old_, oldStarts_, l);
            for (std::size_t l = changes[c].newFirst; l < changes[end].newEnd; ++l) Line('+', new_, newStarts_, l);
            oldLine = changes[end].oldEnd;
            c = end + 1;
        }
        for (; oldLine < b.oldEnd + after; ++oldLine) Line(' ', old_, oldStarts_, oldLine);
    }

    std::size_t OldLines() const { return old_.empty() ? 0 : oldStarts_.size() - 1; }
    std::string Take() { return std::move(out_); }

private:
    static std::string Range(std::size_t first, std::size_t count)
    {
        // An empty range names the line before it, as diff does.
        const std::size_t start = count == 0 ? first : first + 1;
        return count == 1 ? std::to_string(start) : std::to_string(start) + "," + std::to_string(count);
    }

    void Line(char mark, std::string_view text, const std::vector<std::size_t>& starts, std::size_t line)
    {
        const std::string_view bytes = text.substr(starts[line], starts[line + 1] - starts[line]);
        const char* color = mark == '-' ? "\033[31m" : mark == '+' ? "\033[32m" : nullptr;
        if (color && style_.color) out_ += color;
        out_ += mark;
        const bool lastWithoutBreak = bytes.empty() || bytes.back() != '\n';
        if (lastWithoutBreak) {
            out_.append(bytes);
            if (color && style_.color) out_ += "\033[m";
            out_ += "\n\\ No newline at end of file\n";
            return;
        }
        out_.append(bytes.substr(0, bytes.size() - 1));
        if (color && style_.color) out_ += "\033[m";
        out_ += '\n';
    }

    void Colored(const char* color, const std::string& text)
    {
        if (!style_.color) {
            out_ += text;
            return;
        }
        out_ += color;
        out_.append(text, 0, text.size() - 1);
        out_ += "\033[m\n";
    }

    std::string_view old_;
    std::string_view new_;
    std::vector<std::size_t> oldStarts_;
    std::vector<std::size_t> newStarts_;
    const DiffStyle& style_;
    std::string out_;
};

}  // namespace

std::string QuotedDiffName(std::string_view name)
{
    const auto special = [](unsigned char c) { return c <= ' ' || c >= 0x7F || c == '"' || c == '\\'; };
    if (std::none_of(name.begin(), name.end(), [&](char c) { return special(static_cast<unsigned char>(c)); }))
        return std::string(name);
    std::string quoted = "\"";
    for (const char byte : name) {
        const unsigned char c = static_cast<unsigned char>(byte);
        switch (c) {
            case '"': quoted += "\\\""; break;
            case '\\': quoted += "\\\\"; break;
            case '\a': quoted += "\\a"; break;
            case '\b': quoted += "\\b"; break;
            case '\t': quoted += "\\t"; break;
            case '\n': quoted += "\\n"; break;
            case '\v': quoted += "\\v"; break;
            case '\f': quoted += "\\f"; break;
            case '\r': quoted += "\\r"; break;
            default:
                if (c < ' ' || c >= 0x7F) {
                    // Three octal digits, as git writes a byte that is no printable ASCII.
                    quoted += '\\';
                    quoted += static_cast<char>('0' + (c >> 6));
                    quoted += static_cast<char>('0' + ((c >> 3) & 7));
                    quoted += static_cast<char>('0' + (c & 7));
                } else
                    quoted += byte;
        }
    }
    return quoted + "\"";
}

std::string UnifiedDiff(std::string_view oldBytes, const engine::EditList& edits, std::string_view name,
                        const DiffStyle& style)
{
    if (edits.empty()) return {};
    const std::string newBytes = engine::ApplyEdits(oldBytes, edits);
    const std::vector<Change> changes = ChangedLines(oldBytes, newBytes, edits);
    Writer writer(oldBytes, newBytes, style);
    writer.Header(name);
    const std::size_t context = static_cast<std::size_t>(std::max(0, style.context));
    std::size_t first = 0;
    for (std::size_t c = 1; c <= changes.size(); ++c) {
        // Changes closer than twice the context share one hunk.
        if (c < changes.size() && changes[c].oldFirst <= changes[c - 1].oldEnd + 2 * context) continue;
        writer.Hunk(changes, first, c - 1);
        first = c;
    }
    return writer.Take();
}

}  // namespace core
