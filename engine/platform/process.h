#pragma once
// The running program itself.
#include <string>

namespace platform {

// Full path of the running executable; empty when the system cannot tell.
std::string ExecutablePath();

}  // namespace platform
