#pragma once
// Small file-system helpers for the tests of the core and the batch command.
#include <sys/stat.h>

#include <string>
#include <vector>

namespace testfiles {

// A fresh folder below the system's temporary folder, removed with all its
// contents when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

private:
    std::string path_;
};

// Writes bytes to path, creating missing parent folders.
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);  // empty when it cannot be read
bool Exists(const std::string& path);
void MakeDirs(const std::string& path);

struct timespec ModificationTime(const std::string& path);
void SetModificationTime(const std::string& path, long long seconds, long nanoseconds = 0);
unsigned Mode(const std::string& path);  // permission bits

// Every regular file below folder (relative path -> bytes), for "nothing
// changed" comparisons.
struct FileState {
    std::string relativePath;
    std::string bytes;
    unsigned mode;
    long long seconds;
    long nanoseconds;
    bool operator==(const FileState&) const = default;
};
std::vector<FileState> Snapshot(const std::string& folder);

std::string FixturePath(const std::string& name);  // below tests/fixtures/cli
std::string Fixture(const std::string& name);      // its bytes

}  // namespace testfiles
