/*
 * Starts a program with posix_spawnp and collects its exit code with waitpid. The constructor
 * leaves pid_ at the child's id, or at -1 when the spawn failed. WaitForExit, Finish and the
 * destructor all collect through Reap, which sets exited_ once the child is gone.
 */
#include "support/child_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <thread>

extern char** environ;

namespace pulsegram::testing {

ChildProcess::ChildProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment,
                           StandardStreams streams) {
    // The first of two equal names wins a lookup, so the extra variables go in front.
    std::vector<std::string> environment(extraEnvironment);
    for (char** variable = environ; *variable != nullptr; ++variable) environment.emplace_back(*variable);
    std::vector<char*> argv, envp;
    // The pointers borrow the strings' storage, so both vectors must stay unchanged until the
    // spawn returns.
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    for (const std::string& variable : environment) envp.push_back(const_cast<char*>(variable.c_str()));
    argv.push_back(nullptr);
    envp.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    const int sources[] = {streams.input, streams.output, streams.error};
    // The index is the child's descriptor: 0 input, 1 output, 2 error.
    for (int target = 0; target < 3; ++target)
        if (sources[target] >= 0) posix_spawn_file_actions_adddup2(&files, sources[target], target);
    if (posix_spawnp(&pid_, argv[0], &files, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&files);
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0 && !exited_) {
        kill(pid_, SIGKILL);
        Reap(0);
    }
}

int ChildProcess::WaitForExit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Polled before the deadline is checked, so a timeout of zero still looks once.
        if (const int code = Reap(WNOHANG); code >= 0) return code;
        if (std::chrono::steady_clock::now() >= deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

int ChildProcess::Finish(std::chrono::milliseconds limit) {
    if (const int code = WaitForExit(limit); code >= 0) return code;
    kill(pid_, SIGKILL);
    return Reap(0);
}

int ChildProcess::Reap(int options) {
    if (exited_ || pid_ <= 0) return -1;
    int status = 0;
    // With WNOHANG waitpid gives 0 while the child runs, which becomes -1 here.
    if (waitpid(pid_, &status, options) != pid_) return -1;
    exited_ = true;
    // A child ended by SIGKILL, signal 9, gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace pulsegram::testing
