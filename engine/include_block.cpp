#include "engine/include_block.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace engine {
namespace {

// PCRE2's default character tables (no UTF, no locale): \s and \w.
bool IsSpace(unsigned char b)
{
    return b == ' ' || (b >= '\t' && b <= '\r');
}

bool IsWordByte(unsigned char b)
{
    return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '_';
}

unsigned char Lower(unsigned char b)
{
    return (b >= 'A' && b <= 'Z') ? static_cast<unsigned char>(b - 'A' + 'a') : b;
}

// Caseless comparison with a lower-case word at text[at].
bool HasWordAt(std::string_view text, std::size_t at, std::string_view lower)
{
    if (at > text.size() || text.size() - at < lower.size()) return false;
    for (std::size_t i = 0; i < lower.size(); ++i)
        if (Lower(static_cast<unsigned char>(text[at + i])) != static_cast<unsigned char>(lower[i]))
            return false;
    return true;
}

// The high bit of each byte of x that is zero.
std::uint64_t ZeroBytes(std::uint64_t x)
{
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;
    return ~(((x & kLow7) + kLow7) | x | kLow7);
}

// The first position at or behind from where first stands and then a byte
// that is second in lower case (ASCII letters), or text.size(). Pages hold
// a tag every few bytes, and few "<s" or "</": eight bytes are looked at at
// a time rather than calling memchr for every "<".
std::size_t NextPair(std::string_view text, std::size_t from, char first, char second)
{
    const std::size_t n = text.size();
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t kOnes = 0x0101010101010101u;
        const std::uint64_t firsts = kOnes * static_cast<unsigned char>(first);
        const std::uint64_t seconds = kOnes * static_cast<unsigned char>(second);
        for (; from + 9 <= n; from += 8) {
            std::uint64_t here;
            std::uint64_t next;
            std::memcpy(&here, text.data() + from, 8);
            std::memcpy(&next, text.data() + from + 1, 8);
            const std::uint64_t hits = ZeroBytes(here ^ firsts) & ZeroBytes((next | kOnes * 0x20) ^ seconds);
            if (hits != 0) return from + static_cast<std::size_t>(std::countr_zero(hits) / 8);
        }
    }
    for (; from + 1 < n; ++from)
        if (text[from] == first && Lower(static_cast<unsigned char>(text[from + 1])) == second) return from;
    return n;
}

// The first caseless occurrence of word (lower case, "<" then a letter or
// "/") at or behind from, or npos.
std::size_t FindTag(std::string_view text, std::string_view word, std::size_t from)
{
    for (;; ++from) {
        from = NextPair(text, from, word[0], word[1]);
        if (from == text.size()) return std::string_view::npos;
        if (HasWordAt(text, from, word)) return from;
    }
}

}  // namespace

// A match starts at a "<script" and ends with the first "</script>" behind
// it, if that one starts at most 4096 bytes behind the opening word; a
// "<script" without one is no match and the search tries the next. The
// closing tag found for one "<script" is the first for every later one in
// front of it, so each byte is looked at about once.
std::vector<TextSpan> FindScriptBlocks(std::string_view text)
{
    constexpr std::string_view kOpen = "<script";
    constexpr std::string_view kClose = "</script>";
    constexpr std::size_t kMaxInside = 4096;
    std::vector<TextSpan> blocks;
    std::size_t close = 0;
    bool closeKnown = false;  // close is the first closing tag at or behind the last lookup
    for (std::size_t from = 0;;) {
        const std::size_t open = FindTag(text, kOpen, from);
        if (open == std::string_view::npos) break;
        const std::size_t inside = open + kOpen.size();
        if (!closeKnown || close < inside) {
            close = FindTag(text, kClose, inside);
            closeKnown = true;
        }
        if (close == std::string_view::npos) break;  // none behind any later "<script" either
        if (close - inside > kMaxInside) {
            from = open + 1;
            continue;
        }
        std::size_t end = close + kClose.size();
        if (text.substr(end, 2) == "\r\n") end += 2;
        blocks.push_back({open, end - open});
        from = end;
    }
    return blocks;
}

// A match is: a white-space byte, "src", blanks or tabs, "=", then anything,
// a word byte and ".js", then anything, ">", white space and "</script>".
// The two "anything" parts take any bytes, so the pattern matches exactly when
// such pieces follow each other in this order, and the earliest of each piece
// that fits behind the one before is as good as any later one: so one pass
// over the text finds the first "=" of an src attribute, then the first ".js"
// behind it, then asks of each ">" behind that whether white space and the
// closing tag follow.
bool MatchesIncludePattern(std::string_view text)
{
    const std::size_t n = text.size();
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };

    std::size_t equals = n;
    for (std::size_t at = 1; at + 3 <= n && equals == n; ++at) {
        if (!IsSpace(byte(at - 1)) || !HasWordAt(text, at, "src")) continue;
        std::size_t i = at + 3;
        while (i < n && (byte(i) == ' ' || byte(i) == '\t')) ++i;
        if (i < n && byte(i) == '=') equals = i;
    }
    if (equals == n) return false;

    std::size_t js = n;
    for (std::size_t at = equals + 1; at + 4 <= n; ++at) {
        if (IsWordByte(byte(at)) && byte(at + 1) == '.' && HasWordAt(text, at + 2, "js")) {
            js = at;
            break;
        }
    }
    if (js == n) return false;

    for (std::size_t at = js + 4; at < n; ++at) {
        if (byte(at) != '>') continue;
        std::size_t i = at + 1;
        while (i < n && IsSpace(byte(i))) ++i;
        if (HasWordAt(text, i, "</script>")) return true;
        at = i - 1;  // no ">" among the white space just passed
    }
    return false;
}

std::vector<ScriptElement> FindScriptElements(std::string_view text)
{
    const std::size_t n = text.size();
    std::vector<ScriptElement> elements;
    for (std::size_t from = 0;;) {
        const std::size_t open = FindTag(text, "<script", from);
        if (open == std::string_view::npos) break;
        std::size_t i = open + 7;
        if (i < n && !IsSpace(static_cast<unsigned char>(text[i])) && text[i] != '/' && text[i] != '>') {
            from = open + 1;  // "<scripts": another tag
            continue;
        }
        // The opening tag ends at the first ">" outside a quoted attribute value.
        for (char quote = 0; i < n; ++i) {
            if (quote) {
                if (text[i] == quote) quote = 0;
            } else if (text[i] == '>') {
                break;
            } else if ((text[i] == '"' || text[i] == '\'') && i > 0 && text[i - 1] == '=') {
                quote = text[i];
            } else if ((text[i] == '"' || text[i] == '\'') && i > 1 && text[i - 1] != '=' &&
                       IsSpace(static_cast<unsigned char>(text[i - 1]))) {
                // A quote behind "= " (white space in between) opens a value too.
                std::size_t k = i - 1;
                while (k > open && IsSpace(static_cast<unsigned char>(text[k]))) --k;
                if (text[k] == '=') quote = text[i];
            }
        }
        if (i >= n) break;  // an opening tag that never ends
        const std::size_t bodyStart = i + 1;
        const std::size_t close = FindTag(text, "</script", bodyStart);
        const std::size_t bodyEnd = close == std::string_view::npos ? n : close;
        elements.push_back({open, bodyStart, bodyEnd});
        if (close == std::string_view::npos) break;
        from = close + 8;
    }
    return elements;
}

TextSpan SourceAttributeValue(std::string_view block)
{
    const std::size_t n = block.size();
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(block[i]); };
    // HTML's white space: no vertical tab.
    const auto space = [&](std::size_t i) { return IsSpace(byte(i)) && byte(i) != '\v'; };
    if (!HasWordAt(block, 0, "<script")) return {};
    std::size_t i = 7;
    if (i < n && !space(i) && byte(i) != '/' && byte(i) != '>') return {};  // "<scripts", no script tag
    while (i < n) {
        while (i < n && (space(i) || byte(i) == '/')) ++i;
        if (i >= n || byte(i) == '>') break;
        const std::size_t name = i;
        ++i;  // a name may begin with "=" (HTML takes it as a letter there)
        while (i < n && !space(i) && byte(i) != '/' && byte(i) != '>' && byte(i) != '=') ++i;
        const bool isSource = i - name == 3 && HasWordAt(block, name, "src");
        std::size_t j = i;
        while (j < n && space(j)) ++j;
        if (j >= n || byte(j) != '=') {
            if (isSource) return {};  // an src attribute without a value
            continue;
        }
        ++j;
        while (j < n && space(j)) ++j;
        std::size_t start = j;
        std::size_t end = j;
        if (j < n && (byte(j) == '"' || byte(j) == '\'')) {
            start = j + 1;
            const std::size_t close = block.find(block[j], start);
            end = close == std::string_view::npos ? n : close;
            i = close == std::string_view::npos ? n : close + 1;
        } else {
            while (end < n && !space(end) && byte(end) != '>') ++end;
            i = end;
        }
        if (isSource) return {start, end - start};
    }
    return {};
}

}  // namespace engine
