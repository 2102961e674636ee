#include "engine/platform/path_text.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

bool IsValidUtf8(std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int length = 0;
        unsigned min = 0;
        unsigned code = 0;
        if ((c & 0xE0) == 0xC0) {
            length = 2, min = 0x80, code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3, min = 0x800, code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4, min = 0x10000, code = c & 0x07;
        } else {
            return false;
        }
        if (end - p < length) return false;
        for (int i = 1; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            code = (code << 6) | (p[i] & 0x3F);
        }
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        p += length;
    }
    return true;
}

constexpr char kReplacement[] = "\xEF\xBF\xBD";

// Decodes from the locale's character set; a byte it cannot take becomes
// U+FFFD and decoding goes on behind it.
std::string DecodeFromLocale(std::string_view path)
{
    const char* codeset = ::nl_langinfo(CODESET);
    const bool utf8 = !codeset || std::strcmp(codeset, "UTF-8") == 0;
    iconv_t cd = utf8 ? reinterpret_cast<iconv_t>(-1) : ::iconv_open("UTF-8", codeset);
    std::string out;
    out.reserve(path.size() + 8);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        // Only UTF-8 is known: keep its valid sequences, replace the rest.
        std::size_t i = 0;
        while (i < path.size()) {
            std::size_t length = 1;
            const unsigned char c = static_cast<unsigned char>(path[i]);
            if (c >= 0xC0) length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
            if (c < 0x80) {
                out.push_back(path[i]);
            } else if (i + length <= path.size() && IsValidUtf8(path.substr(i, length))) {
                out.append(path.substr(i, length));
                i += length;
                continue;
            } else {
                out += kReplacement;
            }
            ++i;
        }
        return out;
    }
    char* in = const_cast<char*>(path.data());
    std::size_t inLeft = path.size();
    char buffer[256];
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t done = ::iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
            out += kReplacement;
            ++in;
            --inLeft;
        }
    }
    ::iconv_close(cd);
    return out;
}

}  // namespace

std::string PathKey(std::string_view path)
{
    return std::string(path);
}

std::string DisplayPath(std::string_view path)
{
    if (IsValidUtf8(path)) return std::string(path);
    return DecodeFromLocale(path);
}

}  // namespace platform
