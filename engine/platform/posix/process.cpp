#include "engine/platform/process.h"

#include <unistd.h>

#include <vector>

namespace platform {

std::string ExecutablePath()
{
    // readlink does not say whether the name was cut; grow until it fits.
    std::vector<char> buffer(4096);
    for (;;) {
        ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return {};
        if (static_cast<std::size_t>(n) < buffer.size())
            return std::string(buffer.data(), static_cast<std::size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace platform
