#pragma once
// The few system error codes the engine and the core give or test for
// themselves, in the platform's own numbering: errno values, or on Windows
// the codes of GetLastError.
#include <cstddef>

#ifdef _WIN32

namespace platform {

inline constexpr int kErrorNotFound = 2;     // ERROR_FILE_NOT_FOUND
inline constexpr int kErrorIsDirectory = 5;  // ERROR_ACCESS_DENIED: a folder is no file
inline constexpr int kErrorBadHandle = 6;    // ERROR_INVALID_HANDLE
inline constexpr int kErrorOutOfMemory = 8;  // ERROR_NOT_ENOUGH_MEMORY
inline constexpr int kErrorExists = 80;      // ERROR_FILE_EXISTS
inline constexpr int kErrorLocked = 33;      // ERROR_LOCK_VIOLATION
inline constexpr int kErrorInUse = 32;       // ERROR_SHARING_VIOLATION: another open refuses this one
inline constexpr int kErrorPathTooLong = 206;  // ERROR_FILENAME_EXCED_RANGE
inline constexpr int kErrorNotAFile = 222;     // ERROR_BAD_FILE_TYPE: a device given as a page
inline constexpr int kErrorNotSupported = 50;  // ERROR_NOT_SUPPORTED
// Paths go to the system with the "\\?\" prefix, which takes 32,767 UTF-16
// units; counted in UTF-8 bytes, so a longer path of wide characters may
// still fit (no site has one).
inline constexpr std::size_t kLongestPath = 32767 - 4;

}  // namespace platform

#else

#include <climits>
#include <cerrno>

namespace platform {

inline constexpr int kErrorNotFound = ENOENT;
inline constexpr int kErrorIsDirectory = EISDIR;
inline constexpr int kErrorBadHandle = EBADF;
inline constexpr int kErrorOutOfMemory = ENOMEM;
inline constexpr int kErrorExists = EEXIST;
inline constexpr int kErrorLocked = EWOULDBLOCK;
inline constexpr int kErrorInUse = EWOULDBLOCK;  // no sharing modes: a held lock is what refuses an open
inline constexpr int kErrorPathTooLong = ENAMETOOLONG;
inline constexpr int kErrorNotSupported = EOPNOTSUPP;
// No errno says "a FIFO, device or socket is no page": a code of our own,
// which ErrorKindFor and SystemErrorText know.
inline constexpr int kErrorNotAFile = -1001;
// The longest path the system opens, in bytes (PATH_MAX counts the NUL).
inline constexpr std::size_t kLongestPath = PATH_MAX - 1;

}  // namespace platform

#endif
