#pragma once
#include <string>

namespace platform {

// Copies bytes, permission bits and last-write time (ns); the target is
// fsynced before returning. failIfExists: create-exclusive (an existing
// target is left alone and EEXIST returned). Returns 0 on success, else a
// platform error code (errno; GetLastError on Windows, where the
// attributes stand for the permission bits). A half-written target is removed.
int CopyFileExact(const std::string& source, const std::string& target, bool failIfExists);

}  // namespace platform
