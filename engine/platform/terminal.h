#pragma once
// The terminal a standard stream is connected to.

namespace platform {

// Columns of the terminal on stream (1 stdout, 2 stderr); 0 when the stream
// is no terminal or the width cannot be read.
int TerminalColumns(int stream);

// Whether stream (1 stdout, 2 stderr) is a terminal (a console on Windows).
bool IsTerminal(int stream);

// Standard output and error pass bytes as they are written: no "\n" made
// "\r\n" on Windows (the console writer and the reports choose the line
// ends themselves). Nothing to do elsewhere.
void SetBinaryStandardStreams();

}  // namespace platform
