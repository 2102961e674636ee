#include "engine/platform/path_text.h"

#include <vector>

#include "engine/platform/windows/wide_path.h"

namespace platform {

std::string PathKey(std::string_view path)
{
    // Windows names one file by its full path, letters compared without
    // regard to case; "a/b" and "A\b" are one file.
    const std::wstring wide = windows::Widen(path);
    std::wstring full;
    if (!windows::FullPath(wide, full)) full = wide;
    if (!full.empty()) {
        std::wstring upper(full.size(), L'\0');
        const int done = ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, full.data(),
                                         static_cast<int>(full.size()), upper.data(),
                                         static_cast<int>(upper.size()), nullptr, nullptr, 0);
        if (done == static_cast<int>(full.size())) full.swap(upper);
    }
    return windows::Narrow(full);
}

namespace {

// Windows users read paths with backslashes: "/" (which a path typed by a
// user or handed over by Qt may hold) is shown as the separator it is.
std::string WithBackslashes(std::string text)
{
    for (char& c : text)
        if (c == '/') c = '\\';
    return text;
}

// UTF-8 of the bytes of a path.
std::string DecodedPath(std::string_view path)
{
    // Valid UTF-8 is shown as it is; other bytes are read in the ANSI code
    // page, as a path typed by hand in an older program would be.
    if (::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()),
                              nullptr, 0) > 0 ||
        path.empty())
        return std::string(path);
    std::wstring wide = windows::Widen(path);
    if (windows::Narrow(wide) == path) {
        // A name read from the disk that is no valid UTF-16 (a lone surrogate).
        for (wchar_t& c : wide)
            if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
        return windows::Narrow(wide);
    }
    const int length =
        ::MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
    wide.assign(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), wide.data(), length);
    return windows::Narrow(wide);
}

}  // namespace

std::string DisplayPath(std::string_view path)
{
    return WithBackslashes(DecodedPath(path));
}

}  // namespace platform
