#pragma once
// Page paths are bytes; these are the two places where their meaning as
// text matters: telling two paths apart, and showing one to a person.
#include <string>
#include <string_view>

namespace platform {

// The separator written between a folder and a name; on Windows "/" is
// taken as one too.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
constexpr bool IsPathSeparator(char c)
{
    return c == '\\' || c == '/';
}
#else
inline constexpr char kPathSeparator = '/';
constexpr bool IsPathSeparator(char c)
{
    return c == '/';
}
#endif

// Position of the last separator of path, npos when it has none.
constexpr std::size_t LastPathSeparator(std::string_view path)
{
    for (std::size_t i = path.size(); i > 0; --i)
        if (IsPathSeparator(path[i - 1])) return i - 1;
    return std::string_view::npos;
}

// The form in which two paths naming one file compare equal: the bytes
// themselves where names are case-sensitive; on Windows the full path,
// without regard to case.
std::string PathKey(std::string_view path);

// UTF-8 for the screen: valid UTF-8 as it is, otherwise decoded from the
// locale's character set; bytes that decode to nothing become U+FFFD.
std::string DisplayPath(std::string_view path);

}  // namespace platform
