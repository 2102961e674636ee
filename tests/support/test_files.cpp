#include "test_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testfiles {

TempDir::TempDir()
{
    std::string pattern = (fs::temp_directory_path() / "hc-cli-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // Read-only folders left by a test must not keep their contents alive.
    for (auto it = fs::recursive_directory_iterator(path_, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored)) {
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(path_, ignored);
}

void MakeDirs(const std::string& path)
{
    fs::create_directories(path);
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    const fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) fs::create_directories(parent);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool Exists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

struct timespec ModificationTime(const std::string& path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mtim;
}

void SetModificationTime(const std::string& path, long long seconds, long nanoseconds)
{
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(seconds);
    times[1].tv_nsec = nanoseconds;
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) throw std::runtime_error("utimensat " + path);
}

unsigned Mode(const std::string& path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

std::vector<FileState> Snapshot(const std::string& folder)
{
    std::vector<FileState> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.is_symlink()) continue;
        const std::string path = entry.path().string();
        const struct timespec mtime = ModificationTime(path);
        files.push_back({fs::relative(entry.path(), folder).string(), ReadFile(path), Mode(path),
                         static_cast<long long>(mtime.tv_sec), mtime.tv_nsec});
    }
    std::sort(files.begin(), files.end(),
              [](const FileState& a, const FileState& b) { return a.relativePath < b.relativePath; });
    return files;
}

std::string FixturePath(const std::string& name)
{
    return std::string(HC_FIXTURES_DIR) + "/cli/" + name;
}

std::string Fixture(const std::string& name)
{
    const std::string path = FixturePath(name);
    if (!Exists(path)) throw std::runtime_error("missing fixture " + path);
    return ReadFile(path);
}

}  // namespace testfiles
