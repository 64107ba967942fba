#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"

namespace pulsegram::testing {

// The program on a private Xvfb screen of its own, without a window manager, driven and read
// from outside with the X tools, as a desktop would.
class ProgramOnScreen : public ::testing::Test {
protected:
    void SetUp() override {
        // Xvfb picks a free display itself and writes its number to its standard output once it
        // accepts clients, so screens of tests that run side by side never meet.
        int channel[2];
        ASSERT_EQ(pipe2(channel, O_CLOEXEC), 0) << std::strerror(errno);
        xvfb_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{"Xvfb", "-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
            std::vector<std::string>{}, StandardStreams{.output = channel[1]});
        close(channel[1]);
        const std::string display = ReadLine(channel[0], std::chrono::seconds(30));
        close(channel[0]);
        ASSERT_TRUE(xvfb_->Started()) << "Xvfb is not installed";
        ASSERT_FALSE(display.empty()) << "Xvfb ended or gave no display within 30 s; its messages are above";
        display_ = ":" + display;
        program_ =
            std::make_unique<ChildProcess>(std::vector<std::string>{PULSEGRAM_BINARY},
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

    ChildProcess& Program() { return *program_; }

private:
    // The first line that arrives on descriptor within the timeout, without its line break; empty
    // when the writer closes its end or the time is up first.
    static std::string ReadLine(int descriptor, std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        std::string line;
        while (line.find('\n') == std::string::npos) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd waiting{descriptor, POLLIN, 0};
            if (left.count() <= 0 || poll(&waiting, 1, static_cast<int>(left.count())) <= 0) return {};
            char buffer[64];
            const ssize_t received = read(descriptor, buffer, sizeof buffer);
            if (received <= 0) return {};
            line.append(buffer, static_cast<std::size_t>(received));
        }
        return line.substr(0, line.find('\n'));
    }

    std::string display_;
    std::unique_ptr<ChildProcess> xvfb_;
    std::unique_ptr<ChildProcess> program_;
};

}  // namespace pulsegram::testing
