#pragma once
// The names a file's backups take: "<file>.bak", then "<file>[1].bak",
// "<file>[2].bak" and so on, each new backup the first free one. A page's,
// a replaced runtime file's, the run's, the recovery's: all named here.
#include <string>

namespace core {

class CommitFileOps;

// Backup number n of file: "<file>.bak" for 0, else "<file>[n].bak".
std::string BackupName(const std::string& file, unsigned long long n);

// The first of file's backup names no file or folder has taken.
std::string FirstFreeBackupName(const std::string& file);

// Renames copy to file's first free backup name (a rename that never
// replaces anything; when another program takes the name first, the next
// free one). backup: the name it took, empty when it failed; errno-style
// result.
int GiveBackupName(CommitFileOps& ops, const std::string& copy, const std::string& file, std::string& backup);

}  // namespace core
