// The one UTF-8 decoder: what it takes, what it refuses, and where a
// surrogate (WTF-8, for Windows names) is decoded but not valid UTF-8.
#include "engine/platform/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
    const char* name;
    std::string bytes;
    std::size_t length;  // of the first sequence; 0: refused
    char32_t code;
    bool valid;  // the whole text
};

TEST(Utf8, DecodesWhatIsUtf8AndRefusesTheRest)
{
    const Case cases[] = {
        {"ASCII", "a", 1, U'a', true},
        {"two bytes", "\xC3\xA9", 2, U'\u00E9', true},
        {"three bytes", "\xE4\xB8\xAD", 3, U'\u4E2D', true},
        {"four bytes", "\xF0\x9F\x98\x80", 4, U'\U0001F600', true},
        {"highest code point", "\xF4\x8F\xBF\xBF", 4, U'\U0010FFFF', true},
        {"surrogate (WTF-8)", "\xED\xA0\x80", 3, 0xD800, false},
        {"overlong", "\xC0\x80", 0, 0, false},
        {"overlong in three", "\xE0\x80\xAF", 0, 0, false},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", 0, 0, false},
        {"stray continuation", "\x80", 0, 0, false},
        {"cut short", "\xE4\xB8", 0, 0, false},
        {"no continuation", "\xC3" "a", 0, 0, false},
        {"GBK", "\xD6\xD0\xCE\xC4", 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto* p = reinterpret_cast<const unsigned char*>(c.bytes.data());
        char32_t code = 0;
        const std::size_t length = platform::utf8::DecodeOne(p, p + c.bytes.size(), code);
        EXPECT_EQ(length, c.length);
        if (length != 0) { EXPECT_EQ(code, c.code); }
        EXPECT_EQ(platform::utf8::IsValid(c.bytes), c.valid);
        EXPECT_EQ(platform::utf8::IsValid("ok " + c.bytes + " ok"), c.valid);
    }
}

}  // namespace
