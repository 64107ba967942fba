#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/udp_receiver.h"

extern char** environ;

namespace pulsegram {
namespace {

using namespace std::chrono_literals;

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
    bool Started() const { return pid_ > 0; }
    // The exit code, or -1 when the process has not ended within the timeout.
    int WaitForExit(std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(50ms);
        }
        return -1;
    }

private:
    pid_t pid_ = -1;
    bool exited_ = false;
};

std::string CommandOutput(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
        pclose(pipe);
    }
    while (!output.empty() && (output.back() == '\n' || output.back() == ' ')) output.pop_back();
    return output;
}

TEST(KeyboardSendTest, TypedFieldsLeaveAsOneDatagram) {
    const std::string display = ":" + std::to_string(90 + getpid() % 50);
    Child xvfb({"Xvfb", display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, {});
    ASSERT_TRUE(xvfb.Started()) << "Xvfb is not installed";
    const std::string onDisplay = "DISPLAY=" + display + " ";
    for (int attempt = 0; attempt < 100 && std::system((onDisplay + "xdpyinfo >/dev/null 2>&1").c_str()) != 0;
         ++attempt)
        std::this_thread::sleep_for(100ms);

    testing::UdpReceiver receiver;
    Child program({PULSEGRAM_BINARY}, {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb"});
    ASSERT_TRUE(program.Started());

    // The splash stays five seconds; the main window comes after it.
    std::string window;
    for (int attempt = 0; attempt < 300 && window.empty(); ++attempt) {
        window =
            CommandOutput(onDisplay + "xdotool search --onlyvisible --name '^Velmora Pulsegram v2.0$' 2>/dev/null");
        if (window.empty()) std::this_thread::sleep_for(100ms);
    }
    ASSERT_FALSE(window.empty()) << "the main window did not appear";
    window = window.substr(0, window.find('\n'));
    ASSERT_EQ(std::system((onDisplay + "xdotool windowfocus --sync " + window).c_str()), 0);
    std::this_thread::sleep_for(300ms);

    const std::string keys = onDisplay + "xdotool ";
    const auto run = [&](const std::string& arguments) {
        ASSERT_EQ(std::system((keys + arguments).c_str()), 0) << arguments;
        std::this_thread::sleep_for(100ms);
    };
    run("key --clearmodifiers ctrl+a");
    run("type --delay 20 '127.0.0.1'");
    run("key Tab ctrl+a");
    run("type --delay 20 '" + receiver.PortText() + "'");
    run("key Tab ctrl+a");
    run("type --delay 20 'Local Use Three'");
    run("key Tab ctrl+a");
    run("type --delay 20 'Warning'");
    run("key Tab");
    run("type --delay 20 'Typed through the keyboard'");
    run("key Tab space");

    const auto datagram = receiver.Receive(5s);
    ASSERT_TRUE(datagram.has_value()) << "no datagram arrived";
    const std::string host = testing::SystemHostName();
    EXPECT_EQ(datagram->bytes.substr(0, 5), "<156>");
    EXPECT_EQ(datagram->bytes.substr(20), " " + host + " Typed through the keyboard");

    run("key ctrl+q");
    EXPECT_EQ(program.WaitForExit(10s), 0);
}

}  // namespace
}  // namespace pulsegram
