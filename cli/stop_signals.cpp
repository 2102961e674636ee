#include "cli/stop_signals.h"

#include <csignal>

#include <string>

#include "engine/platform/stop_signals.h"
#include "resources/texts.h"

namespace cli {

void InstallStopHandlers()
{
    static const std::string lastWords =
        texts::Format(texts::TextId::CliStoppedAtOnce, "html-convertor-cli") + "\n";
    platform::InstallStopSignalHandlers(lastWords.c_str());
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
