#include "engine/platform/stop_signals.h"

#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <initializer_list>

namespace platform {
namespace {

volatile std::sig_atomic_t received = 0;

extern "C" void OnStopSignal(int number)
{
    // Only what is safe in a handler: a second request ends the process here.
    if (received != 0) ::_exit(128 + number);
    received = number;
}

}  // namespace

void InstallStopSignalHandlers()
{
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    action.sa_flags = SA_RESTART;  // the program's I/O is not interrupted
    sigemptyset(&action.sa_mask);
    for (int number : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, number);
    for (int number : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(number, &action, nullptr);
}

int ReceivedStopSignal()
{
    return received;
}

}  // namespace platform
