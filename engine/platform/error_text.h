#pragma once
#include <string>

#include "engine/file_error.h"

namespace platform {

// The system's text for an error code (errno; on Windows a GetLastError code,
// in the user's language); "(%d)" when it has none.
std::string SystemErrorText(int code);

// The kind of file error shown to the user for an error code.
engine::FileErrorKind ErrorKindFor(int code);

}  // namespace platform
