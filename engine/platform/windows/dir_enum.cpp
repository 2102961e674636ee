#include "engine/platform/dir_enum.h"

#include "engine/platform/path_text.h"
#include "engine/platform/windows/wide_path.h"

namespace platform {
namespace {

EntryKind KindOf(const WIN32_FIND_DATAW& data)
{
    const DWORD attributes = data.dwFileAttributes;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        // Links, junctions and mount points are never entered: a walk that
        // followed them could loop or leave the site.
        return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? EntryKind::LinkToDirectory
                                                           : EntryKind::Directory;
    }
    if (attributes & FILE_ATTRIBUTE_DEVICE) return EntryKind::Other;
    return EntryKind::RegularFile;  // a link to a file counts as the file
}

}  // namespace

bool DirectoryListing::Read(const std::string& folder)
{
    names_.clear();
    entries_.clear();
    std::string pattern = folder;
    if (!pattern.empty() && !IsPathSeparator(pattern.back())) pattern.push_back(kPathSeparator);
    pattern.push_back('*');
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileExW(windows::ApiPath(pattern).c_str(), FindExInfoBasic, &data,
                                     FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) {
        // A drive's root holds no "." and "..": empty, yet readable.
        return ::GetLastError() == ERROR_FILE_NOT_FOUND;
    }
    do {
        const wchar_t* name = data.cFileName;
        if (name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'))) continue;
        const std::string narrow = windows::Narrow(name);
        entries_.push_back({static_cast<std::uint32_t>(names_.size()),
                            static_cast<std::uint32_t>(narrow.size()), KindOf(data), 0, 0});
        names_.append(narrow);
    } while (::FindNextFileW(find, &data));
    const DWORD error = ::GetLastError();
    ::FindClose(find);
    if (error != ERROR_NO_MORE_FILES) {
        names_.clear();
        entries_.clear();
        ::SetLastError(error);  // for LastSystemError
        return false;
    }
    return true;
}

}  // namespace platform
