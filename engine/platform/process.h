#pragma once
// The running program itself.
#include <string>

namespace platform {

// Full path of the running executable; empty when the system cannot tell.
std::string ExecutablePath();

// path made absolute against the current folder (unchanged when it is
// absolute already, or when the current folder cannot be read). On Windows
// "." and ".." are resolved and "/" becomes "\" too.
std::string AbsolutePath(const std::string& path);

// The program's process number, as the system shows it.
long ProcessId();

// The folder where the user's programs keep state that outlives a run
// ($XDG_STATE_HOME, else ~/.local/state; on Windows the local application
// data folder: %LOCALAPPDATA%, else the known folder); empty when none is
// known.
std::string UserStateFolder();

}  // namespace platform
