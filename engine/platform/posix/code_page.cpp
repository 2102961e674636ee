#include "engine/platform/code_page.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "engine/platform/utf8.h"

namespace platform {

// Read without touching the process's global locale.
std::string LocaleCharset()
{
    std::string charset;
    if (locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0))) {
        if (const char* name = nl_langinfo_l(CODESET, loc)) charset = name;
        freelocale(loc);
    } else {
        // A locale named in the environment but not installed: its name
        // still tells the charset ("zh_CN.GBK", "ja_JP.SJIS@euro").
        for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
            const char* value = std::getenv(variable);
            if (!value || !*value) continue;
            std::string_view name(value);
            const std::size_t dot = name.find('.');
            if (dot != std::string_view::npos) charset = name.substr(dot + 1, name.find('@', dot) - dot - 1);
            break;
        }
    }
    return charset;
}

bool DecodeCodePage(int codePage, std::string_view bytes, std::string& text)
{
    std::string charset;
    if (codePage == 0)
        charset = LocaleCharset();
    else if (const char* known = CharsetOfCodePage(codePage))
        charset = known;
    else
        charset = "CP" + std::to_string(codePage);  // glibc knows most by their number
    if (charset.empty() || charset == "UTF-8") {
        text = utf8::Scrubbed(bytes);
        return true;
    }
    iconv_t cd = ::iconv_open("UTF-8", charset.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        text = utf8::Scrubbed(bytes);
        return false;
    }
    text.clear();
    text.reserve(bytes.size() + bytes.size() / 2);
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char buffer[1024];
    while (inLeft > 0) {
        char* out = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t done = ::iconv(cd, &in, &inLeft, &out, &outLeft);
        text.append(buffer, static_cast<std::size_t>(out - buffer));
        if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
            // No character here (EILSEQ) or cut off at the end (EINVAL).
            text += "\xEF\xBF\xBD";
            ++in;
            --inLeft;
            ::iconv(cd, nullptr, nullptr, nullptr, nullptr);  // a shift state starts over
        }
    }
    char* out = buffer;
    std::size_t outLeft = sizeof buffer;
    ::iconv(cd, nullptr, nullptr, &out, &outLeft);
    text.append(buffer, static_cast<std::size_t>(out - buffer));
    ::iconv_close(cd);
    return true;
}

}  // namespace platform
