#include "engine/platform/stop_signals.h"

#include <windows.h>

#include <atomic>
#include <csignal>

namespace platform {
namespace {

std::atomic<int> received{0};

BOOL WINAPI OnConsoleEvent(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;  // a closed console: at once
    // A second Ctrl-C ends the program at once, as a shell reports Ctrl-C.
    if (received.load() != 0) ::TerminateProcess(::GetCurrentProcess(), 128 + SIGINT);
    received.store(SIGINT);
    return TRUE;
}

}  // namespace

void InstallStopSignalHandlers()
{
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

int ReceivedStopSignal()
{
    return received.load();
}

}  // namespace platform
