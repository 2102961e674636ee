#pragma once
// Runs a program with its stdout and stderr read through pipes, without Qt:
// the batch command's end-to-end tests start it this way.
#include <sys/types.h>

#include <string>
#include <vector>

namespace childprocess {

class Child {
public:
    Child() = default;
    ~Child();  // a child still running is killed and reaped
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Starts program with args; env holds "NAME=value" entries that replace
    // or add to this process's environment. stdin is /dev/null.
    bool Start(const std::string& program, const std::vector<std::string>& args,
               const std::vector<std::string>& env = {});

    // Reads until stdout holds at least one byte; false on timeout or end.
    bool WaitForOutput(int timeoutMs);

    // Reads both pipes to their end and reaps the child; false on timeout.
    bool Finish(int timeoutMs);

    bool Signal(int number) const;
    pid_t Pid() const { return pid_; }

    std::string out;
    std::string err;
    int exitCode = -1;  // -1 when ended by a signal or not finished

private:
    // Reads what is there, waiting up to timeoutMs; false when nothing is left to read.
    bool Pump(int timeoutMs);

    pid_t pid_ = -1;
    int outFd_ = -1;
    int errFd_ = -1;
};

struct Result {
    int exitCode = -1;
    std::string out;
    std::string err;
    bool finished = false;
};

// Runs program to its end (killed after timeoutMs).
Result Run(const std::string& program, const std::vector<std::string>& args,
           const std::vector<std::string>& env = {}, int timeoutMs = 120000);

}  // namespace childprocess
