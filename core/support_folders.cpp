#include "core/support_folders.h"

#include <string_view>

#include "engine/platform/file_attributes.h"
#include "engine/platform/path_text.h"

namespace core {
namespace {

// Length of the part of a path that ".." never goes above: "/"; on Windows
// also "C:\", "C:" and "\\server\share\".
std::size_t RootLength(std::string_view path)
{
#ifdef _WIN32
    if (path.size() >= 2 && platform::IsPathSeparator(path[0]) && platform::IsPathSeparator(path[1])) {
        std::size_t end = 2;
        for (int component = 0; component < 2 && end < path.size(); ++component) {
            while (end < path.size() && !platform::IsPathSeparator(path[end])) ++end;
            if (end < path.size()) ++end;
        }
        return end;
    }
    if (path.size() >= 2 && path[1] == ':')
        return (path.size() >= 3 && platform::IsPathSeparator(path[2])) ? 3 : 2;
#endif
    return (!path.empty() && platform::IsPathSeparator(path[0])) ? 1 : 0;
}

// Resolves "." and ".." segments without asking the file system, keeps the
// root and ends the result with a separator. ".." at the root stays at the
// root; leading ".." of a relative folder are kept.
std::string ResolveDots(const std::string& folder)
{
    const std::size_t rootLength = RootLength(folder);
    const bool absolute = rootLength > 0 && platform::IsPathSeparator(folder[rootLength - 1]);
    std::vector<std::string_view> segments;
    std::size_t leadingUp = 0;  // ".." that a relative folder cannot resolve
    std::size_t start = rootLength;
    const std::string_view text(folder);
    while (start <= text.size()) {
        std::size_t end = start;
        while (end < text.size() && !platform::IsPathSeparator(text[end])) ++end;
        const std::string_view segment = text.substr(start, end - start);
        if (segment.empty() || segment == ".") {
            // nothing
        } else if (segment == "..") {
            if (!segments.empty())
                segments.pop_back();
            else if (!absolute)
                ++leadingUp;
        } else {
            segments.push_back(segment);
        }
        start = end + 1;
    }
    std::string result = folder.substr(0, rootLength);
    for (char& c : result)
        if (platform::IsPathSeparator(c)) c = platform::kPathSeparator;
    for (std::size_t i = 0; i < leadingUp; ++i) {
        result += "..";
        result.push_back(platform::kPathSeparator);
    }
    for (std::string_view segment : segments) {
        result.append(segment);
        result.push_back(platform::kPathSeparator);
    }
    if (result.empty()) {
        result = ".";
        result.push_back(platform::kPathSeparator);
    }
    return result;
}

// "//" anywhere; on Windows either separator twice, except at the start of
// a "\\server\share" path (or "//server/share": the report begins with the
// page's folder, so a doubled start is the page's share, never an include).
bool HasDoubledSeparator(std::string_view path)
{
#ifdef _WIN32
    for (std::size_t i = 2; i < path.size(); ++i)
        if (platform::IsPathSeparator(path[i - 1]) && platform::IsPathSeparator(path[i])) return true;
    return false;
#else
    return path.find("//") != std::string_view::npos;
#endif
}

}  // namespace

std::string SupportFolderCollector::Normalize(const std::string& reported)
{
    if (reported.empty()) return {};
    // A doubled separator means the include named a site-root path or a URL:
    // the runtime does not live below the page's folder then.
    if (HasDoubledSeparator(reported)) return {};
    // A folder that is not there is collected all the same: its pages need
    // the runtime files, and the copy reports why they cannot go there.
    return ResolveDots(reported);
}

bool SupportFolderCollector::Add(const std::string& reported)
{
    // Most pages of a folder report the same text: once it has given a
    // collected folder, the file system need not be asked again.
    if (collectedReports_.count(reported) != 0) return false;
    std::string folder = Normalize(reported);
    if (folder.empty()) return false;
    collectedReports_.insert(reported);
    if (!seen_.insert(platform::PathKey(folder)).second) return false;
    folders_.push_back(std::move(folder));
    return true;
}

}  // namespace core
