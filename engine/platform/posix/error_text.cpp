#include "engine/platform/error_text.h"

#include <cerrno>
#include <cstring>

namespace platform {

std::string SystemErrorText(int code)
{
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 32))
    if (const char* text = strerrordesc_np(code)) return text;
#else
    char buffer[256] = {};
    // XSI form: 0 on success; unknown codes give EINVAL.
    if (::strerror_r(code, buffer, sizeof buffer) == 0 && buffer[0]) return buffer;
#endif
    return "(" + std::to_string(code) + ")";
}

engine::FileErrorKind ErrorKindFor(int code)
{
    using engine::FileErrorKind;
    switch (code) {
        case ENOENT:
            return FileErrorKind::FileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return FileErrorKind::BadPath;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:  // a folder given as a page
            return FileErrorKind::AccessDenied;
        case EMFILE:
        case ENFILE:
            return FileErrorKind::TooManyOpenFiles;
        case ENOSPC:
        case EDQUOT:
            return FileErrorKind::DiskFull;
        case EIO:
            return FileErrorKind::HardwareIO;
        case EWOULDBLOCK:  // a lock held by another process
        case ETXTBSY:
            return FileErrorKind::SharingViolation;
        case EBADF:
            return FileErrorKind::InvalidHandle;
        case ESPIPE:
            return FileErrorKind::BadSeek;
        default:
            return FileErrorKind::Unspecified;
    }
}

}  // namespace platform
