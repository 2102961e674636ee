#include "core/folder_scan.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "engine/platform/dir_enum.h"
#include "engine/platform/error_codes.h"
#include "engine/platform/error_text.h"
#include "engine/platform/path_text.h"

namespace core {
namespace {

inline unsigned char LowerAscii(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// True when the last extension.size() bytes of path equal extension, ASCII
// letters compared without regard to case. A path shorter than the extension
// is compared whole, which can never be equal.
bool EndsWithNoCase(std::string_view path, std::string_view extension)
{
    if (path.size() < extension.size()) return false;
    const char* tail = path.data() + (path.size() - extension.size());
    for (std::size_t i = 0; i < extension.size(); ++i) {
        if (LowerAscii(static_cast<unsigned char>(tail[i])) !=
            LowerAscii(static_cast<unsigned char>(extension[i])))
            return false;
    }
    return true;
}

struct Scan {
    const ExtensionSet& extensions;
    bool recursive;
    const std::function<void(const std::string&, const platform::FileIdentity&)>& onFile;
    const ScanProblemHandler& onProblem;

    void Problem(const std::string& path, int error, bool folder) const
    {
        if (onProblem) onProblem(ScanProblem{path, error, folder});
    }

    // path holds the folder followed by one separator; entries are appended behind
    // it and cut off again, so the walk builds no string per file.
    void Walk(std::string& path)
    {
        platform::DirectoryListing listing;
        if (!listing.Read(path)) {
            const int error = platform::LastSystemError();
            // Named as the user names a folder: without the separator behind it.
            Problem(path.size() > 1 ? path.substr(0, path.size() - 1) : path, error, true);
            return;
        }
        const std::size_t folderLength = path.size();
        // By name (plain bytes), so that every machine lists a folder alike.
        std::vector<std::size_t> order(listing.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::sort(order.begin(), order.end(),
                  [&listing](std::size_t a, std::size_t b) { return listing[a].name < listing[b].name; });
        for (const std::size_t i : order) {
            const platform::DirectoryEntry entry = listing[i];
            path.append(entry.name);
            if (entry.kind == platform::EntryKind::Directory) {
                if (recursive) {
                    path.push_back(platform::kPathSeparator);
                    Walk(path);
                }
            } else if (entry.kind == platform::EntryKind::RegularFile) {
                if (extensions.empty() || MatchesExtension(path, extensions)) {
                    if (path.size() > platform::kLongestPath)
                        Problem(path, platform::kErrorPathTooLong, false);
                    else
                        onFile(path, platform::FileIdentity{entry.device, entry.inode});
                }
            }
            path.resize(folderLength);
        }
    }
};

}  // namespace

std::string TrimSpaces(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    const std::size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

ExtensionSet ParseExtensionList(const std::string& filterText)
{
    ExtensionSet extensions;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = filterText.find(';', start);
        std::string piece =
            TrimSpaces(filterText.substr(start, end == std::string::npos ? std::string::npos : end - start));
        // "*.htm", as a file dialog writes it, means what "htm" means: a name
        // ending in ".htm" (a lone "*" names no extension).
        if (piece.size() > 1 && piece[0] == '*' && piece[1] == '.') piece.erase(0, 1);
        if (piece == "*") piece.clear();
        if (!piece.empty()) extensions.insert(std::move(piece));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return extensions;
}

std::string UnmatchableExtension(const std::string& filterText)
{
    for (const std::string& piece : ParseExtensionList(filterText)) {
        const bool separator = std::any_of(piece.begin(), piece.end(), platform::IsPathSeparator);
        if (separator || piece.find_first_of("*?") != std::string::npos) return piece;
    }
    return {};
}

bool MatchesExtension(const std::string& path, const ExtensionSet& extensions)
{
    for (const std::string& extension : extensions) {
        if (EndsWithNoCase(path, extension)) return true;
    }
    return false;
}

void ScanFolder(const std::string& folder, const ExtensionSet& extensions, bool recursive,
                const std::function<void(const std::string& path)>& onFile,
                const ScanProblemHandler& onProblem)
{
    ScanFolder(
        folder, extensions, recursive,
        [&onFile](const std::string& path, const platform::FileIdentity&) { onFile(path); }, onProblem);
}

void ScanFolder(
    const std::string& folder, const ExtensionSet& extensions, bool recursive,
    const std::function<void(const std::string& path, const platform::FileIdentity& identity)>& onFile,
    const ScanProblemHandler& onProblem)
{
    if (folder.empty()) return;  // no folder named: never the file system's root
    std::string path = folder;
    if (path.back() != '/') path.push_back(platform::kPathSeparator);
    Scan{extensions, recursive, onFile, onProblem}.Walk(path);
}

}  // namespace core
