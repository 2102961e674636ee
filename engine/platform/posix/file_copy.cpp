/*
 * Copies one file's bytes, permission bits and modification time to a new or emptied target and
 * flushes it, removing the target if any step after its open fails. Fd closes its descriptor on
 * scope exit; CopyBytes moves the bytes in the kernel or through a buffer.
 */
#include "engine/platform/file_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace platform {
namespace {

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void reset()
    {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    // Closes and reports what close reported.
    int close()
    {
        // Unlike reset, the close error is returned so CopyFileExact can count it as a failed
        // copy.
        const int rc = ::close(fd_);
        fd_ = -1;
        return rc == 0 ? 0 : errno;
    }

private:
    int fd_;
};

int WriteFully(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

// Copies everything from in to out: in-kernel where the file systems allow
// it, through a buffer otherwise.
int CopyBytes(int in, int out)
{
    bool kernelCopy = true;
    for (;;) {
        if (kernelCopy) {
            // Null offsets advance both descriptors' file positions, so the buffered loop goes on
            // where the kernel copy stopped; 0 means end of input.
            const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
            if (n > 0) continue;
            if (n == 0) return 0;
            if (errno == EINTR) continue;
            // These errors mean the kernel copy cannot serve this pair of files, as across file
            // systems or for an unsupported type; any other is returned as a failure.
            if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP && errno != EPERM)
                return errno;
            kernelCopy = false;  // nothing was copied by the failed call
        }
        std::vector<char> buffer(1 << 16);
        for (;;) {
            const ssize_t n = ::read(in, buffer.data(), buffer.size());
            if (n < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            if (n == 0) return 0;
            if (int rc = WriteFully(out, buffer.data(), static_cast<std::size_t>(n))) return rc;
        }
    }
}

}  // namespace

int CopyFileExact(const std::string& source, const std::string& target, bool failIfExists)
{
    Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (in.get() < 0) return errno;
    struct stat st {};
    if (::fstat(in.get(), &st) != 0) return errno;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    // With failIfExists an existing target fails with EEXIST; otherwise it is emptied.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | (failIfExists ? O_EXCL : O_TRUNC);
    // Created owner-writable; the source's bits are put on once the bytes are in.
    Fd out(::open(target.c_str(), flags, S_IRUSR | S_IWUSR));
    if (out.get() < 0) return errno;

    int rc = CopyBytes(in.get(), out.get());
    if (rc == 0 && ::fchmod(out.get(), st.st_mode & 07777) != 0) rc = errno;
    if (rc == 0) {
        // UTIME_OMIT leaves the access time alone; only the modification time is copied.
        const struct timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
        if (::futimens(out.get(), times) != 0) rc = errno;
    }
    if (rc == 0 && ::fsync(out.get()) != 0) rc = errno;
    if (rc == 0) rc = out.close();
    if (rc != 0) {
        // reset drops any close error, since the copy has already failed.
        out.reset();
        ::unlink(target.c_str());
    }
    return rc;
}

}  // namespace platform
