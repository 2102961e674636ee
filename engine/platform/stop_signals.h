#pragma once
// The requests to stop that a command-line program gets from outside:
// Ctrl-C, SIGTERM and a closed terminal (SIGHUP); on Windows Ctrl-C and
// Ctrl-Break. The first one is only noted, for the program to stop where it
// is safe; a second one ends the process at once, with the status a shell
// gives a program ended by that signal (128 + its number). A closed console
// on Windows ends the process at once too.

namespace platform {

// lastWords (UTF-8, kept as given; at most 1 KB are used) go to standard
// error when a second request ends the process, so that it never ends
// without a word.
void InstallStopSignalHandlers(const char* lastWords = nullptr);

// The number of the first stop signal received (Windows: SIGINT's number
// for Ctrl-C and Ctrl-Break); 0 while none came.
int ReceivedStopSignal();

}  // namespace platform
