#pragma once
// Adding whole folders: the extension filter and the recursive walk. Shared
// by the wizard's add-folder command and the batch command.
#include <functional>
#include <set>
#include <string>

#include "engine/platform/file_attributes.h"

namespace core {

// Ordered by plain byte comparison; pieces differing in case are distinct.
using ExtensionSet = std::set<std::string>;

// Removes space characters (only 0x20) from both ends.
std::string TrimSpaces(const std::string& text);

// Splits at ";", trims each piece, keeps the non-empty ones.
ExtensionSet ParseExtensionList(const std::string& filterText);

// The first piece of filterText (as ParseExtensionList takes it) that no
// name can end in as the user means it: one with a wildcard ("*" or "?")
// left after a leading "*." is taken, or with a folder separator. Empty
// when every piece is an extension.
std::string UnmatchableExtension(const std::string& filterText);

// True when the path's last n bytes equal an extension of the set, compared
// without regard to ASCII letter case (no dot needed, no word boundary).
bool MatchesExtension(const std::string& path, const ExtensionSet& extensions);

// What a scan could not take: a folder it could not read (named or met on
// the way), or a file it could not reach (its path longer than the system
// takes). error is the system's code.
struct ScanProblem {
    std::string path;
    int error = 0;
    bool folder = false;
};
using ScanProblemHandler = std::function<void(const ScanProblem& problem)>;

// Walks folder, each folder's entries in the order of their names' bytes
// (the same on every machine), and calls onFile with the full path of
// every matching file (every file when extensions is empty). Sub-folders are
// entered depth first where they are met when recursive is set; a symbolic
// link to a directory is never entered. A folder that cannot be read and a
// matching file that cannot be reached add nothing and go to onProblem, so
// that no page is left out unsaid.
void ScanFolder(const std::string& folder, const ExtensionSet& extensions, bool recursive,
                const std::function<void(const std::string& path)>& onFile,
                const ScanProblemHandler& onProblem = {});

// The same walk, also handing on what makes the file one file (its device
// and inode, as the folder listing told them without a stat per file);
// identity.inode is 0 where the listing could not tell.
void ScanFolder(
    const std::string& folder, const ExtensionSet& extensions, bool recursive,
    const std::function<void(const std::string& path, const platform::FileIdentity& identity)>& onFile,
    const ScanProblemHandler& onProblem = {});

}  // namespace core
