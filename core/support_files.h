#pragma once
// The release-7 runtime files: where they come from and how one is copied.
#include <array>
#include <string>
#include <vector>

namespace core {

// Copies source to target with up to three attempts, 1 ms apart. With
// clearReadOnlyFirst an existing read-only target is made writable first.
// Returns 0, or the system's error code of the last attempt.
int CopyFileRetry(const std::string& source, const std::string& target, bool failIfExists,
                  bool clearReadOnlyFirst);

// The folder of the running executable, without a trailing separator.
std::string GetModuleFolder();

// The nine release-7 runtime files, in copy order.
extern const std::array<const char*, 9> SupportFileNames;

// Source path of each runtime file: "<program folder>/resource/js/<name>";
// when the program runs from an installed location and that folder does not
// exist, the installed data folder's "resource/js" instead.
std::vector<std::string> SupportFilePaths();

// Same, below a given program folder (tests point this at a temporary one).
std::vector<std::string> SupportFilePathsIn(const std::string& programFolder);

}  // namespace core
