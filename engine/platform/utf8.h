#pragma once
// UTF-8 as the program reads it in page paths and texts: one decoder for
// every place that asks whether bytes are UTF-8 or turns them into code points.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform::utf8 {

// Decodes the sequence at p (before end): returns its length and sets code,
// or 0 when it is no UTF-8 (a stray or missing continuation byte, an
// overlong form, beyond U+10FFFF). Surrogates encoded in three bytes (WTF-8,
// how Windows names that are no valid UTF-16 travel) are decoded; callers
// that must refuse them test the code.
std::size_t DecodeOne(const unsigned char* p, const unsigned char* end, char32_t& code);

inline bool IsSurrogate(char32_t code)
{
    return code >= 0xD800 && code <= 0xDFFF;
}

// Appends code as UTF-8; a surrogate as three bytes (WTF-8), as DecodeOne reads it.
void Append(std::string& out, char32_t code);

// Whether text is valid UTF-8 (no surrogates).
bool IsValid(std::string_view text);

// text with its valid UTF-8 kept and every other byte as U+FFFD.
std::string Scrubbed(std::string_view text);

}  // namespace platform::utf8
