#pragma once
// Where the batch command's words meet the terminal: how text reaches it and
// which language it speaks when not told.
#include <cstdio>
#include <string_view>

#include "resources/texts.h"

namespace cli {

// Readies the terminal for the command's output: on Windows stdout and
// stderr pass bytes unchanged (no "\r" before "\n"), a console is made to
// take the escape sequences of the progress line, and its modes are put
// back as they were when the program ends. Its code pages are never
// changed. Nothing to do elsewhere.
void PrepareConsole();

// Whether stream (stdout or stderr) is a terminal.
bool IsTerminal(std::FILE* stream);

// Writes UTF-8 text to stdout or stderr. A Windows console gets it as
// characters (WriteConsoleW), so that Chinese shows whatever the console's
// code page; a pipe or a file gets the UTF-8 bytes, as on other systems.
void WriteText(std::FILE* stream, std::string_view text);

// The language when --lang does not say: LANGUAGE, LC_ALL, LC_MESSAGES or
// LANG when one is set; otherwise Chinese, or on Windows the display
// language of the user (Chinese for Chinese, else English).
texts::Language DefaultLanguage();

// Speaks language from now on: the program's texts, and the system's own
// error texts too (the C library looks them up by LANGUAGE).
void UseLanguage(texts::Language language);

}  // namespace cli
