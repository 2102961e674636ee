/*
 * Starts a program with stdin on /dev/null and stdout and stderr on pipes, then collects both
 * streams and its exit status. Start spawns the child with a merged environment, Pump reads
 * whatever is ready from either pipe into out and err, and WaitForOutput and Finish call Pump in a
 * loop against a steady-clock deadline. Finish runs only once both pipes are closed and then reaps
 * the child. A Child still running at destruction is killed with SIGKILL and reaped. Run wraps
 * Start and Finish for callers that only want the end result.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

extern char** environ;

namespace childprocess {
namespace {

std::vector<std::string> MergedEnvironment(const std::vector<std::string>& overrides)
{
    std::vector<std::string> merged;
    // Drops an inherited entry when any override starts with the same "NAME=", so "LANG=C" gives
    // way to "LANG=en_US.UTF-8", and "LC_MESSAGES=" sets an empty value rather than removing the
    // variable.
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        bool replaced = false;
        for (const std::string& o : overrides)
            replaced = replaced || o.compare(0, name.size() + 1, name + "=") == 0;
        if (!replaced) merged.push_back(text);
    }
    merged.insert(merged.end(), overrides.begin(), overrides.end());
    return merged;
}

// The pointers point into strings, so strings must outlive them and must not be resized; the
// trailing null ends the list, as posix_spawn needs for argv and envp.
std::vector<char*> Pointers(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// A steady clock keeps deadlines unaffected by changes to the wall clock.
long long NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

Child::~Child()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (outFd_ >= 0) ::close(outFd_);
    if (errFd_ >= 0) ::close(errFd_);
}

bool Child::Start(const std::string& program, const std::vector<std::string>& args,
                  const std::vector<std::string>& env)
{
    int outPipe[2];
    int errPipe[2];
    // O_CLOEXEC keeps the parent's pipe ends out of the child; the dup2 actions give the child its
    // own stdout and stderr, which dup2 leaves inheritable.
    if (::pipe2(outPipe, O_CLOEXEC) != 0) return false;
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);

    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> envp = MergedEnvironment(env);
    std::vector<char*> argvPointers = Pointers(argv);
    std::vector<char*> envPointers = Pointers(envp);
    const int rc =
        ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argvPointers.data(), envPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    // The read ends are kept even when spawning fails; Pump then reads end-of-file, and the
    // destructor closes whatever is still open.
    outFd_ = outPipe[0];
    errFd_ = errPipe[0];
    if (rc != 0) {
        pid_ = -1;
        return false;
    }
    return true;
}

bool Child::Pump(int timeoutMs)
{
    pollfd fds[2];
    nfds_t count = 0;
    for (int fd : {outFd_, errFd_})
        if (fd >= 0) fds[count++] = {fd, POLLIN, 0};
    if (count == 0) return false;
    const int ready = ::poll(fds, count, timeoutMs);
    // A poll timeout or EINTR still counts as "more to read"; any other poll error returns false.
    if (ready <= 0) return ready == 0 || errno == EINTR;
    for (nfds_t i = 0; i < count; ++i) {
        if (fds[i].revents == 0) continue;
        char buffer[65536];
        const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // A reference to the member, so closing at end-of-file marks that stream finished for
        // later calls.
        int& fd = fds[i].fd == outFd_ ? outFd_ : errFd_;
        if (n <= 0) {
            ::close(fd);
            fd = -1;
            continue;
        }
        (fds[i].fd == outFd_ ? out : err).append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

bool Child::WaitForOutput(int timeoutMs)
{
    const long long deadline = NowMs() + timeoutMs;
    while (out.empty()) {
        const long long left = deadline - NowMs();
        // Returns false once both pipes are closed, which includes a child that exits without
        // writing to stdout.
        if (left <= 0 || !Pump(static_cast<int>(left))) return false;
    }
    return true;
}

bool Child::Finish(int timeoutMs)
{
    const long long deadline = NowMs() + timeoutMs;
    while (outFd_ >= 0 || errFd_ >= 0) {
        const long long left = deadline - NowMs();
        if (left <= 0) return false;
        // Pump's result is ignored; the loop itself ends when both descriptors have been set to
        // -1.
        Pump(static_cast<int>(left));
    }
    if (pid_ <= 0) return false;
    int status = 0;
    // Both pipes are closed: the child is ending (or closed them itself).
    while (::waitpid(pid_, &status, 0) < 0)
        if (errno != EINTR) return false;
    // Clearing pid_ stops the destructor from killing and reaping a child that has already been
    // reaped.
    pid_ = -1;
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
}

bool Child::Signal(int number) const
{
    return pid_ > 0 && ::kill(pid_, number) == 0;
}

// If Start fails, the result keeps finished false and exitCode -1. On timeout the Child's
// destructor kills and reaps the program, and the output read so far is still returned.
Result Run(const std::string& program, const std::vector<std::string>& args,
           const std::vector<std::string>& env, int timeoutMs)
{
    Result result;
    Child child;
    if (!child.Start(program, args, env)) return result;
    result.finished = child.Finish(timeoutMs);
    result.exitCode = child.exitCode;
    result.out = std::move(child.out);
    result.err = std::move(child.err);
    return result;
}

}  // namespace childprocess
