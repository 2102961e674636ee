/*
 * Gives the tests UTF-8 path strings and turns them into std::filesystem paths and native calls.
 * FsPath and Utf8 convert at the edges, widening on Windows so that non-ASCII names survive, while
 * the time and mode helpers are split per platform. TempDir makes a uniquely named folder and,
 * when destroyed, makes its contents removable before deleting them all. Snapshot walks a folder
 * through ReadFile, Mode and ModificationTime and returns a sorted list, so two calls can be
 * compared for equality. FixturePath and Fixture read files below HC_FIXTURES_DIR/cli.
 */
#include "test_files.h"

#ifdef _WIN32
#include <windows.h>

#include <random>

#include "engine/platform/windows/wide_path.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "engine/platform/file_attributes.h"
#include "engine/platform/path_text.h"

namespace fs = std::filesystem;

namespace testfiles {

namespace {

// Paths travel as UTF-8 std::string. On Windows they are widened first, because a narrow fs::path
// there would be read in the active code page.
fs::path FsPath(const std::string& path)
{
#ifdef _WIN32
    return fs::path(platform::windows::Widen(path));
#else
    return fs::path(path);
#endif
}

// The inverse of FsPath: on Windows it narrows the native wide string back to UTF-8, and elsewhere
// it returns the native narrow string as it is.
std::string Utf8(const fs::path& path)
{
#ifdef _WIN32
    return platform::windows::Narrow(path.native());
#else
    return path.string();
#endif
}

#ifdef _WIN32
// Run journals of the tests go to the build folder. Wine puts its prefix's
// own LOCALAPPDATA over the one a program is started with, so the folder
// comes as HC_TEST_LOCALAPPDATA and is put in place before any test runs.
[[maybe_unused]] const bool kTestStateFolderSet = [] {
    // A return of 0 means HC_TEST_LOCALAPPDATA is unset, and a return of 32768 or more means it
    // did not fit in the buffer; in either case LOCALAPPDATA is left unchanged.
    wchar_t folder[32768];
    const DWORD n = ::GetEnvironmentVariableW(L"HC_TEST_LOCALAPPDATA", folder, 32768);
    return n > 0 && n < 32768 && ::SetEnvironmentVariableW(L"LOCALAPPDATA", folder);
}();
#endif

}  // namespace

// The path is taken by value so the copy can be rewritten in place. Where the separator is already
// '/', the string comes back unchanged.
std::string Native(std::string path)
{
    for (char& c : path)
        if (c == '/') c = platform::kPathSeparator;
    return path;
}

TempDir::TempDir()
{
#ifdef _WIN32
    std::random_device random;
    // Makes up to 100 tries of "hc-cli-" followed by a random number and the process id, e.g.
    // 12345 and 678 give "hc-cli-12345678". CreateDirectoryW fails when the name already exists,
    // so a success means the folder is this object's own.
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
        const std::string candidate = Utf8(fs::temp_directory_path() / "hc-cli-") + std::to_string(random()) +
                                      std::to_string(::GetCurrentProcessId());
        if (::CreateDirectoryW(platform::windows::Widen(candidate).c_str(), nullptr)) path_ = candidate;
    }
    if (path_.empty()) throw std::runtime_error("no temporary folder");
#else
    // mkdtemp rewrites the trailing XXXXXX inside the buffer, which is why the pattern is a
    // mutable string passed through data().
    std::string pattern = (fs::temp_directory_path() / "hc-cli-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
#endif
}

// Example: with path_ "/tmp/hc-cli-ab12cd" and relative "site/a.htm" the result is
// "/tmp/hc-cli-ab12cd/site/a.htm"; on Windows the slashes inside relative become backslashes.
std::string TempDir::operator/(const std::string& relative) const
{
    return path_ + platform::kPathSeparator + Native(relative);
}

TempDir::~TempDir()
{
    // Each filesystem call here takes this error_code instead of throwing, so the destructor
    // carries on past entries it cannot touch.
    std::error_code ignored;
    // Read-only folders left by a test must not keep their contents alive.
    for (auto it = fs::recursive_directory_iterator(path_, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored)) {
#ifdef _WIN32
        ::SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
#else
        // Only real folders get the owner's rwx bits added, because a folder without write or
        // execute cannot have its entries removed. Each one is widened before the iterator
        // descends into it, so its entries can be listed too. Symlinks are skipped so the change
        // does not reach their targets.
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
#endif
    }
    fs::remove_all(path_, ignored);
}

void MakeDirs(const std::string& path)
{
    fs::create_directories(FsPath(path));
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    // Parent folders are made first, so a test can write "a/b/c.txt" into an empty TempDir. A bare
    // file name has an empty parent and skips this step.
    const fs::path parent = FsPath(path).parent_path();
    if (!parent.empty()) fs::create_directories(parent);
    std::ofstream out(FsPath(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Checked once after the write, so either a failed open or a failed write throws with the
    // path.
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path)
{
    // Binary mode keeps "\r\n" and every other byte unchanged on Windows.
    std::ifstream in(FsPath(path), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool Exists(const std::string& path)
{
    return platform::PathExists(path);
}

#ifdef _WIN32
struct timespec ModificationTime(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ::GetFileAttributesExW(platform::windows::Widen(path).c_str(), GetFileExInfoStandard, &data);
    // The FILETIME goes through the same FromFiletime conversion, so the result is split into
    // seconds and nanoseconds like platform::FileTime.
    const platform::FileTime t = platform::windows::FromFiletime(data.ftLastWriteTime);
    struct timespec out {};
    out.tv_sec = static_cast<time_t>(t.seconds);
    out.tv_nsec = t.nanoseconds;
    return out;
}

void SetModificationTime(const std::string& path, long long seconds, long nanoseconds)
{
    // FILE_WRITE_ATTRIBUTES is all that changing times needs. The share flags keep the open from
    // being refused by other handles that share reading or writing.
    HANDLE file = ::CreateFileW(platform::windows::Widen(path).c_str(), FILE_WRITE_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    const FILETIME t = platform::windows::ToFiletime({seconds, nanoseconds});
    const bool ok = file != INVALID_HANDLE_VALUE && ::SetFileTime(file, nullptr, nullptr, &t);
    // The handle is closed before the throw, so a failed SetFileTime still releases it.
    if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
    if (!ok) throw std::runtime_error("SetFileTime " + path);
}

unsigned Mode(const std::string& path)
{
    const DWORD attributes = ::GetFileAttributesW(platform::windows::Widen(path).c_str());
    // Only the read-only, hidden and system bits are kept, so a change to the archive or other
    // attributes does not show up as a difference in a Snapshot.
    return attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
}

void SetReadOnly(const std::string& path, bool readOnly)
{
    ::SetFileAttributesW(platform::windows::Widen(path).c_str(),
                         readOnly ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL);
}
#else
struct timespec ModificationTime(const std::string& path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mtim;
}

void SetModificationTime(const std::string& path, long long seconds, long nanoseconds)
{
    struct timespec times[2];
    // times[0] is the access time, which UTIME_OMIT leaves untouched; times[1] is the modification
    // time.
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(seconds);
    times[1].tv_nsec = nanoseconds;
    // A flags value of 0 follows a symbolic link at path, so the target's time is the one changed.
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) throw std::runtime_error("utimensat " + path);
}

unsigned Mode(const std::string& path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    // Keeps the permission, setuid, setgid and sticky bits and drops the file-type bits, e.g. a
    // regular file of mode 0100644 gives 0644.
    return st.st_mode & 07777;
}

// Both 0444 and 0644 replace the whole mode, so any execute bits are lost either way.
void SetReadOnly(const std::string& path, bool readOnly)
{
    ::chmod(path.c_str(), readOnly ? 0444 : 0644);
}
#endif

std::vector<FileState> Snapshot(const std::string& folder)
{
    std::vector<FileState> files;
    for (const auto& entry : fs::recursive_directory_iterator(FsPath(folder))) {
        // A symlink is skipped even when it points at a regular file, since is_regular_file
        // follows the link.
        if (!entry.is_regular_file() || entry.is_symlink()) continue;
        const std::string path = Utf8(entry.path());
        const struct timespec mtime = ModificationTime(path);
        // The relative path is taken against folder, e.g. "sub/a.htm" with the platform's
        // separator, so snapshots of two folders holding the same tree line up.
        files.push_back({Utf8(fs::relative(entry.path(), FsPath(folder))), ReadFile(path), Mode(path),
                         static_cast<long long>(mtime.tv_sec), mtime.tv_nsec});
    }
    // The walk's order is unspecified; sorting by relative path makes two snapshots of the same
    // tree compare equal entry by entry.
    std::sort(files.begin(), files.end(),
              [](const FileState& a, const FileState& b) { return a.relativePath < b.relativePath; });
    return files;
}

std::string FixturePath(const std::string& name)
{
    // Example: name "a.htm" gives HC_FIXTURES_DIR + "/cli/a.htm" with every '/' made native,
    // including any '/' inside HC_FIXTURES_DIR.
    return Native(std::string(HC_FIXTURES_DIR) + "/cli/" + name);
}

std::string Fixture(const std::string& name)
{
    const std::string path = FixturePath(name);
    // Checked first, so a missing fixture throws with its path instead of reading as empty
    // content.
    if (!Exists(path)) throw std::runtime_error("missing fixture " + path);
    return ReadFile(path);
}

}  // namespace testfiles
