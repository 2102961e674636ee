#include "engine/platform/dir_enum.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>

namespace platform {
namespace {

EntryKind KindFromStat(int dirFd, const char* name)
{
    struct stat st;
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return EntryKind::Other;
    if (S_ISDIR(st.st_mode)) return EntryKind::Directory;
    if (S_ISREG(st.st_mode)) return EntryKind::RegularFile;
    if (!S_ISLNK(st.st_mode)) return EntryKind::Other;
    if (::fstatat(dirFd, name, &st, 0) != 0) return EntryKind::Other;  // dangling link
    if (S_ISDIR(st.st_mode)) return EntryKind::LinkToDirectory;
    return S_ISREG(st.st_mode) ? EntryKind::RegularFile : EntryKind::Other;
}

EntryKind KindOf(int dirFd, const dirent* entry)
{
    switch (entry->d_type) {
        case DT_REG:
            return EntryKind::RegularFile;
        case DT_DIR:
            return EntryKind::Directory;
        case DT_LNK:
        case DT_UNKNOWN:
            // Only links and file systems without d_type cost a stat.
            return KindFromStat(dirFd, entry->d_name);
        default:
            return EntryKind::Other;
    }
}

}  // namespace

bool DirectoryListing::Read(const std::string& folder)
{
    names_.clear();
    entries_.clear();
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return false;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        const std::size_t length = std::strlen(name);
        entries_.push_back({static_cast<std::uint32_t>(names_.size()), static_cast<std::uint32_t>(length),
                            KindOf(dirFd, entry)});
        names_.append(name, length);
    }
    ::closedir(dir);
    return true;
}

}  // namespace platform
