/*
 * Answers questions about the running process and its user: the executable's path, an absolute
 * form of a path, the process id and the folder for per-user state.
 */
#include "engine/platform/process.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace platform {

std::string ExecutablePath()
{
    // readlink does not say whether the name was cut; grow until it fits.
    std::vector<char> buffer(4096);
    for (;;) {
        ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return {};
        // A result that fills the buffer may be cut, so 4096 bytes grows to 8192 and the link is
        // read again; a read failure gives an empty path.
        if (static_cast<std::size_t>(n) < buffer.size())
            return std::string(buffer.data(), static_cast<std::size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
}

std::string AbsolutePath(const std::string& path)
{
    if (path.empty() || path[0] == '/') return path;
    std::vector<char> buffer(4096);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) return path;
        buffer.resize(buffer.size() * 2);
    }
    std::string folder = buffer.data();
    std::string_view rest = path;
    while (rest.starts_with("./")) rest.remove_prefix(2);
    if (folder.back() != '/') folder += '/';
    return folder + std::string(rest);
}

long ProcessId()
{
    return static_cast<long>(::getpid());
}

std::string UserStateFolder()
{
    // Only an absolute $XDG_STATE_HOME counts, as the base-directory rules say.
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/') return state;
    const char* home = std::getenv("HOME");
    std::string homeFolder = home && home[0] == '/' ? home : "";
    if (homeFolder.empty()) {
        if (const struct passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
            homeFolder = entry->pw_dir;
    }
    if (homeFolder.empty()) return {};
    while (homeFolder.size() > 1 && homeFolder.back() == '/') homeFolder.pop_back();
    return homeFolder + "/.local/state";
}

}  // namespace platform
