#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace pulsegram::testing {

// A child process started with an extra environment, ended when the owner goes.
class Child {
public:
    Child(std::vector<std::string> arguments, const std::vector<std::string>& extraEnvironment) {
        std::vector<std::string> environment(extraEnvironment);
        for (char** variable = environ; *variable != nullptr; ++variable) environment.emplace_back(*variable);
        std::vector<char*> argv, envp;
        for (auto& argument : arguments) argv.push_back(argument.data());
        for (auto& variable : environment) envp.push_back(variable.data());
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        if (posix_spawnp(&pid_, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    }
    ~Child() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }
    // The exit code, or -1 when the process has not ended within the timeout.
    int WaitForExit(std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return -1;
    }

private:
    pid_t pid_ = -1;
    bool exited_ = false;
};

// The program on a private Xvfb screen of its own, without a window manager, driven and read
// from outside with the X tools, as a desktop would.
class ProgramOnScreen : public ::testing::Test {
protected:
    void SetUp() override {
        xvfb_ = std::make_unique<Child>(
            std::vector<std::string>{"Xvfb", display_, "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
            std::vector<std::string>{});
        ASSERT_TRUE(xvfb_->Started()) << "Xvfb is not installed";
        for (int attempt = 0; attempt < 100 && Run("xdpyinfo >/dev/null 2>&1") != 0; ++attempt)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        program_ = std::make_unique<Child>(std::vector<std::string>{PULSEGRAM_BINARY},
                                           std::vector<std::string>{"DISPLAY=" + display_, "QT_QPA_PLATFORM=xcb"});
        ASSERT_TRUE(program_->Started());
    }

    // Runs a command with the screen as its display and gives its exit code.
    int Run(const std::string& command) const { return std::system(("DISPLAY=" + display_ + " " + command).c_str()); }

    // Runs a command with the screen as its display and gives its output without the trailing
    // line break.
    std::string Output(const std::string& command) const {
        std::string output;
        if (FILE* pipe = popen(("DISPLAY=" + display_ + " " + command).c_str(), "r")) {
            char buffer[256];
            while (fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
            pclose(pipe);
        }
        while (!output.empty() && (output.back() == '\n' || output.back() == ' ')) output.pop_back();
        return output;
    }

    // The first window that an xdotool search finds within 30 s, or an empty text.
    std::string WaitForWindow(const std::string& search) const {
        for (int attempt = 0; attempt < 300; ++attempt) {
            const std::string windows = Output("xdotool search " + search + " 2>/dev/null");
            if (!windows.empty()) return windows.substr(0, windows.find('\n'));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return {};
    }

    // The main window appears once the five-second splash has gone.
    std::string WaitForMainWindow() const { return WaitForWindow("--onlyvisible --name '^Velmora Pulsegram v2\\.0$'"); }

    Child& Program() { return *program_; }

private:
    const std::string display_ = ":" + std::to_string(90 + getpid() % 50);
    std::unique_ptr<Child> xvfb_;
    std::unique_ptr<Child> program_;
};

}  // namespace pulsegram::testing
