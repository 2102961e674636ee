#pragma once
// File helpers shared by the wizard and the batch command.
#include <array>
#include <string>
#include <vector>

namespace selection {

// Copies source to target with up to three attempts, 1 ms apart. With
// clearReadOnlyFirst an existing read-only target is made writable first.
// On failure errorText (when given) receives the system's text of the error.
bool CopyFileRetry(const std::string& source, const std::string& target, bool failIfExists,
                   bool clearReadOnlyFirst, std::string* errorText = nullptr);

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

}  // namespace selection
