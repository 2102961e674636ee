/*
 * Gives the engine page files as int descriptors that are really Windows handles: OpenPageLocked
 * opens and adopts one, the other functions turn it back into a handle for size, reads, rewrites
 * and times, and ClosePage releases it. Reads name their offset through an OVERLAPPED built by At.
 * Results are 0 or a Windows error code from LastError.
 */
#include "engine/platform/page_io.h"

#include <new>
#include <stdexcept>

#include "engine/platform/durable_io.h"
#include "engine/platform/windows/wide_path.h"

namespace platform {
namespace {

using windows::FdToHandle;
using windows::LastError;

// ReadFile takes a DWORD count, so a large read is split into pieces of at most 1 GiB.
constexpr DWORD kChunk = 1u << 30;

// Splits a 64-bit offset into OVERLAPPED's two halves; e.g. 0x1'0000'0010 gives Offset 0x10 and
// OffsetHigh 1.
OVERLAPPED At(std::uint64_t offset)
{
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
}

}  // namespace

int OpenPageLocked(const std::string& path, bool writable, int& fd, PageStat* stat)
{
    fd = -1;
    const std::wstring name = windows::ApiPath(path);
    // Readers may share the page, writers may not: another program that has
    // it open for writing makes this a sharing violation, and while it is
    // open here no one else can write it.
    HANDLE file = ::CreateFileW(name.c_str(), GENERIC_READ | (writable ? GENERIC_WRITE : 0), FILE_SHARE_READ,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Devices (CON, NUL, COM1, pipes) are no pages.
    int opened = -1;
    // On failure AdoptFileHandle has already closed the handle, so nothing stays open here.
    if (int rc = windows::AdoptFileHandle(file, opened)) return rc;
    if (stat) {
        BY_HANDLE_FILE_INFORMATION info;
        // The handle is adopted by now, so it is closed by hand before the error is returned, and
        // fd stays -1.
        if (!::GetFileInformationByHandle(file, &info)) {
            const int error = LastError();
            ::CloseHandle(file);
            return error;
        }
        // Joined from its halves: high 1 and low 5 give 4'294'967'301 bytes.
        stat->size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
        stat->mode = info.dwFileAttributes;
    }
    fd = opened;
    return 0;
}

int PageSize(int fd, std::uint64_t& size)
{
    LARGE_INTEGER length;
    if (!::GetFileSizeEx(FdToHandle(fd), &length)) return LastError();
    size = static_cast<std::uint64_t>(length.QuadPart);
    return 0;
}

int ReadAll(int fd, std::string& bytes, std::uint64_t size, std::uint64_t offset)
{
    // A size a std::string cannot hold, or a failed allocation, is returned as out-of-memory
    // instead of thrown.
    if (size > bytes.max_size()) return ERROR_NOT_ENOUGH_MEMORY;
    try {
        bytes.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return ERROR_NOT_ENOUGH_MEMORY;
    } catch (const std::length_error&) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    HANDLE file = FdToHandle(fd);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::size_t left = bytes.size() - done;
        const DWORD want = left < kChunk ? static_cast<DWORD>(left) : kChunk;
        OVERLAPPED at = At(offset + done);
        DWORD got = 0;
        if (!::ReadFile(file, bytes.data() + done, want, &got, &at)) {
            const int error = LastError();
            // A read at or past the end of the file ends the loop like a zero-byte read; bytes is
            // then cut to what was read.
            if (error == ERROR_HANDLE_EOF) break;
            return error;
        }
        if (got == 0) break;  // the file got shorter since its size was taken
        done += got;
    }
    bytes.resize(done);
    return 0;
}

int RewriteAll(int fd, std::string_view head, std::string_view tail, bool& touched)
{
    HANDLE file = FdToHandle(fd);
    // Set before the first write, so the caller knows the file may have changed even when a write
    // fails.
    touched = true;
    if (int rc = WriteAt(fd, 0, head)) return rc;
    // tail follows head directly, then the file is cut to their joint length: a 100-byte file
    // rewritten with 30 + 20 bytes ends at 50.
    if (int rc = WriteAt(fd, head.size(), tail)) return rc;
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(head.size() + tail.size());
    if (!::SetFileInformationByHandle(file, FileEndOfFileInfo, &end, sizeof end)) return LastError();
    return 0;
}

int ReadLastWriteTime(int fd, FileTime& time)
{
    FILETIME written;
    if (!::GetFileTime(FdToHandle(fd), nullptr, nullptr, &written)) return LastError();
    time = windows::FromFiletime(written);
    return 0;
}

int SetLastWriteTime(int fd, const FileTime& time)
{
    const FILETIME written = windows::ToFiletime(time);
    return ::SetFileTime(FdToHandle(fd), nullptr, nullptr, &written) ? 0 : LastError();
}

void ClosePage(int& fd)
{
    if (fd >= 0) ::CloseHandle(FdToHandle(fd));
    fd = -1;
}

}  // namespace platform
