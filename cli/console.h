#pragma once
// Where the batch command's words meet the terminal: how text reaches it and
// which language it speaks when not told.
#include <cstdio>
#include <cstdlib>
#include <string>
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
// code page. A pipe or a file on Windows gets it in the code page its reader
// reads (`more`, `type`, Notepad): the console's output code page when the
// command has a console, else the system's ANSI code page; characters that
// code page lacks become "?". Elsewhere the UTF-8 bytes go out as they are.
void WriteText(std::FILE* stream, std::string_view text);

// The bytes that show text on stream where only bytes can be written (a
// signal handler's last words): on Windows in the code page of the console
// or of the pipe's or file's reader, as WriteText gives them; elsewhere the
// UTF-8 text as it is.
std::string BytesFor(std::FILE* stream, std::string_view text);

// From now on a pipe or a file behind stream gets WriteText's UTF-8 bytes as
// they are: for output that is no text for a person (JSON, diffs of pages),
// and when the user asks for UTF-8 (--utf8, HTML_CONVERTOR_UTF8=1).
void KeepUtf8(std::FILE* stream);

// Whether the environment asks for UTF-8 text (HTML_CONVERTOR_UTF8 set to
// anything but "" or "0").
inline bool Utf8FromEnvironment()
{
    const char* value = std::getenv("HTML_CONVERTOR_UTF8");
    return value && *value && std::string_view(value) != "0";
}

// The language when --lang does not say: LANGUAGE, LC_ALL, LC_MESSAGES or
// LANG when one is set; otherwise Chinese, or on Windows the display
// language of the user (Chinese for Chinese, else English).
texts::Language DefaultLanguage();

// Speaks language from now on: the program's texts, and the system's own
// error texts too (the C library looks them up by LANGUAGE).
void UseLanguage(texts::Language language);

}  // namespace cli
