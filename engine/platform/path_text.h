#pragma once
// Page paths are bytes; their meaning as text matters where they are taken
// apart and put together, told apart, and shown to a person.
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

// Length of the drive of a Windows path ("C:"), 0 elsewhere.
constexpr std::size_t DriveLength(std::string_view path)
{
#ifdef _WIN32
    if (path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')))
        return 2;
#else
    (void)path;
#endif
    return 0;
}

// A path that names the same file from any current folder: "/x"; on
// Windows "C:\x", "C:/x" and "\\server\share\x" ("\x" and "C:x" depend
// on the current drive or its folder).
constexpr bool IsAbsolutePath(std::string_view path)
{
#ifdef _WIN32
    if (path.size() >= 2 && IsPathSeparator(path[0]) && IsPathSeparator(path[1])) return true;
    const std::size_t drive = DriveLength(path);
    return drive > 0 && path.size() > drive && IsPathSeparator(path[drive]);
#else
    return !path.empty() && path[0] == '/';
#endif
}

// A path read against the current folder alone: no root, no drive.
constexpr bool IsFolderRelativePath(std::string_view path)
{
    return !path.empty() && !IsPathSeparator(path[0]) && DriveLength(path) == 0;
}

// The folder that holds path: "." when path has no folder part, the root
// itself ("/", "C:\") for a name right below it.
inline std::string FolderOfPath(std::string_view path)
{
    const std::size_t drive = DriveLength(path);
    const std::size_t slash = LastPathSeparator(path);
    if (slash == std::string_view::npos) return drive > 0 ? std::string(path.substr(0, drive)) : ".";
    return std::string(path.substr(0, slash == drive ? slash + 1 : slash));
}

// folder and name with one separator between them.
inline std::string JoinPath(std::string_view folder, std::string_view name)
{
    std::string path(folder);
    if (!path.empty() && !IsPathSeparator(path.back()) && path.size() != DriveLength(path))
        path.push_back(kPathSeparator);
    path.append(name);
    return path;
}

// The form in which two paths naming one file compare equal: the bytes
// themselves where names are case-sensitive; on Windows the full path,
// without regard to case.
std::string PathKey(std::string_view path);

// UTF-8 for the screen: valid UTF-8 as it is, otherwise decoded from the
// locale's character set; bytes that decode to nothing become U+FFFD.
std::string DisplayPath(std::string_view path);

}  // namespace platform
