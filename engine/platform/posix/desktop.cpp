/*
 * No desktop shell here: each action returns kNoDesktopShell, and no error code counts as a
 * missing file association.
 */
#include "engine/platform/desktop.h"

namespace platform {

int OpenWithItsProgram(const std::string&)
{
    return kNoDesktopShell;
}

int OpenWithChosenProgram(const std::string&)
{
    return kNoDesktopShell;
}

int ShowSelectedInFileManager(const std::string&)
{
    return kNoDesktopShell;
}

bool IsNoAssociation(int)
{
    return false;
}

}  // namespace platform
