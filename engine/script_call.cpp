#include "engine/script_call.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "engine/platform/code_page.h"

namespace engine {
namespace {

bool IsAsciiLetter(unsigned char b)
{
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

bool IsBlank(unsigned char b)
{
    return b == ' ' || b == '\t' || b == '\r' || b == '\n';
}

struct Replacement {
    std::string_view from;
    std::string_view to;
};

// In this order, each pass over the result of the one before. The line-break
// tags become a script-string escape, not a real line break.
constexpr std::array<Replacement, 8> kCaptionReplacements{{
    {"<br>", "\\r\\n"},
    {"<BR>", "\\r\\n"},
    {"&lt;", "<"},
    {"&LT;", "<"},
    {"&gt;", ">"},
    {"&GT;", ">"},
    {"&amp;", "&"},
    {"&AMP;", "&"},
}};

// Replaces every occurrence of r.from, left to right, without rescanning the
// inserted text; a match never begins on the trail byte of a double-byte
// character. Returns whether anything was replaced.
bool ReplaceAll(std::string& text, const Replacement& r, int codePage)
{
    std::size_t first = text.find(r.from);
    if (first == std::string::npos) return false;
    std::string out;
    out.reserve(text.size());
    const bool multibyte = codePage == CodePageShiftJis || codePage == CodePageGbk ||
                           codePage == CodePageUhc || codePage == CodePageBig5;
    bool changed = false;
    std::size_t i = 0;
    const std::size_t n = text.size();
    if (!multibyte) {
        std::size_t at = first;
        while (at != std::string::npos) {
            out.append(text, i, at - i);
            out.append(r.to);
            i = at + r.from.size();
            at = text.find(r.from, i);
        }
        out.append(text, i, n - i);
        changed = true;
    } else {
        while (i < n) {
            if (text.compare(i, r.from.size(), r.from) == 0) {
                out.append(r.to);
                i += r.from.size();
                changed = true;
            } else if (IsLeadByte(codePage, static_cast<unsigned char>(text[i])) && i + 1 < n) {
                out.append(text, i, 2);
                i += 2;
            } else {
                out.push_back(text[i]);
                ++i;
            }
        }
    }
    if (changed) text.swap(out);
    return changed;
}

// caption with a backslash behind the "&lt;" (or "&LT;") of every
// "&lt;/script" (any letter case of the name). "&" is never a trail byte.
std::string EscapeEncodedScriptEnd(const std::string& caption)
{
    std::string out;
    std::size_t copied = 0;
    for (std::size_t at = caption.find('&'); at != std::string::npos; at = caption.find('&', at + 1)) {
        if (caption.compare(at, 4, "&lt;") != 0 && caption.compare(at, 4, "&LT;") != 0) continue;
        constexpr std::string_view kName = "/script";
        if (caption.size() - (at + 4) < kName.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < kName.size() && same; ++i) {
            char b = caption[at + 4 + i];
            if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
            same = b == kName[i];
        }
        if (!same) continue;
        out.append(caption, copied, at + 4 - copied);
        out.push_back('\\');
        copied = at + 4;
    }
    if (copied == 0) return caption;
    out.append(caption, copied, std::string::npos);
    return out;
}

}  // namespace

bool ScanScriptCall(std::string_view text, std::size_t& cursor, ScriptCall& call)
{
    ScriptScanner scanner(text);
    return scanner.Next(cursor, call);
}

void ScriptScanner::Reset(std::string_view text)
{
    text_ = text;
    abandoned_.clear();
    markedFrom_ = markedTo_ = 0;
    bracketFrom_ = std::string_view::npos;
}

namespace {
constexpr std::size_t kMarkPageBits = 12;
constexpr std::size_t kMarkPage = std::size_t{1} << kMarkPageBits;
}  // namespace

bool ScriptScanner::Abandons(std::size_t at, bool quoted) const
{
    if ((at >> kMarkPageBits) >= abandoned_.size()) return false;
    const auto& page = abandoned_[at >> kMarkPageBits];
    return page && (page[at & (kMarkPage - 1)] & (quoted ? 2 : 1)) != 0;
}

void ScriptScanner::Remember(std::size_t at, bool quoted)
{
    if ((at >> kMarkPageBits) >= abandoned_.size()) abandoned_.resize((text_.size() >> kMarkPageBits) + 1);
    auto& page = abandoned_[at >> kMarkPageBits];
    if (!page) page = std::make_unique<unsigned char[]>(kMarkPage);  // zeroed
    page[at & (kMarkPage - 1)] |= quoted ? 2 : 1;
    if (markedFrom_ == markedTo_) {
        markedFrom_ = at;
        markedTo_ = at + 1;
    } else {
        markedFrom_ = std::min(markedFrom_, at);
        markedTo_ = std::max(markedTo_, at + 1);
    }
}

void ScriptScanner::Forget(std::size_t from, std::size_t to)
{
    bracketFrom_ = std::string_view::npos;
    const std::size_t begin = std::max(from, markedFrom_);
    const std::size_t end = std::min({to, markedTo_, abandoned_.size() << kMarkPageBits});
    for (std::size_t at = begin; at < end;) {
        const std::size_t pageEnd = std::min(end, ((at >> kMarkPageBits) + 1) << kMarkPageBits);
        if (auto& page = abandoned_[at >> kMarkPageBits])
            std::memset(page.get() + (at & (kMarkPage - 1)), 0, pageEnd - at);
        at = pageEnd;
    }
    if (begin <= markedFrom_ && begin < end) markedFrom_ = std::max(markedFrom_, end);
    if (markedFrom_ >= markedTo_) markedFrom_ = markedTo_ = 0;
}

std::size_t ScriptScanner::BracketOrParen(std::size_t from)
{
    if (from >= bracketFrom_ && from <= bracketAt_) return bracketAt_;
    const std::size_t L = text_.size();
    std::size_t c = from;
    while (c < L && text_[c] != '[' && text_[c] != ')') ++c;
    bracketFrom_ = from;
    bracketAt_ = c;
    return c;
}

// Reads the arguments of the array whose "[" stands at open and gives the
// position of the "]" that closes it, or npos when an unquoted line break or
// the text's end comes first. The scan is a walk through states (position,
// inside quotes or not) that depends on nothing else: once a walk from some
// state was abandoned, every later walk that reaches that state is too. With
// kMark the walk only marks its states as abandoning, up to the first one
// already marked.
template <bool kMark>
std::size_t ScriptScanner::WalkArray(std::size_t open, ScriptCall* call, std::size_t& count)
{
    const std::string_view text = text_;
    const std::size_t L = text.size();
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const bool remembered = !abandoned_.empty();
    std::size_t c = open + 1;
    for (;;) {
        const std::size_t start = c;
        // The first byte belongs to the argument whatever it is.
        bool inQuotes = start < L && byte(start) == '"';
        c = start + 1;
        while (c < L) {
            if (remembered && Abandons(c, inQuotes)) {
                if (!kMark) walkReachedEnd_ = false;
                return std::string_view::npos;
            }
            if (kMark) Remember(c, inQuotes);
            const unsigned char b = byte(c);
            if (!inQuotes && (b == '\r' || b == '\n' || b == ',' || b == ']')) break;
            if (b == '"') inQuotes = !inQuotes;
            c += (b == '\\') ? 2 : 1;
        }
        if (c >= L || byte(c) == '\r' || byte(c) == '\n') {
            if (!kMark) walkReachedEnd_ = c >= L;
            return std::string_view::npos;
        }
        if (call) {
            const std::string_view argument = text.substr(start, c - start);
            if (count < call->arguments.size())
                call->arguments[count].assign(argument);
            else
                call->arguments.emplace_back(argument);
        }
        ++count;
        if (byte(c) == ',') {
            ++c;
            continue;
        }
        return c;  // the "]"
    }
}

bool ScriptScanner::Next(std::size_t& cursor, ScriptCall& call)
{
    const std::string_view text = text_;
    const std::size_t L = text.size();
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    std::size_t c = cursor;
    std::size_t count = 0;  // arguments of the current name
    reachedEnd_ = false;
    const auto finish = [&](std::size_t at, bool found) {
        call.arguments.resize(count);
        cursor = at;
        if (!found) reachedEnd_ = true;  // every way to no call ends at the text's end
        return found;
    };
    for (;;) {
        if (c >= L) return finish(L, false);
        // A call is a name, blanks and "(": rather than trying every word of
        // the page as a name, find the next "(" and read its name backwards.
        // Both ways find the same calls; this one passes over plain text at
        // the speed of memchr.
        const void* found = std::memchr(text.data() + c, '(', L - c);
        if (!found) return finish(L, false);
        const std::size_t open = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
        std::size_t nameEnd = open;
        while (nameEnd > c && IsBlank(byte(nameEnd - 1))) --nameEnd;
        std::size_t nameStart = nameEnd;
        while (nameStart > c && (IsAsciiLetter(byte(nameStart - 1)) || byte(nameStart - 1) == '_'))
            --nameStart;
        while (nameStart < nameEnd && !IsAsciiLetter(byte(nameStart)))
            ++nameStart;  // a name begins with a letter
        if (nameStart == nameEnd) {
            c = open + 1;  // no name in front: no call
            continue;
        }
        // Cleared for the new name; the strings are kept to be reused.
        count = 0;
        call.openOffset = 0;
        call.closeOffset = 0;
        call.nameStart = nameStart;
        call.name.assign(text.substr(nameStart, nameEnd - nameStart));
        c = open;
        ++c;
        if (c >= L) return finish(c, false);
        while (c < L && IsBlank(byte(c))) ++c;
        if (c >= L) return finish(c, false);
        const std::size_t resume = c;
        if (byte(c) == ')') return finish(c + 1, true);
        c = BracketOrParen(c);
        if (c >= L) return finish(c, false);
        if (byte(c) == ')') return finish(c + 1, true);
        call.openOffset = c;
        const std::size_t close = WalkArray<false>(c, &call, count);
        if (close == std::string_view::npos) {
            reachedEnd_ = reachedEnd_ || walkReachedEnd_;
            std::size_t marked = 0;
            WalkArray<true>(call.openOffset, nullptr, marked);
            count = 0;
            c = resume;  // the scan goes on inside the abandoned call
            continue;
        }
        call.closeOffset = close;
        const std::size_t paren = text.find(')', close);
        if (paren == std::string_view::npos) return finish(L, false);
        return finish(paren + 1, true);
    }
}

int ArgumentNumber(const std::string& argument)
{
    std::size_t i = 0;
    const std::size_t n = argument.size();
    while (i < n && (argument[i] == ' ' || (argument[i] >= '\t' && argument[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < n && (argument[i] == '+' || argument[i] == '-')) {
        negative = argument[i] == '-';
        ++i;
    }
    std::int64_t value = 0;
    for (; i < n && argument[i] >= '0' && argument[i] <= '9'; ++i) {
        value = value * 10 + (argument[i] - '0');
        if (value > static_cast<std::int64_t>(INT_MAX) + 1)
            value = static_cast<std::int64_t>(INT_MAX) + 1;  // saturate instead of overflowing
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    return static_cast<int>(value);
}

std::string FormatArgumentArray(const std::vector<std::string>& arguments)
{
    std::size_t size = 2 + (arguments.empty() ? 0 : arguments.size() - 1);
    for (const auto& a : arguments) size += a.size();
    std::string out;
    out.reserve(size);
    out.push_back('[');
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i) out.push_back(',');
        out.append(arguments[i]);
    }
    out.push_back(']');
    return out;
}

int CodePageForCharset(std::string_view charset)
{
    std::string key;
    for (char ch : charset) {
        if (ch == '-' || ch == '_') continue;
        key.push_back((ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch);
    }
    if (key == "GBK" || key == "GB2312" || key == "GB18030" || key == "EUCCN" || key == "CP936")
        return CodePageGbk;
    if (key == "BIG5" || key == "BIG5HKSCS" || key == "CP950") return CodePageBig5;
    if (key == "SHIFTJIS" || key == "SJIS" || key == "CP932" || key == "WINDOWS31J") return CodePageShiftJis;
    if (key == "EUCKR" || key == "UHC" || key == "CP949") return CodePageUhc;
    return CodePageSingleByte;  // UTF-8, ASCII, the ISO 8859 family and the rest
}

int ResolveCodePage(int requested)
{
    if (requested != 0) return requested;
    static const int fromLocale = CodePageForCharset(platform::LocaleCharset());
    return fromLocale;
}

bool IsLeadByte(int codePage, unsigned char byte)
{
    switch (codePage) {
        case CodePageShiftJis:
            return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
        case CodePageGbk:
        case CodePageUhc:
        case CodePageBig5:
            return byte >= 0x81 && byte <= 0xFE;
        default:
            return false;
    }
}

bool DecodeCaption(const ScriptCall& call, int codePage, std::string& decoded)
{
    if (call.name != "vqm_ai" && call.name != "vqm_aix") return false;
    // An item without arguments, or a text item without a caption, stays as it is.
    if (call.arguments.size() < 2 || call.arguments[0].empty() || call.arguments[0][0] != '0') return false;
    const std::string& caption = call.arguments[1];
    // Every pattern begins with '<' or '&': most captions need no pass at all.
    if (caption.find_first_of("<&") == std::string::npos) return false;
    // A "&lt;/script" would decode to a "</script" that ends the page's
    // script element: it decodes to "<\/script" (the same text in a string).
    // A "</script" the caption held already is left as it was.
    std::string work = EscapeEncodedScriptEnd(caption);
    bool changed = false;
    for (const auto& r : kCaptionReplacements) changed = ReplaceAll(work, r, codePage) || changed;
    if (!changed) return false;
    decoded.swap(work);
    return true;
}

bool DecodeTextItem(std::string& text, const ScriptCall& call, std::size_t& cursor, int codePage)
{
    std::string decoded;
    if (!DecodeCaption(call, codePage, decoded)) return false;
    // The caption starts behind the "[", the whole first argument and its comma.
    const std::size_t at = call.openOffset + 1 + call.arguments[0].size() + 1;
    const std::size_t oldLength = call.arguments[1].size();
    text.replace(at, oldLength, decoded);
    cursor = cursor + decoded.size() - oldLength;
    return true;
}

}  // namespace engine
