#include "engine/platform/error_text.h"

#include <windows.h>

#include "engine/platform/windows/wide_path.h"

namespace platform {

int LastSystemError()
{
    return static_cast<int>(::GetLastError());
}

std::string SystemErrorText(int code)
{
    wchar_t* text = nullptr;
    // Language 0: the user's language, as far as the system has its texts.
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message;
    if (length > 0 && text) message.assign(text, length);
    if (text) ::LocalFree(text);
    while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' '))
        message.pop_back();
    if (message.empty()) return "(" + std::to_string(code) + ")";
    return windows::Narrow(message);
}

engine::FileErrorKind ErrorKindFor(int code)
{
    using engine::FileErrorKind;
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
            return FileErrorKind::FileNotFound;
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_DIRECTORY:
            return FileErrorKind::BadPath;
        case ERROR_TOO_MANY_OPEN_FILES:
        case ERROR_SHARING_BUFFER_EXCEEDED:
            return FileErrorKind::TooManyOpenFiles;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
        case ERROR_NETWORK_ACCESS_DENIED:
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
        case ERROR_PRIVILEGE_NOT_HELD:
            return FileErrorKind::AccessDenied;
        case ERROR_INVALID_HANDLE:
            return FileErrorKind::InvalidHandle;
        case ERROR_CURRENT_DIRECTORY:
            return FileErrorKind::RemoveCurrentDir;
        case ERROR_CANNOT_MAKE:
            return FileErrorKind::DirectoryFull;
        case ERROR_SEEK:
        case ERROR_NEGATIVE_SEEK:
        case ERROR_SEEK_ON_DEVICE:
            return FileErrorKind::BadSeek;
        case ERROR_NOT_READY:
        case ERROR_CRC:
        case ERROR_WRITE_FAULT:
        case ERROR_READ_FAULT:
        case ERROR_GEN_FAILURE:
        case ERROR_IO_DEVICE:
        case ERROR_FILE_CORRUPT:
        case ERROR_DISK_CORRUPT:
            return FileErrorKind::HardwareIO;
        case ERROR_SHARING_VIOLATION:
        case ERROR_USER_MAPPED_FILE:
            return FileErrorKind::SharingViolation;
        case ERROR_LOCK_VIOLATION:
            return FileErrorKind::LockViolation;
        case ERROR_HANDLE_DISK_FULL:
        case ERROR_DISK_FULL:
        case 1295:  // ERROR_DISK_QUOTA_EXCEEDED
            return FileErrorKind::DiskFull;
        case ERROR_HANDLE_EOF:
            return FileErrorKind::EndOfFile;
        default:
            return FileErrorKind::Unspecified;
    }
}

}  // namespace platform
