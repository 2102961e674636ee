#include "engine/platform/desktop.h"

#include <windows.h>
// windows.h first: the shell's headers build on it.
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include "engine/platform/windows/wide_path.h"

namespace platform {
namespace {

// The shell wants backslashes and no "\\?\" prefix: the full path as
// Explorer names it.
std::wstring ShellPath(const std::string& path)
{
    const std::wstring wide = windows::Widen(path);
    std::wstring full;
    return windows::FullPath(wide, full) ? full : wide;
}

// A missing file is said as such before the shell words it its own way.
int MissingFile(const std::wstring& path)
{
    return ::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES ? windows::LastError() : 0;
}

// The shell's verb on path; no dialog of the shell's own on failure: the
// wizard says what went wrong.
int Execute(const std::wstring& path, const wchar_t* verb)
{
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.lpVerb = verb;
    info.lpFile = path.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (::ShellExecuteExW(&info)) return 0;
    const int error = windows::LastError();
    // Older shells say only "no association" through the instance code.
    if (reinterpret_cast<INT_PTR>(info.hInstApp) == SE_ERR_NOASSOC) return ERROR_NO_ASSOCIATION;
    return error;
}

// COM for the calls of one action, when the thread has none yet.
class ComScope {
public:
    ComScope() : result_(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
    ~ComScope()
    {
        if (SUCCEEDED(result_)) ::CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    HRESULT result_;
};

int FromHresult(HRESULT result)
{
    if (HRESULT_FACILITY(result) == FACILITY_WIN32) return HRESULT_CODE(result);
    return static_cast<int>(result);
}

}  // namespace

int OpenWithItsProgram(const std::string& path)
{
    const std::wstring file = ShellPath(path);
    if (const int missing = MissingFile(file)) return missing;
    const ComScope com;
    return Execute(file, nullptr);
}

int OpenWithChosenProgram(const std::string& path)
{
    const std::wstring file = ShellPath(path);
    if (const int missing = MissingFile(file)) return missing;
    const ComScope com;
    OPENASINFO info{};
    info.pcszFile = file.c_str();
    info.oaifInFlags = OAIF_ALLOW_REGISTRATION | OAIF_EXEC;
    const HRESULT result = ::SHOpenWithDialog(nullptr, &info);
    if (SUCCEEDED(result) || result == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return 0;
    // Shells without the dialog still know the verb.
    return Execute(file, L"openas");
}

int ShowSelectedInFileManager(const std::string& path)
{
    const std::wstring file = ShellPath(path);
    if (const int missing = MissingFile(file)) return missing;
    const ComScope com;
    PIDLIST_ABSOLUTE item = nullptr;
    HRESULT result = ::SHParseDisplayName(file.c_str(), nullptr, &item, 0, nullptr);
    if (SUCCEEDED(result)) {
        result = ::SHOpenFolderAndSelectItems(item, 0, nullptr, 0);
        ::CoTaskMemFree(item);
        if (SUCCEEDED(result)) return 0;
    }
    // Explorer's own command line does the same.
    const std::wstring arguments = L"/select,\"" + file + L"\"";
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.lpFile = L"explorer.exe";
    info.lpParameters = arguments.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (::ShellExecuteExW(&info)) return 0;
    return SUCCEEDED(result) ? windows::LastError() : FromHresult(result);
}

bool IsNoAssociation(int code)
{
    return code == ERROR_NO_ASSOCIATION;
}

}  // namespace platform
