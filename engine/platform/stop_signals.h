#pragma once
// The requests to stop that a command-line program gets from outside:
// Ctrl-C, SIGTERM and a closed terminal (SIGHUP); on Windows Ctrl-C and
// Ctrl-Break. The first one is only noted, for the program to stop where it
// is safe; a second one ends the process at once, with the status a shell
// gives a program ended by that signal (128 + its number). A closed console
// on Windows ends the process at once too.

namespace platform {

void InstallStopSignalHandlers();

// The number of the first stop signal received (Windows: SIGINT's number
// for Ctrl-C and Ctrl-Break); 0 while none came.
int ReceivedStopSignal();

}  // namespace platform
