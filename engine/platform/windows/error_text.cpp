/*
 * Turns Windows error codes into text and into the program's own kinds: LastSystemError reads the
 * thread's last code, SystemErrorText asks the system for its message in the language LANGUAGE
 * names, and ErrorKindFor sorts codes into FileErrorKind values.
 */
#include "engine/platform/error_text.h"

#include <windows.h>

#include <cstdlib>
#include <string_view>

#include "engine/platform/windows/wide_path.h"

namespace platform {

int LastSystemError()
{
    return static_cast<int>(::GetLastError());
}

namespace {

// The language the texts were asked in (the batch command's --lang sets
// LANGUAGE, as on other systems); 0, the user's own, otherwise.
DWORD RequestedLanguage()
{
    // Only the prefix counts: "en_GB" and "en" both pick US English, "zh_TW" picks simplified
    // Chinese, and any other value leaves the choice to the system.
    const char* value = std::getenv("LANGUAGE");
    if (!value) return 0;
    const std::string_view tag(value);
    if (tag.rfind("en", 0) == 0) return MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
    if (tag.rfind("zh", 0) == 0) return MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED);
    return 0;
}

DWORD FormatSystemMessage(int code, DWORD language, wchar_t*& text)
{
    // The system allocates the message, stores its address in text and returns its length in wide
    // characters, or 0 when it has no message for the code in that language; the buffer is the
    // caller's to free with LocalFree.
    return ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(code), language, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
}

}  // namespace

std::string SystemErrorText(int code)
{
    wchar_t* text = nullptr;
    // In the user's language as far as the system has its texts; a language
    // asked for that the system lacks falls back to that one.
    const DWORD language = RequestedLanguage();
    DWORD length = FormatSystemMessage(code, language, text);
    // Language 0 lets the system choose by its usual order, so a missing translation still yields
    // a message.
    if (length == 0 && language != 0) length = FormatSystemMessage(code, 0, text);
    std::wstring message;
    if (length > 0 && text) message.assign(text, length);
    if (text) ::LocalFree(text);
    // System messages end with a line break; trimming it lets the text sit inside a sentence of
    // the program's own.
    while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' '))
        message.pop_back();
    // A code with no system text shows as its number, e.g. code 42 gives "(42)".
    if (message.empty()) return "(" + std::to_string(code) + ")";
    return windows::Narrow(message);
}

FileErrorKind ErrorKindFor(int code)
{
    // Codes not listed map to Unspecified; several codes share one kind, ERROR_FILE_EXISTS and
    // ERROR_ALREADY_EXISTS for instance both counting as AccessDenied.
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
            return FileErrorKind::FileNotFound;
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_DIRECTORY:
            return FileErrorKind::BadPath;
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_BUFFER_OVERFLOW:  // "The file name is too long."
            return FileErrorKind::PathTooLong;
        case ERROR_CANT_RESOLVE_FILENAME:  // links that lead round in a circle
            return FileErrorKind::LinkLoop;
        case ERROR_BAD_FILE_TYPE:
            return FileErrorKind::NotAFile;
        case ERROR_TOO_MANY_OPEN_FILES:
        case ERROR_SHARING_BUFFER_EXCEEDED:
            return FileErrorKind::TooManyOpenFiles;
        case ERROR_WRITE_PROTECT:
            return FileErrorKind::ReadOnlyFileSystem;
        case ERROR_ACCESS_DENIED:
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
