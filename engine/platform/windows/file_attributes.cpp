#include "engine/platform/file_attributes.h"

#include "engine/platform/windows/wide_path.h"

namespace platform {
namespace {

DWORD Attributes(const std::string& path)
{
    return ::GetFileAttributesW(windows::ApiPath(path).c_str());
}

// Opens path itself or, for a link, what it leads to, without asking for
// read or write access (so no other program's open stands in the way).
HANDLE OpenForInformation(const std::string& path)
{
    return ::CreateFileW(windows::ApiPath(path).c_str(), 0,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool SetAttributes(const std::string& path, DWORD attributes)
{
    return ::SetFileAttributesW(windows::ApiPath(path).c_str(),
                                attributes ? attributes : FILE_ATTRIBUTE_NORMAL);
}

// What SetFileAttributesW takes; the others (folder, compressed, link) are
// the file system's own.
constexpr DWORD kSettable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                            FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED |
                            FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_TEMPORARY;

}  // namespace

FileMode ReadFileMode(const std::string& path)
{
    const DWORD attributes = Attributes(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return {};
    return {true, static_cast<unsigned>(attributes)};
}

bool IsReadOnly(const FileMode& m)
{
    return m.valid && (m.mode & FILE_ATTRIBUTE_READONLY) != 0;
}

bool ClearReadOnly(const std::string& path, const FileMode& m)
{
    if (!m.valid) return false;
    return SetAttributes(path, m.mode & kSettable & ~FILE_ATTRIBUTE_READONLY);
}

bool RestoreFileMode(const std::string& path, const FileMode& m)
{
    if (!m.valid) return false;
    // The rewrite set the archive bit, which tells backup programs that the
    // page changed: keep that, put back only the read-only attribute.
    const DWORD now = Attributes(path);
    if (now == INVALID_FILE_ATTRIBUTES) return false;
    return SetAttributes(path,
                         ((now & ~FILE_ATTRIBUTE_READONLY) | (m.mode & FILE_ATTRIBUTE_READONLY)) & kSettable);
}

bool PathExists(const std::string& path)
{
    // A link whose target is gone still takes the name.
    return Attributes(path) != INVALID_FILE_ATTRIBUTES;
}

bool IsDirectory(const std::string& path)
{
    const DWORD attributes = Attributes(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return true;
    // A link to a folder: a folder only while its target is one.
    HANDLE file = OpenForInformation(path);
    if (file == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool folder =
        ::GetFileInformationByHandle(file, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    ::CloseHandle(file);
    return folder;
}

bool ReadFileIdentity(const std::string& path, FileIdentity& identity, unsigned long long* size)
{
    HANDLE file = OpenForInformation(path);
    if (file == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool ok = ::GetFileInformationByHandle(file, &info) != 0;
    ::CloseHandle(file);
    if (!ok) return false;
    identity.device = info.dwVolumeSerialNumber;
    identity.inode = (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    if (size) *size = (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return true;
}

}  // namespace platform
