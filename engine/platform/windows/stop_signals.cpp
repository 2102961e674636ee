#include "engine/platform/stop_signals.h"

#include <windows.h>

#include <atomic>
#include <csignal>

namespace platform {
namespace {

std::atomic<int> received{0};
char lastWords[1024];
DWORD lastWordsLength = 0;

BOOL WINAPI OnConsoleEvent(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;  // a closed console: at once
    // A second Ctrl-C ends the program at once, as a shell reports Ctrl-C.
    if (received.load() != 0) {
        DWORD written = 0;
        if (lastWordsLength > 0)
            ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), lastWords, lastWordsLength, &written, nullptr);
        ::TerminateProcess(::GetCurrentProcess(), 128 + SIGINT);
    }
    received.store(SIGINT);
    return TRUE;
}

}  // namespace

void InstallStopSignalHandlers(const char* words)
{
    lastWordsLength = 0;
    for (; words && words[lastWordsLength] != '\0' && lastWordsLength < sizeof lastWords; ++lastWordsLength)
        lastWords[lastWordsLength] = words[lastWordsLength];
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

int ReceivedStopSignal()
{
    return received.load();
}

}  // namespace platform
