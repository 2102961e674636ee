#pragma once
// The paths of the command line as a user of the system types them.
#include <string>
#include <string_view>

namespace cli {

// Collapses repeated separators and drops "." segments and a trailing
// separator, so that one page named two ways is listed once; ".." is kept,
// since resolving it without the file system would be wrong across symbolic
// links. On Windows "\" and "/" are both separators and what makes a path
// absolute stays as written: the drive ("C:"), a leading separator (the
// current drive's root), the two separators of "\\server\share" or
// "//server/share"; a "\\?\" or "\\.\" path is left as it is, since the
// system itself takes those literally.
std::string TidyPath(std::string_view path);

// "/?" asks for the help on Windows (no file can be named "?" there);
// elsewhere it is a path like any other.
bool IsWindowsHelpRequest(std::string_view argument);

}  // namespace cli
