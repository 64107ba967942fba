#pragma once

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace pulsegram::testing {

struct SendResult {
    int status = -1;
    std::string out;
    // Standard error without the summary line at its end.
    std::string err;
    // The summary line ("sent N  failed N  ..."), or empty when there was none.
    std::string summary;
};

// How the program is started, besides its arguments and input.
struct Launch {
    // Standard error to this descriptor (a pseudo-terminal's) instead of a file.
    int errorTerminal = -1;
    // Standard input from this descriptor (a pipe's reading end) instead of the input given.
    int inputPipe = -1;
    // Words that start the program, such as {"sh", "-c", "exec \"$0\" \"$@\" >/dev/full"}; the
    // program and its arguments follow them.
    std::vector<std::string> wrapper = {};
    // Variables added to the environment, such as "TZ=UTC".
    std::vector<std::string> environment = {};
};

// The built pulsegram-send, run as a process with the given arguments and standard input; its
// standard output and error go to files that are read when it has ended.
class SendProcess {
public:
    explicit SendProcess(const std::vector<std::string>& arguments, const std::string& input = "",
                         const Launch& launch = {}) {
        const int errorTerminal = launch.errorTerminal, inputPipe = launch.inputPipe;
        char folder[] = "/tmp/pulsegram-send-test-XXXXXX";
        if (!mkdtemp(folder)) throw std::runtime_error("mkdtemp failed");
        folder_ = folder;
        std::ofstream(Path("in"), std::ios::binary) << input;
        const int in = inputPipe >= 0 ? inputPipe : open(Path("in").c_str(), O_RDONLY | O_CLOEXEC);
        const int out = open(Path("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int err = errorTerminal >= 0 ? errorTerminal
                                           : open(Path("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        std::vector<std::string> command = launch.wrapper;
        command.push_back(PULSEGRAM_SEND_BINARY);
        command.insert(command.end(), arguments.begin(), arguments.end());
        process_ = std::make_unique<ChildProcess>(command, launch.environment, StandardStreams{in, out, err});
        if (inputPipe < 0) close(in);
        close(out);
        if (errorTerminal < 0) close(err);
    }
    ~SendProcess() {
        process_.reset();
        std::system(("rm -rf " + folder_).c_str());
    }
    SendProcess(const SendProcess&) = delete;
    SendProcess& operator=(const SendProcess&) = delete;

    // Sends the process a signal, as a terminal's Ctrl-C (SIGINT) does.
    void Signal(int signal) const { kill(process_->Pid(), signal); }

    // Waits for the end (killing the process after the limit) and reads what it wrote.
    SendResult Wait(std::chrono::seconds limit = std::chrono::seconds(60)) {
        const int status = process_->Finish(limit);
        SendResult result{status, Read("out"), Read("err"), ""};
        const std::string mark = "pulsegram-send: sent ";
        const std::size_t last = result.err.empty() ? std::string::npos : result.err.rfind('\n', result.err.size() - 2);
        const std::size_t start = last == std::string::npos ? 0 : last + 1;
        if (result.err.compare(start, mark.size(), mark) == 0) {
            result.summary = result.err.substr(start + 16, result.err.size() - start - 17);
            result.err.erase(start);
        }
        return result;
    }

private:
    std::string Path(const char* name) const { return folder_ + "/" + name; }

    std::string Read(const char* name) const {
        std::ifstream in(Path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::string folder_;
    std::unique_ptr<ChildProcess> process_;
};

// A number of the --json summary; UINT64_MAX when it is not there.
inline std::uint64_t JsonField(const std::string& json, const std::string& name) {
    const std::size_t at = json.find("\"" + name + "\":");
    return at == std::string::npos ? UINT64_MAX : std::stoull(json.substr(at + name.size() + 3));
}

// The text with the run and send time of each --sequence mark, which differ from run to run, as
// R and T of the same length, so that octet counts stay true; the stream, and the number of a
// mark inside a template's body, stay.
inline std::string WithoutRunAndTime(const std::string& text) {
    static const std::regex mark("pg:[0-9a-f]{8}:([0-9]+):([0-9]+:)?[0-9]{16}");
    return std::regex_replace(text, mark, "pg:RRRRRRRR:$1:$2TTTTTTTTTTTTTTTT");
}

inline SendResult RunSend(const std::vector<std::string>& arguments, const std::string& input = "",
                          const Launch& launch = {}) {
    return SendProcess(arguments, input, launch).Wait();
}

}  // namespace pulsegram::testing
