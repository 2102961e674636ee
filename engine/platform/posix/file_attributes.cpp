/*
 * Reads and changes a file's POSIX mode bits and identity through stat, lstat and chmod; a
 * FileMode from ReadFileMode is later handed to ClearReadOnly and RestoreFileMode, which refuse
 * one whose read failed.
 */
#include "engine/platform/file_attributes.h"

#include <sys/stat.h>

namespace platform {
namespace {

constexpr unsigned kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr unsigned kPermissionBits = 07777;

}  // namespace

FileMode ReadFileMode(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return {true, static_cast<unsigned>(st.st_mode)};
}

bool IsReadOnly(const FileMode& m)
{
    // Read-only means no write bit for owner, group or others: 0444 is, 0644 is not.
    return m.valid && (m.mode & kWriteBits) == 0;
}

bool ClearReadOnly(const std::string& path, const FileMode& m)
{
    if (!m.valid) return false;
    // Adds only the owner write bit, so 0444 becomes 0644.
    return ::chmod(path.c_str(), static_cast<mode_t>((m.mode & kPermissionBits) | S_IWUSR)) == 0;
}

bool RestoreFileMode(const std::string& path, const FileMode& m)
{
    if (!m.valid) return false;
    return ::chmod(path.c_str(), static_cast<mode_t>(m.mode & kPermissionBits)) == 0;
}

bool PathExists(const std::string& path)
{
    // lstat: a dangling symbolic link still takes the name.
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path)
{
    struct stat st {};
    // stat follows links, so a link to a folder counts as a folder.
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ReadFileIdentity(const std::string& path, FileIdentity& identity, unsigned long long* size)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    identity.device = static_cast<unsigned long long>(st.st_dev);
    identity.inode = static_cast<unsigned long long>(st.st_ino);
    if (size) *size = static_cast<unsigned long long>(st.st_size);
    return true;
}

}  // namespace platform
