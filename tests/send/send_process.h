#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace pulsegram::testing {

struct SendResult {
    int status = -1;
    std::string out;
    std::string err;
};

// The built pulsegram-send, run as a process with the given arguments and standard input; its
// standard output and error go to files that are read when it has ended. With errorTerminal,
// standard error is that descriptor instead (a pseudo-terminal's); with inputPipe, standard
// input is that descriptor (a pipe's reading end) instead of input.
class SendProcess {
public:
    explicit SendProcess(const std::vector<std::string>& arguments, const std::string& input = "",
                         int errorTerminal = -1, int inputPipe = -1) {
        char folder[] = "/tmp/pulsegram-send-test-XXXXXX";
        if (!mkdtemp(folder)) throw std::runtime_error("mkdtemp failed");
        folder_ = folder;
        std::ofstream(folder_ + "/in", std::ios::binary) << input;
        pid_ = fork();
        if (pid_ == 0) {
            const int in = inputPipe >= 0 ? inputPipe : open((folder_ + "/in").c_str(), O_RDONLY);
            const int out = open((folder_ + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = errorTerminal >= 0 ? errorTerminal
                                               : open((folder_ + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(in, STDIN_FILENO);
            dup2(out, STDOUT_FILENO);
            dup2(err, STDERR_FILENO);
            std::vector<char*> argv{const_cast<char*>(PULSEGRAM_SEND_BINARY)};
            for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
    }
    ~SendProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        std::system(("rm -rf " + folder_).c_str());
    }
    SendProcess(const SendProcess&) = delete;
    SendProcess& operator=(const SendProcess&) = delete;

    // Waits for the end (killing the process after the limit) and reads what it wrote.
    SendResult Wait(std::chrono::seconds limit = std::chrono::seconds(60)) {
        SendResult result;
        int status = 0;
        for (auto deadline = std::chrono::steady_clock::now() + limit;;) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) break;
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        pid_ = -1;
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        result.out = Read("out");
        result.err = Read("err");
        return result;
    }

private:
    std::string Read(const char* name) const {
        std::ifstream in(folder_ + "/" + name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::string folder_;
    pid_t pid_ = -1;
};

inline SendResult RunSend(const std::vector<std::string>& arguments, const std::string& input = "") {
    return SendProcess(arguments, input).Wait();
}

}  // namespace pulsegram::testing
