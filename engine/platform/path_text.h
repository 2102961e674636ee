#pragma once
// Page paths are bytes; these are the two places where their meaning as
// text matters: telling two paths apart, and showing one to a person.
#include <string>
#include <string_view>

namespace platform {

// The form in which two paths naming one file compare equal: the bytes
// themselves where names are case-sensitive.
std::string PathKey(std::string_view path);

// UTF-8 for the screen: valid UTF-8 as it is, otherwise decoded from the
// locale's character set; bytes that decode to nothing become U+FFFD.
std::string DisplayPath(std::string_view path);

}  // namespace platform
