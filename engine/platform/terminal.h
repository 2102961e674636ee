#pragma once
// The terminal a standard stream is connected to.

namespace platform {

// Columns of the terminal on stream (1 stdout, 2 stderr); 0 when the stream
// is no terminal or the width cannot be read.
int TerminalColumns(int stream);

}  // namespace platform
