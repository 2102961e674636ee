#pragma once
// File mode bits and existence tests. A page counts as read-only when none
// of its write bits is set; clearing that adds the owner's write bit only.
// On Windows the mode is the file's attributes and read-only is the
// read-only attribute.
#include <string>

namespace platform {

struct FileMode {
    bool valid = false;  // false when the mode could not be read
    unsigned mode = 0;   // st_mode; on Windows the file attributes
};

FileMode ReadFileMode(const std::string& path);

// Valid and none of the write bits (owner, group, other) set.
bool IsReadOnly(const FileMode& m);

// Adds the owner's write bit to m.mode; other bits stay as they are.
bool ClearReadOnly(const std::string& path, const FileMode& m);

// Puts back exactly the permission bits of m.mode (on Windows the read-only
// attribute; the archive bit a rewrite set stays).
bool RestoreFileMode(const std::string& path, const FileMode& m);

bool PathExists(const std::string& path);   // a file, folder or anything else
bool IsDirectory(const std::string& path);  // follows symbolic links

// What makes two names one file (device and inode; on Windows volume serial
// number and file index); false when it cannot be read.
struct FileIdentity {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    bool operator==(const FileIdentity&) const = default;
};
bool ReadFileIdentity(const std::string& path, FileIdentity& identity, unsigned long long* size = nullptr);

}  // namespace platform
