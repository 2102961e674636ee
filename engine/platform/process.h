#pragma once
// The running program itself.
#include <string>

namespace platform {

// Full path of the running executable; empty when the system cannot tell.
std::string ExecutablePath();

// path made absolute against the current folder (unchanged when it is
// absolute already, or when the current folder cannot be read).
std::string AbsolutePath(const std::string& path);

// The program's process number, as the system shows it.
long ProcessId();

// The folder where the user's programs keep state that outlives a run
// ($XDG_STATE_HOME, else ~/.local/state); empty when neither is known.
std::string UserStateFolder();

}  // namespace platform
