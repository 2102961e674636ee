/*
 * Notes the first SIGINT, SIGTERM or SIGHUP for the program to poll; a second one writes the
 * stored words to standard error and exits with 128 plus the signal's number.
 */
#include "engine/platform/stop_signals.h"

#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <initializer_list>

namespace platform {
namespace {

volatile std::sig_atomic_t received = 0;
char lastWords[1024];
std::size_t lastWordsLength = 0;

extern "C" void OnStopSignal(int number)
{
    // Only what is safe in a handler: a second request ends the process here.
    if (received != 0) {
        if (lastWordsLength > 0) {
            const ssize_t ignored = ::write(STDERR_FILENO, lastWords, lastWordsLength);
            (void)ignored;
        }
        ::_exit(128 + number);
    }
    received = number;
}

}  // namespace

void InstallStopSignalHandlers(const char* words)
{
    lastWordsLength = 0;
    // Copies at most 1024 bytes with no terminator, since the handler writes by length; a null
    // words leaves the length at 0.
    for (; words && words[lastWordsLength] != '\0' && lastWordsLength < sizeof lastWords; ++lastWordsLength)
        lastWords[lastWordsLength] = words[lastWordsLength];
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    action.sa_flags = SA_RESTART;  // the program's I/O is not interrupted
    sigemptyset(&action.sa_mask);
    // Blocking all three while the handler runs keeps a second signal from entering it before
    // received is set.
    for (int number : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, number);
    for (int number : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(number, &action, nullptr);
}

int ReceivedStopSignal()
{
    return received;
}

}  // namespace platform
