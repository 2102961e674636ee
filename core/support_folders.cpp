#include "core/support_folders.h"

#include <string_view>

#include "engine/platform/file_attributes.h"

namespace core {
namespace {

// Resolves "." and ".." segments without asking the file system, keeps a
// leading "/" and ends the result with "/". ".." at the root stays at the
// root; leading ".." of a relative folder are kept.
std::string ResolveDots(const std::string& folder)
{
    const bool absolute = !folder.empty() && folder.front() == '/';
    std::vector<std::string_view> segments;
    std::size_t leadingUp = 0;  // ".." that a relative folder cannot resolve
    std::size_t start = 0;
    const std::string_view text(folder);
    while (start <= text.size()) {
        std::size_t end = text.find('/', start);
        if (end == std::string_view::npos) end = text.size();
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
    std::string result = absolute ? "/" : "";
    for (std::size_t i = 0; i < leadingUp; ++i) result += "../";
    for (std::string_view segment : segments) {
        result.append(segment);
        result.push_back('/');
    }
    if (result.empty()) result = "./";
    return result;
}

}  // namespace

std::string SupportFolderCollector::Normalize(const std::string& reported)
{
    if (reported.empty()) return {};
    // A doubled separator means the include named a site-root path or a URL:
    // the runtime does not live below the page's folder then.
    if (reported.find("//") != std::string::npos) return {};
    std::string folder = ResolveDots(reported);
    if (!platform::IsDirectory(folder)) return {};
    return folder;
}

bool SupportFolderCollector::Add(const std::string& reported)
{
    // Most pages of a folder report the same text: once it has given a
    // collected folder, the file system need not be asked again.
    if (collectedReports_.count(reported) != 0) return false;
    std::string folder = Normalize(reported);
    if (folder.empty()) return false;
    collectedReports_.insert(reported);
    if (!seen_.insert(folder).second) return false;
    folders_.push_back(std::move(folder));
    return true;
}

}  // namespace core
