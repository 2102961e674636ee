#include "engine/platform/process.h"

#include <vector>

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

}  // namespace platform
