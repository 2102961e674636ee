#pragma once
// A command-line program's arguments, each the bytes the core keeps a path
// in. On POSIX systems that is argv as the shell passed it (a page named in
// GBK under a UTF-8 locale stays GBK); on Windows it is the system's UTF-16
// command line as UTF-8 (WTF-8 for a name that is not valid UTF-16), since
// the char argv there is in the ANSI code page, which cannot name every
// file.
#include <string>
#include <vector>

namespace platform {

// The program's name first, then the arguments.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

}  // namespace platform
