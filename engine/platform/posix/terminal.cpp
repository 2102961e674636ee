/*
 * Asks for the width in columns of a terminal on a stream; 0 when none can be read.
 */
#include "engine/platform/terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {

int TerminalColumns(int stream)
{
    if (!::isatty(stream)) return 0;
    struct winsize size {};
    if (::ioctl(stream, TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
}

}  // namespace platform
