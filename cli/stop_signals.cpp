#include "cli/stop_signals.h"

#include <csignal>

#include "engine/platform/stop_signals.h"

namespace cli {

void InstallStopHandlers()
{
    platform::InstallStopSignalHandlers();
}

bool StopRequested()
{
    return platform::ReceivedStopSignal() != 0;
}

int StopExitStatus()
{
    const int signal = platform::ReceivedStopSignal();
    return 128 + (signal != 0 ? signal : SIGINT);
}

}  // namespace cli
