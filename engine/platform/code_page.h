#pragma once
#include <string>

namespace platform {

// The character set of the user's locale by name ("UTF-8", "GBK"; on
// Windows "CP" and the ANSI code page, "CP936"); empty when unknown.
std::string LocaleCharset();

}  // namespace platform
