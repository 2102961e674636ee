/*
 * Copies one file so that the copy has the source's bytes, last-write time and some of its
 * attributes, while the source may stay open for writing elsewhere. CopyFileExact opens both ends
 * through Handle, streams the bytes with CopyBytes, sets the time, flushes, closes the target
 * itself and only then applies the attributes. If any step after the target was made fails, the
 * partial target is removed. Results are 0 or a Windows error code.
 */
#include "engine/platform/file_copy.h"

#include <vector>

#include "engine/platform/error_codes.h"
#include "engine/platform/windows/wide_path.h"

namespace platform {
namespace {

using windows::LastError;

// The attributes a copy carries over; the read-only one is put on last,
// once the bytes and the time are in.
constexpr DWORD kCopiedAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                    FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() { reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    void reset()
    {
        if (valid()) ::CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }
    // Unlike reset, this reports the close's result, so a failed close fails the copy instead of
    // being lost in the destructor.
    int close()
    {
        const BOOL ok = ::CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
        return ok ? 0 : LastError();
    }

private:
    HANDLE handle_;
};

int CopyBytes(HANDLE in, HANDLE out)
{
    std::vector<char> buffer(1 << 20);
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(in, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr))
            return LastError();
        // A successful read of 0 bytes is the end of the source: the copy is complete.
        if (got == 0) return 0;
        DWORD done = 0;
        // WriteFile may take fewer bytes than asked, so the rest of this block is written before
        // the next read.
        while (done < got) {
            DWORD written = 0;
            if (!::WriteFile(out, buffer.data() + done, got - done, &written, nullptr)) return LastError();
            // A write that succeeds yet takes nothing would loop forever, so it ends the copy as a
            // write fault.
            if (written == 0) return ERROR_WRITE_FAULT;
            done += written;
        }
    }
}

}  // namespace

int CopyFileExact(const std::string& source, const std::string& target, bool failIfExists)
{
    // The page being backed up is held open for writing by the engine: the
    // copy must share with that writer.
    Handle in(::CreateFileW(windows::ApiPath(source).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!in.valid()) return LastError();
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(in.get(), &info)) return LastError();
    // A device or pipe opens without error but is no file to copy; it is refused before any target
    // exists.
    if (::GetFileType(in.get()) != FILE_TYPE_DISK) return kErrorNotAFile;

    const std::wstring targetName = windows::ApiPath(target);
    // Share mode 0 keeps others out of the half-written target; CREATE_NEW fails on an existing
    // target, CREATE_ALWAYS truncates it.
    Handle out(::CreateFileW(targetName.c_str(), GENERIC_WRITE, 0, nullptr,
                             failIfExists ? CREATE_NEW : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!out.valid()) return LastError();

    int rc = CopyBytes(in.get(), out.get());
    // The time is set after the last write, since a later write would change it again.
    if (rc == 0 && !::SetFileTime(out.get(), nullptr, nullptr, &info.ftLastWriteTime)) rc = LastError();
    if (rc == 0 && !::FlushFileBuffers(out.get())) rc = LastError();
    if (rc == 0) rc = out.close();
    if (rc == 0) {
        // Only the bits in kCopiedAttributes carry over; when none is set the value 0 is replaced
        // by FILE_ATTRIBUTE_NORMAL.
        const DWORD attributes = info.dwFileAttributes & kCopiedAttributes;
        if (!::SetFileAttributesW(targetName.c_str(), attributes ? attributes : FILE_ATTRIBUTE_NORMAL))
            rc = LastError();
    }
    // The handle is closed and read-only cleared first, so DeleteFileW can remove the partial
    // target.
    if (rc != 0) {
        out.reset();
        ::SetFileAttributesW(targetName.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileW(targetName.c_str());
    }
    return rc;
}

}  // namespace platform
