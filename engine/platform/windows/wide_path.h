#pragma once
// The core's paths are UTF-8 bytes; the Windows API takes UTF-16. Names
// that are not valid UTF-16 (a lone surrogate, which NTFS allows) travel as
// WTF-8, so a name read from the disk reaches the same file again.
#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/platform/page_io.h"

namespace platform::windows {

std::wstring Widen(std::string_view utf8);  // bytes that decode to nothing become U+FFFD
std::string Narrow(std::wstring_view utf16);

// The path as handed to the file API: longer than 259 characters, it is made
// absolute and given the "\\?\" prefix that lifts the length limit.
std::wstring ApiPath(std::string_view utf8);

// The absolute path, with backslashes and without "." and ".." (what
// GetFullPathNameW makes of it); false when the system cannot say.
bool FullPath(const std::wstring& path, std::wstring& full);

// GetLastError, never 0: a failure with no code still fails.
int LastError();

// Kernel handles fit in 32 bits in 64-bit processes too (Windows keeps them
// so for 32/64-bit interoperation), so a page's handle travels as the int of
// the platform interface.
inline int HandleToFd(HANDLE handle)
{
    return static_cast<int>(reinterpret_cast<std::intptr_t>(handle));
}
inline HANDLE FdToHandle(int fd)
{
    return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(fd));
}

// Takes a handle just opened by CreateFileW (or INVALID_HANDLE_VALUE) as a
// file of ours: fd set and 0, or the handle closed and an error when the
// open failed, the handle is a device (CON, NUL, a pipe) or it does not fit.
int AdoptFileHandle(HANDLE file, int& fd);

// 100-ns ticks since 1601 and seconds + nanoseconds since 1970, exactly.
FileTime FromFiletime(const FILETIME& time);
FILETIME ToFiletime(const FileTime& time);

}  // namespace platform::windows
