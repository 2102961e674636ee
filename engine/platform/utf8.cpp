/*
 * Decodes and encodes UTF-8 one code point at a time; IsValid and Scrubbed walk text with
 * DecodeOne, pass ASCII bytes straight through, and differ only in refusing or replacing bad
 * sequences.
 */
#include "engine/platform/utf8.h"

namespace platform::utf8 {

std::size_t DecodeOne(const unsigned char* p, const unsigned char* end, char32_t& code)
{
    const unsigned char c = *p;
    if (c < 0x80) {
        code = c;
        return 1;
    }
    // The lead byte fixes the length and the smallest code point that length may carry: C3 A9
    // gives length 2 and code (0x03<<6)|0x29 = 0xE9, above min 0x80; C0 80 gives code 0, below
    // min, so the overlong form returns 0.
    std::size_t length = 0;
    char32_t min = 0;
    if ((c & 0xE0) == 0xC0) {
        length = 2, min = 0x80, code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        length = 3, min = 0x800, code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        length = 4, min = 0x10000, code = c & 0x07;
    } else {
        return 0;
    }
    // Counts the bytes left before reading any continuation byte, so a sequence cut off by end is
    // refused instead of read past it.
    if (static_cast<std::size_t>(end - p) < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        code = (code << 6) | (p[i] & 0x3F);
    }
    if (code < min || code > 0x10FFFF) return 0;
    return length;
}

bool IsValid(std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        char32_t code = 0;
        const std::size_t length = DecodeOne(p, end, code);
        if (length == 0 || IsSurrogate(code)) return false;
        p += length;
    }
    return true;
}

std::string Scrubbed(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        char32_t code = 0;
        const std::size_t length = *p < 0x80 ? 1 : DecodeOne(p, end, code);
        if (length == 0 || (*p >= 0x80 && IsSurrogate(code))) {
            // Only the lead byte is replaced and the walk resumes at the next byte, so E2 82 at
            // the end becomes two U+FFFD, one per byte.
            out += "\xEF\xBF\xBD";
            ++p;
            continue;
        }
        out.append(reinterpret_cast<const char*>(p), length);
        p += length;
    }
    return out;
}

void Append(std::string& out, char32_t code)
{
    // The shifts split the bits over the bytes: U+20AC gives 0xE0|2, 0x80|0x02, 0x80|0x2C, that is
    // E2 82 AC.
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

}  // namespace platform::utf8
