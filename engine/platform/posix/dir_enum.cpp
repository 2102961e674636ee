/*
 * Lists a folder into one packed name buffer and records pointing into it, skipping "." and "..".
 * Kinds come from readdir's d_type, with fstatat spent only on symbolic links and unknown types;
 * regular files also get a device and inode pair, the link target's pair for a link.
 */
#include "engine/platform/dir_enum.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>

namespace platform {
namespace {

struct Kind {
    EntryKind kind = EntryKind::Other;
    std::uint64_t device = 0;  // of a regular file found by a stat
    std::uint64_t inode = 0;
};

Kind RegularFrom(const struct stat& st)
{
    return {EntryKind::RegularFile, static_cast<std::uint64_t>(st.st_dev),
            static_cast<std::uint64_t>(st.st_ino)};
}

// Looks at the entry itself first and follows only a symbolic link, keeping it only when it ends
// at a folder or regular file; anything else, or a failed stat, is Other with a zero identity.
Kind KindFromStat(int dirFd, const char* name)
{
    struct stat st;
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return {};
    if (S_ISDIR(st.st_mode)) return {EntryKind::Directory};
    if (S_ISREG(st.st_mode)) return RegularFrom(st);
    if (!S_ISLNK(st.st_mode)) return {};
    if (::fstatat(dirFd, name, &st, 0) != 0) return {};  // dangling link
    if (S_ISDIR(st.st_mode)) return {EntryKind::LinkToDirectory};
    return S_ISREG(st.st_mode) ? RegularFrom(st) : Kind{};
}

}  // namespace

bool DirectoryListing::Read(const std::string& folder)
{
    names_.clear();
    entries_.clear();
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return false;
    const int dirFd = ::dirfd(dir);
    // A regular file's identity is the folder's device and the entry's inode
    // (a file mounted over another one is the exception no one makes).
    std::uint64_t folderDevice = 0;
    // haveDevice records that the folder's fstat was tried, at the first regular file only;
    // deviceKnown records that it worked, and without it the inode is left 0 too.
    bool haveDevice = false;
    bool deviceKnown = false;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        const std::size_t length = std::strlen(name);
        Kind kind;
        switch (entry->d_type) {
            case DT_REG:
                if (!haveDevice) {
                    struct stat st;
                    haveDevice = true;
                    deviceKnown = ::fstat(dirFd, &st) == 0;
                    if (deviceKnown) folderDevice = static_cast<std::uint64_t>(st.st_dev);
                }
                kind = {EntryKind::RegularFile, folderDevice, deviceKnown ? entry->d_ino : 0};
                break;
            case DT_DIR:
                kind.kind = EntryKind::Directory;
                break;
            case DT_LNK:
            case DT_UNKNOWN:
                // Only links and file systems without d_type cost a stat.
                kind = KindFromStat(dirFd, name);
                break;
            default:
                break;
        }
        // names_ holds the names back to back: "a.txt" then "b" give records (0, 5) and (5, 1)
        // over "a.txtb".
        entries_.push_back({static_cast<std::uint32_t>(names_.size()), static_cast<std::uint32_t>(length),
                            kind.kind, kind.device, kind.inode});
        names_.append(name, length);
    }
    ::closedir(dir);
    return true;
}

}  // namespace platform
