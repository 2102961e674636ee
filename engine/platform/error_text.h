#pragma once
#include <string>

#include "engine/file_error.h"

namespace platform {

// The system's text for an error code (errno) in the language of the user's
// LC_MESSAGES locale, taken from the environment once (UTF-8; English when
// that locale is not installed); "(N)" for a code the system does not know.
std::string SystemErrorText(int code);

// The kind of file error shown to the user for an error code.
engine::FileErrorKind ErrorKindFor(int code);

}  // namespace platform
