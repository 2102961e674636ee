#pragma once
// How the batch command hears it should stop, and how it then ends. The
// first Ctrl-C, SIGTERM or closed terminal ends the run between two groups
// of pages, never in the middle of writing one, with the exit status a shell
// reports for that signal; a second one ends the process at once, leaving
// what a stop at any instant leaves: the next run's recovery puts it right.

namespace cli {

void InstallStopHandlers();
bool StopRequested();
// 130 after Ctrl-C, 143 after SIGTERM, 129 after a closed terminal.
int StopExitStatus();

}  // namespace cli
