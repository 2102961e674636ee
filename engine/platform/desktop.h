#pragma once
// Handing a file, named by its bytes, to the system's shell: open it with
// its program, offer the system's choice of programs, show it selected in
// the file manager. Each returns 0 or the system's error code; where the
// system has no such shell (X11 desktops are reached through the wizard's
// toolkit instead) each returns kNoDesktopShell.
#include <string>

namespace platform {

inline constexpr int kNoDesktopShell = -1;

// On Windows a file type with no program gives ERROR_NO_ASSOCIATION.
int OpenWithItsProgram(const std::string& path);
int OpenWithChosenProgram(const std::string& path);
int ShowSelectedInFileManager(const std::string& path);

// Whether code says no program takes the file's type.
bool IsNoAssociation(int code);

}  // namespace platform
