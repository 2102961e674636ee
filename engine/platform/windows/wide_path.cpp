/*
 * Converts paths between the core's UTF-8 bytes and the UTF-16 the Windows API takes, and bridges
 * handles, error codes and file times to the platform interface. Widen and Narrow are the pair
 * every other conversion here builds on; ApiPath adds FullPath for long names. AdoptFileHandle
 * turns a fresh handle into an fd that FdToHandle reverses, and FromFiletime and ToFiletime move
 * times between the 1601 tick scale and the 1970 one.
 */
#include "engine/platform/windows/wide_path.h"

#include <climits>
#include <vector>

#include "engine/platform/error_codes.h"
#include "engine/platform/utf8.h"

namespace platform::windows {
namespace {

constexpr wchar_t kReplacement = 0xFFFD;

}  // namespace

std::wstring Widen(std::string_view utf8)
{
    std::wstring out;
    out.reserve(utf8.size());
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = p + utf8.size();
    while (p < end) {
        char32_t code = 0;
        const std::size_t length = platform::utf8::DecodeOne(p, end, code);
        // A byte that starts no decodable sequence becomes one U+FFFD, and decoding resumes at the
        // very next byte.
        if (length == 0) {
            out.push_back(kReplacement);
            ++p;
            continue;
        }
        p += length;
        // Above the BMP a code point becomes a surrogate pair: U+1F600 leaves 0xF600, giving
        // 0xD83D and 0xDE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            out.push_back(static_cast<wchar_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<wchar_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<wchar_t>(code));
        }
    }
    return out;
}

std::string Narrow(std::wstring_view utf16)
{
    std::string out;
    out.reserve(utf16.size() + utf16.size() / 2);
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t code = static_cast<char16_t>(utf16[i]);
        // A high surrogate joins a following low one into one code point; an unpaired one is
        // passed on alone.
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < utf16.size()) {
            const char32_t low = static_cast<char16_t>(utf16[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        platform::utf8::Append(out, code);  // a lone surrogate as three bytes
    }
    return out;
}

bool FullPath(const std::wstring& path, std::wstring& full)
{
    std::vector<wchar_t> buffer(path.size() + MAX_PATH);
    for (;;) {
        const DWORD n =
            ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
        if (n == 0) return false;
        // GetFullPathNameW returns the length without terminator when it fits, otherwise the size
        // needed, so n < size means success and otherwise the buffer grows.
        if (n < buffer.size()) {
            full.assign(buffer.data(), n);
            return true;
        }
        buffer.resize(n + 1);
    }
}

std::wstring ApiPath(std::string_view utf8)
{
    std::wstring path = Widen(utf8);
    constexpr std::size_t kLongest = MAX_PATH - 1;
    if (path.size() <= kLongest || path.rfind(L"\\\\?\\", 0) == 0 || path.rfind(L"\\\\.\\", 0) == 0)
        return path;
    // The prefix turns off every path rewrite: make it absolute with
    // backslashes and without "." and ".." first.
    std::wstring full;
    if (!FullPath(path, full)) return path;
    path = std::move(full);
    // A UNC path \\server\share\x becomes \\?\UNC\server\share\x.
    if (path.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + path.substr(2);
    return L"\\\\?\\" + path;
}

int LastError()
{
    const DWORD error = ::GetLastError();
    return error == 0 ? ERROR_GEN_FAILURE : static_cast<int>(error);
}

int AdoptFileHandle(HANDLE file, int& fd)
{
    if (file == INVALID_HANDLE_VALUE) return LastError();
    if (::GetFileType(file) != FILE_TYPE_DISK) {
        // A device or a pipe (NUL, CON, \\.\pipe\...) is no page: said so, not "access denied".
        ::CloseHandle(file);
        return kErrorNotAFile;
    }
    // The handle must fit a non-negative int, since fd -1 means no file; one that does not is
    // closed.
    const std::intptr_t value = reinterpret_cast<std::intptr_t>(file);
    if (value < 0 || value > INT_MAX) {
        ::CloseHandle(file);
        return ERROR_TOO_MANY_OPEN_FILES;
    }
    fd = HandleToFd(file);
    return 0;
}

namespace {
constexpr std::int64_t kTicksPerSecond = 10'000'000;
constexpr std::int64_t kTicksFrom1601To1970 = 116'444'736'000'000'000;
}  // namespace

FileTime FromFiletime(const FILETIME& time)
{
    const std::int64_t ticks =
        static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                  time.dwLowDateTime) -
        kTicksFrom1601To1970;
    std::int64_t seconds = ticks / kTicksPerSecond;
    std::int64_t rest = ticks % kTicksPerSecond;
    // Division truncates toward zero, so times before 1970 borrow a second: -5 ticks gives seconds
    // -1 and 999'999'500 ns.
    if (rest < 0) {
        rest += kTicksPerSecond;
        --seconds;
    }
    return {seconds, static_cast<long>(rest * 100)};
}

FILETIME ToFiletime(const FileTime& time)
{
    const std::uint64_t ticks = static_cast<std::uint64_t>(time.seconds * kTicksPerSecond +
                                                           time.nanoseconds / 100 + kTicksFrom1601To1970);
    FILETIME out;
    out.dwLowDateTime = static_cast<DWORD>(ticks);
    out.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return out;
}

}  // namespace platform::windows
