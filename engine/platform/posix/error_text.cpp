#include "engine/platform/error_text.h"

#include "engine/platform/error_codes.h"

#include <langinfo.h>
#include <locale.h>
#include <string.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

// Made once from the environment: the user's language for messages, UTF-8
// for the characters whatever the user's code page (glibc converts its
// translations to the codeset of LC_CTYPE).
locale_t MessagesLocale()
{
    static const locale_t locale = [] {
        if (locale_t base = ::newlocale(LC_ALL_MASK, "C.UTF-8", nullptr)) {
            if (locale_t user = ::newlocale(LC_MESSAGES_MASK, "", base)) return user;
            ::freelocale(base);
        }
        if (locale_t user = ::newlocale(LC_ALL_MASK, "", nullptr)) {
            if (std::strcmp(::nl_langinfo_l(CODESET, user), "UTF-8") == 0) return user;
            ::freelocale(user);
        }
        return ::newlocale(LC_ALL_MASK, "C", nullptr);
    }();
    return locale;
}

}  // namespace

int LastSystemError()
{
    return errno;
}

std::string SystemErrorText(int code)
{
    if (code == kErrorNotAFile) return "Not a regular file";
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 32))
    // strerror_l words unknown codes "Unknown error N"; they keep the number alone.
    if (::strerrordesc_np(code) != nullptr) {
        if (locale_t locale = MessagesLocale()) return ::strerror_l(code, locale);
        return ::strerrordesc_np(code);
    }
#else
    char buffer[256] = {};
    // XSI form: 0 on success; unknown codes give EINVAL.
    if (::strerror_r(code, buffer, sizeof buffer) == 0 && buffer[0]) return buffer;
#endif
    return "(" + std::to_string(code) + ")";
}

FileErrorKind ErrorKindFor(int code)
{
    switch (code) {
        case ENOENT:
            return FileErrorKind::FileNotFound;
        case ENOTDIR:
            return FileErrorKind::BadPath;
        case ENAMETOOLONG:
            return FileErrorKind::PathTooLong;
        case ELOOP:
            return FileErrorKind::LinkLoop;
        case EROFS:
            return FileErrorKind::ReadOnlyFileSystem;
        case kErrorNotAFile:
            return FileErrorKind::NotAFile;
        case EACCES:
        case EPERM:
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
