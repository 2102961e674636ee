/*
 * Gives the POSIX side of path text: a path's key is its bytes unchanged, and its display form is
 * the bytes themselves when valid UTF-8, otherwise a decoding from the process's current LC_CTYPE
 * codeset with U+FFFD for bytes that do not decode.
 */
#include "engine/platform/path_text.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <cstring>

#include "engine/platform/utf8.h"

namespace platform {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";

// Decodes from the locale's character set; a byte it cannot take becomes
// U+FFFD and decoding goes on behind it.
std::string DecodeFromLocale(std::string_view path)
{
    const char* codeset = ::nl_langinfo(CODESET);
    // A missing codeset is treated as UTF-8, which the byte scan below handles instead of iconv.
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
            // A lead byte sets the run length (0xC3 gives 2, 0xE2 gives 3); a stray continuation
            // byte keeps length 1 and is replaced.
            if (c >= 0xC0) length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
            if (c < 0x80) {
                out.push_back(path[i]);
            } else if (i + length <= path.size() && platform::utf8::IsValid(path.substr(i, length))) {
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
        // E2BIG only means the buffer filled; any other failure replaces one input byte and
        // decoding goes on.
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
    // Names are compared as bytes here, so the key is the path itself.
    return std::string(path);
}

std::string DisplayPath(std::string_view path)
{
    if (platform::utf8::IsValid(path)) return std::string(path);
    return DecodeFromLocale(path);
}

}  // namespace platform
