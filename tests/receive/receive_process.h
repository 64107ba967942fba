#pragma once

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"

namespace pulsegram::testing {

struct ReceiveResult {
    int status = -1;
    std::string out;
    std::string err;
};

// The built pulsegram-receive, run as a process; its standard output and error go to files that
// are read while it runs and when it has ended.
class ReceiveProcess {
public:
    // errorTerminal: standard error to this descriptor (a pseudo-terminal's) instead of a file;
    // output: standard output to this descriptor instead of a file. environment: variables
    // ("NAME=value") over the test's own.
    explicit ReceiveProcess(const std::vector<std::string>& arguments, int errorTerminal = -1, int output = -1,
                            const std::vector<std::string>& environment = {}) {
        char folder[] = "/tmp/pulsegram-receive-test-XXXXXX";
        if (!mkdtemp(folder)) throw std::runtime_error("mkdtemp failed");
        folder_ = folder;
        const int out =
            output >= 0 ? output : open(Path("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int err = errorTerminal >= 0 ? errorTerminal
                                           : open(Path("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        std::vector<std::string> command = {PULSEGRAM_RECEIVE_BINARY};
        command.insert(command.end(), arguments.begin(), arguments.end());
        process_ = std::make_unique<ChildProcess>(command, environment, StandardStreams{-1, out, err});
        if (output < 0) close(out);
        if (errorTerminal < 0) close(err);
    }
    ~ReceiveProcess() {
        process_.reset();
        std::filesystem::remove_all(folder_);
    }
    ReceiveProcess(const ReceiveProcess&) = delete;
    ReceiveProcess& operator=(const ReceiveProcess&) = delete;

    // Waits until every listener is open (its "listening on" line is out) or the process ended;
    // false when that did not come within the wait.
    bool WaitUntilListening(std::size_t listeners = 1, std::chrono::seconds wait = std::chrono::seconds(10)) {
        return WaitUntilToldOf("listening on", listeners, wait);
    }

    // Waits until standard error has told text as often, or the process ended; false when that
    // did not come within the wait.
    bool WaitUntilToldOf(const std::string& text, std::size_t times, std::chrono::seconds wait) {
        const auto end = std::chrono::steady_clock::now() + wait;
        while (std::chrono::steady_clock::now() < end) {
            const std::string err = Read("err");
            std::size_t found = 0;
            for (std::size_t at = 0; (at = err.find(text, at)) != std::string::npos; ++at) ++found;
            if (found >= times) return true;
            if (process_->WaitForExit(std::chrono::milliseconds(10)) >= 0) return false;
        }
        return false;
    }

    void Signal(int signal) const { kill(process_->Pid(), signal); }

    // The processor time the process has used so far, in and out of the kernel.
    std::chrono::duration<double> ProcessorTime() const {
        std::ifstream in("/proc/" + std::to_string(process_->Pid()) + "/stat");
        std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The fields after the name, which ends with the last ')': utime and stime are the 12th and 13th.
        std::istringstream fields(stat.substr(stat.rfind(')') + 2));
        std::string field;
        double ticks = 0;
        for (int i = 1; i <= 13 && fields >> field; ++i)
            if (i >= 12) ticks += std::stod(field);
        return std::chrono::duration<double>(ticks / static_cast<double>(sysconf(_SC_CLK_TCK)));
    }

    ReceiveResult Wait(std::chrono::seconds limit = std::chrono::seconds(60)) {
        const int status = process_->Finish(limit);
        return {status, Read("out"), Read("err")};
    }

    std::string Path(const char* name) const { return folder_ + "/" + name; }

private:
    std::string Read(const char* name) const {
        std::ifstream in(Path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::string folder_;
    std::unique_ptr<ChildProcess> process_;
};

}  // namespace pulsegram::testing
