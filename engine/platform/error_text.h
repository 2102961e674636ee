#pragma once
#include <string>

#include "engine/platform/file_error_kind.h"

namespace platform {

// The system's text for an error code (errno) in the language of the user's
// LC_MESSAGES locale, taken from the environment once (UTF-8; English when
// that locale is not installed); "(N)" for a code the system does not know.
// On Windows the code is one of GetLastError and the text comes in the
// user's language from FormatMessageW.
std::string SystemErrorText(int code);

// The code of the last system call that failed on this thread (errno; on
// Windows GetLastError).
int LastSystemError();

// The kind of file error shown to the user for an error code.
FileErrorKind ErrorKindFor(int code);

}  // namespace platform
