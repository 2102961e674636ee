#pragma once
// Shared by the page-file, second-converter and driver tests: temporary
// folders, file helpers, an error sink that records, and real fault set-ups
// (a small file system, a file-size limit, a lock held by another process).
#ifdef _WIN32
#include <windows.h>

#include <ctime>
#include <random>

#include "engine/platform/windows/wide_path.h"
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/file_error.h"
#include "engine/platform/path_text.h"
#include "support/test_files.h"

namespace testsupport {

namespace fs = std::filesystem;

struct RecordedError {
    engine::FileErrorKind kind;
    std::string path;
    std::string backupPath;  // only for a damaged page
    bool damaged = false;
};

class RecordingSink : public engine::FileErrorSink {
public:
    void ReportFileError(engine::FileErrorKind kind, const std::string& path) override
    {
        errors.push_back({kind, path, {}, false});
    }
    void ReportDamagedPage(engine::FileErrorKind kind, const std::string& path,
                           const std::string& backupPath) override
    {
        errors.push_back({kind, path, backupPath, true});
    }
    std::vector<RecordedError> errors;
};

// A fresh folder below the system's temporary folder, removed at the end.
class TempDir {
public:
    TempDir()
    {
#ifdef _WIN32
        std::random_device random;
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            const std::string candidate = (fs::temp_directory_path() / "hc-engine-").string() +
                                          std::to_string(random()) + std::to_string(::GetCurrentProcessId());
            if (::CreateDirectoryW(platform::windows::Widen(candidate).c_str(), nullptr)) path_ = candidate;
        }
#else
        std::string pattern = (fs::temp_directory_path() / "hc-engine-XXXXXX").string();
        char* made = ::mkdtemp(pattern.data());
        if (made) path_ = made;
#endif
    }
    ~TempDir()
    {
        std::error_code ec;
#ifdef _WIN32
        // Read-only files left by a test would stop the removal.
        for (auto it = fs::recursive_directory_iterator(path_, ec); it != fs::recursive_directory_iterator();
             it.increment(ec))
            ::SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
#endif
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const
    {
        return path_ + platform::kPathSeparator + name;
    }

private:
    std::string path_;
};

// Paths are UTF-8 bytes; on Windows the streams need them as wide names.
inline fs::path FsPath(const std::string& path)
{
#ifdef _WIN32
    return fs::path(platform::windows::Widen(path));
#else
    return fs::path(path);
#endif
}

inline void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(FsPath(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(FsPath(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string ReadFixture(const std::string& relative)
{
    return ReadFile(std::string(HC_FIXTURES_DIR) + "/" + relative);
}

// A nanosecond count as the file system keeps it: whole on POSIX, in steps
// of 100 ns on Windows.
inline long Stored(long nanoseconds)
{
#ifdef _WIN32
    return nanoseconds - nanoseconds % 100;
#else
    return nanoseconds;
#endif
}

// The file-system helpers the other test folders share.
inline struct timespec MTime(const std::string& path)
{
    return testfiles::ModificationTime(path);
}

inline void SetMTime(const std::string& path, time_t seconds, long nanoseconds)
{
    testfiles::SetModificationTime(path, seconds, nanoseconds);
}

using testfiles::Mode;
using testfiles::SetReadOnly;

#ifndef _WIN32
// Runs body in a forked child and returns its exit status (or -1). The child
// must not touch gtest state: it reports through its exit code.
inline int RunInChild(const std::function<int()>& body)
{
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        int code = 99;
        try {
            code = body();
        } catch (...) {
        }
        ::_exit(code);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Another process that holds an exclusive lock on a file until destroyed.
class ForeignLock {
public:
    explicit ForeignLock(const std::string& path)
    {
        int ready[2];
        int release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            const int fd = ::open(path.c_str(), O_RDWR);
            struct flock fl {};
            fl.l_type = F_WRLCK;
            fl.l_whence = SEEK_SET;
            char ok = (fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &fl) == 0) ? '1' : '0';
            if (::write(ready[1], &ok, 1) != 1) ::_exit(1);
            char byte;
            if (::read(release[0], &byte, 1) < 0) ::_exit(1);  // until the parent closes its end
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        releaseFd_ = release[1];
        char ok = '0';
        locked_ = pid_ > 0 && ::read(ready[0], &ok, 1) == 1 && ok == '1';
        ::close(ready[0]);
    }
    ~ForeignLock()
    {
        if (releaseFd_ >= 0) ::close(releaseFd_);
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    }
    ForeignLock(const ForeignLock&) = delete;
    ForeignLock& operator=(const ForeignLock&) = delete;
    bool locked() const { return locked_; }

private:
    pid_t pid_ = -1;
    int releaseFd_ = -1;
    bool locked_ = false;
};

// A small tmpfs mounted for the test (needs root); unmounted at the end.
class SmallFileSystem {
public:
    explicit SmallFileSystem(const std::string& size)
    {
        if (::geteuid() != 0) {
            why_ = "not root: cannot mount a small tmpfs";
            return;
        }
        if (::mkdir(dir_.path().c_str(), 0755) != 0 && errno != EEXIST) {
            why_ = "no mount point";
            return;
        }
        const std::string options = "size=" + size + ",mode=0777";
        if (::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, options.c_str()) != 0) {
            why_ = std::string("mount -t tmpfs failed: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
    }
    ~SmallFileSystem()
    {
        if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }
    std::string file(const std::string& name) const { return dir_.file(name); }

    // Fills the file system up to (about) leave bytes of free space.
    bool FillLeaving(std::size_t leave)
    {
        const std::string filler = file(".filler");
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) return false;
        std::string block(4096, 'f');
        for (;;) {
            if (::write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) break;
        }
        // Free whole blocks again until enough space is there.
        struct stat st {};
        ::fstat(fd, &st);
        const off_t keep =
            st.st_size > static_cast<off_t>(leave) ? st.st_size - static_cast<off_t>(leave) : 0;
        const bool ok = ::ftruncate(fd, keep) == 0;
        ::close(fd);
        return ok;
    }

private:
    TempDir dir_;
    bool mounted_ = false;
    std::string why_;
};

#endif  // !_WIN32

// A temporary folder and a sink that records the engine's file errors, for
// tests that convert real page files.
class PageFileFixture : public ::testing::Test {
protected:
    // A conversion in memory; with prepared, a page prepared for a run that
    // writes (opened for writing, handed over to prepared).
    engine::EngineContext Context(engine::PreparedPage* prepared = nullptr)
    {
        engine::EngineContext context;
        context.errors = &sink;
        context.prepared = prepared;
        return context;
    }

    TempDir dir;
    RecordingSink sink;
};

}  // namespace testsupport
