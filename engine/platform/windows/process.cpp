#include "engine/platform/process.h"

#include <shlobj.h>

#include <vector>

#include "engine/platform/path_text.h"
#include "engine/platform/windows/wide_path.h"

namespace platform {

std::string ExecutablePath()
{
    // GetModuleFileNameW does not say whether the name was cut, only that
    // the buffer was full: grow until it fits.
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        if (n < buffer.size()) return windows::Narrow(std::wstring_view(buffer.data(), n));
        buffer.resize(buffer.size() * 2);
    }
}

std::string AbsolutePath(const std::string& path)
{
    if (path.empty() || IsAbsolutePath(path)) return path;
    // Also what "\x" and "C:x" mean: against the current drive, or that
    // drive's own current folder.
    std::wstring full;
    if (!windows::FullPath(windows::Widen(path), full)) return path;
    return windows::Narrow(full);
}

long ProcessId()
{
    return static_cast<long>(::GetCurrentProcessId());
}

std::string UserStateFolder()
{
    // The variable first, as Windows sets it for the user; a test (or the
    // user) may point it elsewhere. Only an absolute one counts.
    std::vector<wchar_t> local(MAX_PATH);
    DWORD n = ::GetEnvironmentVariableW(L"LOCALAPPDATA", local.data(), static_cast<DWORD>(local.size()));
    if (n >= local.size()) {
        local.resize(n);
        n = ::GetEnvironmentVariableW(L"LOCALAPPDATA", local.data(), static_cast<DWORD>(local.size()));
    }
    if (n > 0 && n < local.size()) {
        const std::string folder = windows::Narrow(std::wstring_view(local.data(), n));
        if (IsAbsolutePath(folder)) return folder;
    }
    PWSTR known = nullptr;
    std::string folder;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &known)))
        folder = windows::Narrow(known);
    ::CoTaskMemFree(known);
    return folder;
}

}  // namespace platform
