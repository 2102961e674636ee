#include "cli/path_arguments.h"

#include "engine/platform/path_text.h"

namespace cli {
namespace {

// The part of path that says where it starts, kept byte for byte: "/" on
// POSIX; on Windows "C:", "C:\", "\", or the "\\" (or "//") of a UNC path.
std::size_t RootLength(std::string_view path)
{
#ifdef _WIN32
    if (path.size() >= 2 && platform::IsPathSeparator(path[0]) && platform::IsPathSeparator(path[1]))
        return 2;
    const std::size_t drive = platform::DriveLength(path);
    if (drive > 0) return drive + (path.size() > drive && platform::IsPathSeparator(path[drive]) ? 1 : 0);
#endif
    return !path.empty() && platform::IsPathSeparator(path[0]) ? 1 : 0;
}

}  // namespace

std::string TidyPath(std::string_view path)
{
#ifdef _WIN32
    // "\\?\C:\x" and "\\.\x" reach the file system unparsed: "." or "/" in
    // them are names, not steps.
    if (path.size() >= 4 && platform::IsPathSeparator(path[0]) && platform::IsPathSeparator(path[1]) &&
        (path[2] == '?' || path[2] == '.') && platform::IsPathSeparator(path[3]))
        return std::string(path);
#endif
    const std::size_t root = RootLength(path);
    std::string tidy(path.substr(0, root));
    tidy.reserve(path.size());
    char separator =
        platform::kPathSeparator;  // between two segments: the one the user wrote after the first
    bool first = true;
    std::size_t i = root;
    while (i < path.size()) {
        std::size_t end = i;
        while (end < path.size() && !platform::IsPathSeparator(path[end])) ++end;
        const std::string_view segment = path.substr(i, end - i);
        if (!segment.empty() && segment != ".") {
            if (!first) tidy.push_back(separator);
            tidy.append(segment);
            first = false;
            if (end < path.size()) separator = path[end];
        }
        i = end + 1;
    }
    if (tidy.empty()) tidy = ".";
    return tidy;
}

bool IsWindowsHelpRequest(std::string_view argument)
{
#ifdef _WIN32
    return argument == "/?";
#else
    (void)argument;
    return false;
#endif
}

}  // namespace cli
