#pragma once
// Small file-system helpers for the tests of the core and the batch command.
#include <ctime>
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
    // relative with "/" between its parts; the result has the platform's separators.
    std::string operator/(const std::string& relative) const;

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
unsigned Mode(const std::string& path);  // permission bits (Windows: read-only, hidden, system)
void SetReadOnly(const std::string& path, bool readOnly);

// path with every "/" turned into the platform's separator.
std::string Native(std::string path);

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
