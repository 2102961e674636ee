#include "core/backup_name.h"

#include "core/page_commit.h"
#include "engine/platform/error_codes.h"
#include "engine/platform/file_attributes.h"

namespace core {

std::string BackupName(const std::string& file, unsigned long long n)
{
    return n == 0 ? file + ".bak" : file + "[" + std::to_string(n) + "].bak";
}

std::string FirstFreeBackupName(const std::string& file)
{
    for (unsigned long long n = 0;; ++n) {
        std::string name = BackupName(file, n);
        if (!platform::PathExists(name)) return name;
    }
}

int GiveBackupName(CommitFileOps& ops, const std::string& copy, const std::string& file, std::string& backup)
{
    // The usual case: "<file>.bak" is free, and the rename is the test.
    backup = BackupName(file, 0);
    int rc = ops.RenameNoReplace(copy, backup);
    // Retries at most 100 times, and only while another program takes each name first.
    for (int attempt = 0; attempt < 100 && rc == platform::kErrorExists; ++attempt) {
        backup = FirstFreeBackupName(file);
        rc = ops.RenameNoReplace(copy, backup);
    }
    if (rc != 0) backup.clear();
    return rc;
}

}  // namespace core
