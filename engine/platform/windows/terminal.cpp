/*
 * Returns the width in columns of the console window behind stdout, or stderr when stream is 2,
 * and 0 when there is no console to ask.
 */
#include "engine/platform/terminal.h"

#include <windows.h>

namespace platform {

int TerminalColumns(int stream)
{
    const HANDLE handle = ::GetStdHandle(stream == 2 ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (handle == INVALID_HANDLE_VALUE || !::GetConsoleScreenBufferInfo(handle, &info)) return 0;
    if (info.srWindow.Right <= info.srWindow.Left) return 0;
    // The window's edges are inclusive: Left 0 and Right 79 give 80 columns.
    return info.srWindow.Right - info.srWindow.Left + 1;
}

}  // namespace platform
