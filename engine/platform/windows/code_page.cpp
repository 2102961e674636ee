#include "engine/platform/code_page.h"

#include <windows.h>

namespace platform {

std::string LocaleCharset()
{
    return "CP" + std::to_string(::GetACP());
}

}  // namespace platform
