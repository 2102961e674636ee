#include "engine/platform/code_page.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <string_view>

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

}  // namespace platform
