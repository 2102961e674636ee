#include "cli/stop_signals.h"

#include <csignal>
#include <string>

#include "cli/console.h"
#include "engine/platform/stop_signals.h"
#include "resources/texts.h"

namespace cli {

void InstallStopHandlers()
{
    // In the bytes the terminal, pipe or file behind stderr shows as text:
    // the handler can only write bytes.
    static const std::string lastWords =
        BytesFor(stderr, texts::Format(texts::TextId::CliStoppedAtOnce, "html-convertor-cli") + "\n");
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
