#include "engine/platform/durable_io.h"

#include "engine/platform/error_codes.h"
#include "engine/platform/path_text.h"
#include "engine/platform/windows/wide_path.h"

namespace platform {
namespace {

using windows::FdToHandle;
using windows::LastError;

constexpr DWORD kChunk = 1u << 30;

// The attributes SetFileMode puts; read-only stays the page code's to set
// and clear, the others are the file system's own.
constexpr DWORD kModeAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// "Already there" comes as either code depending on the call: one for the core.
int ExistsAsOne(int error)
{
    return error == ERROR_ALREADY_EXISTS ? ERROR_FILE_EXISTS : error;
}

OVERLAPPED At(std::uint64_t offset)
{
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
}

int SetEnd(HANDLE file, std::uint64_t end)
{
    FILE_END_OF_FILE_INFO info{};
    info.EndOfFile.QuadPart = static_cast<LONGLONG>(end);
    return ::SetFileInformationByHandle(file, FileEndOfFileInfo, &info, sizeof info) ? 0 : LastError();
}

bool IsFolder(const std::string& path)
{
    const DWORD attributes = ::GetFileAttributesW(windows::ApiPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

int CreateNewFile(const std::string& path, int& fd)
{
    fd = -1;
    // Readers may share it (a journal is listed while its run goes on); no
    // other writer may, which is how another program sees it busy.
    HANDLE file = ::CreateFileW(windows::ApiPath(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return ExistsAsOne(LastError());
    return windows::AdoptFileHandle(file, fd);
}

int OpenForReading(const std::string& path, int& fd)
{
    fd = -1;
    // Another program may be writing it (a running journal): share with it.
    // A folder cannot be opened so (ERROR_ACCESS_DENIED, kErrorIsDirectory).
    HANDLE file = ::CreateFileW(windows::ApiPath(path).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return windows::AdoptFileHandle(file, fd);
}

int WriteAt(int fd, std::uint64_t offset, std::string_view bytes)
{
    HANDLE file = FdToHandle(fd);
    const char* data = bytes.data();
    std::size_t size = bytes.size();
    while (size > 0) {
        const DWORD want = size < kChunk ? static_cast<DWORD>(size) : kChunk;
        OVERLAPPED at = At(offset);
        DWORD written = 0;
        if (!::WriteFile(file, data, want, &written, &at)) return LastError();
        if (written == 0) return ERROR_WRITE_FAULT;
        data += written;
        size -= written;
        offset += written;
    }
    return 0;
}

int RewriteFrom(int fd, std::uint64_t offset, std::string_view bytes, std::uint64_t size)
{
    if (int rc = WriteAt(fd, offset, bytes)) return rc;
    const std::uint64_t end = offset + bytes.size();
    if (end >= size) return 0;
    return SetEnd(FdToHandle(fd), end);
}

int AppendAll(int fd, std::string_view bytes)
{
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(FdToHandle(fd), &size)) return LastError();
    return WriteAt(fd, static_cast<std::uint64_t>(size.QuadPart), bytes);
}

int SetFileMode(int fd, unsigned mode)
{
    HANDLE file = FdToHandle(fd);
    FILE_BASIC_INFO info{};
    if (!::GetFileInformationByHandleEx(file, FileBasicInfo, &info, sizeof info)) return LastError();
    const DWORD attributes = (info.FileAttributes & ~kModeAttributes) | (mode & kModeAttributes);
    if (attributes == info.FileAttributes) return 0;
    // Zero times: leave them as they are.
    FILE_BASIC_INFO change{};
    change.FileAttributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
    return ::SetFileInformationByHandle(file, FileBasicInfo, &change, sizeof change) ? 0 : LastError();
}

int FlushFile(int fd)
{
    return ::FlushFileBuffers(FdToHandle(fd)) ? 0 : LastError();
}

bool CanFlushFileSystem()
{
    return false;
}

int FlushFileSystem(int fd)
{
    return FlushFile(fd);
}

int FlushFileSystemAt(const std::string&)
{
    return ERROR_NOT_SUPPORTED;
}

int FileSystemOf(int fd, std::uint64_t& fileSystem)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(FdToHandle(fd), &info)) return LastError();
    fileSystem = info.dwVolumeSerialNumber;
    return 0;
}

int FlushFolder(const std::string&)
{
    return 0;
}

int RenameNoReplace(const std::string& from, const std::string& to)
{
    // Without MOVEFILE_REPLACE_EXISTING an existing target makes it fail.
    if (::MoveFileExW(windows::ApiPath(from).c_str(), windows::ApiPath(to).c_str(), 0)) return 0;
    return ExistsAsOne(LastError());
}

int RenameReplace(const std::string& from, const std::string& to)
{
    // Write-through: the new name is on disk when the call returns.
    if (::MoveFileExW(windows::ApiPath(from).c_str(), windows::ApiPath(to).c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 0;
    return LastError();
}

int RemoveFile(const std::string& path)
{
    return ::DeleteFileW(windows::ApiPath(path).c_str()) ? 0 : LastError();
}

bool CanReplaceByRename(int, const std::string&)
{
    // A page keeps its file here: a rename would lose its ACL, streams and short name.
    return false;
}

int ExchangeNames(const std::string&, const std::string&)
{
    return kErrorNotSupported;
}

int CopyOwner(int, int)
{
    return 0;
}

int MakeFolders(const std::string& folder)
{
    if (folder.empty()) return ERROR_PATH_NOT_FOUND;
    const DWORD attributes = ::GetFileAttributesW(windows::ApiPath(folder).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : ERROR_DIRECTORY;
    std::string_view trimmed = folder;
    while (trimmed.size() > 1 && IsPathSeparator(trimmed.back())) trimmed.remove_suffix(1);
    const std::string parent = FolderOfPath(trimmed);
    // A root, a drive or a share that is not there cannot be made.
    if (parent != "." && parent.size() < trimmed.size() && !IsFolder(parent)) {
        if (int rc = MakeFolders(parent)) return rc;
    }
    if (!::CreateDirectoryW(windows::ApiPath(folder).c_str(), nullptr)) {
        const int error = LastError();
        if (error != ERROR_ALREADY_EXISTS || !IsFolder(folder)) return error;
    }
    return 0;
}

int TryLockFile(int fd)
{
    // One byte far past any end the file gets: readers and the writer of
    // its bytes are never in its way, another lock is.
    OVERLAPPED at = At(std::uint64_t{1} << 62);
    if (::LockFileEx(FdToHandle(fd), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at))
        return 0;
    const int error = LastError();
    return error == ERROR_IO_PENDING ? ERROR_LOCK_VIOLATION : error;
}

int RemoveHeldFile(int& fd, const std::string& path)
{
    // The handle shares no delete: the name can only go once it is closed.
    // A program that opens it for writing in between (OpenPageLocked shares
    // no delete) makes DeleteFileW fail: a file taken then is never removed.
    const int closed = CloseFile(fd);
    const int rc = RemoveFile(path);
    return rc != 0 ? rc : closed;
}

int CloseFile(int& fd)
{
    if (fd < 0) return 0;
    const BOOL ok = ::CloseHandle(FdToHandle(fd));
    fd = -1;
    return ok ? 0 : LastError();
}

}  // namespace platform
