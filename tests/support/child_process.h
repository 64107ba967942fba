#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace pulsegram::testing {

// The descriptors a child gets as its standard input, output and error; -1 leaves it the
// caller's own.
struct StandardStreams {
    int input = -1;
    int output = -1;
    int error = -1;
};

// A program started as a child process, found on the PATH unless named with a path, with extra
// environment variables that take precedence over the caller's. Killed when its owner goes
// while it still runs.
class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& arguments,
                          const std::vector<std::string>& extraEnvironment = {}, StandardStreams streams = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }

    // The exit code (128 + the signal's number when a signal ended it), or -1 when the process
    // has not ended within the timeout.
    int WaitForExit(std::chrono::milliseconds timeout);

    // The exit code, after killing the process if it has not ended within the limit.
    int Finish(std::chrono::milliseconds limit);

private:
    int Reap(int options);

    pid_t pid_ = -1;
    bool exited_ = false;
};

}  // namespace pulsegram::testing
