#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace pulsegram::testing {

// A folder of the test's own for the outputs and what reads them, removed at the end.
class Folder {
public:
    Folder() {
        char path[] = "/tmp/pulsegram-ramp-test-XXXXXX";
        if (mkdtemp(path) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = path;
    }
    ~Folder() { std::filesystem::remove_all(path_); }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    std::string Path(const std::string& name) const { return path_ + "/" + name; }
    std::string Write(const std::string& name, const std::string& text) const {
        std::ofstream(Path(name), std::ios::binary) << text;
        return Path(name);
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    std::string path_;
};

struct Finished {
    int status = -1;
    std::string out;
};

// A program's exit code and its standard output and error together, ended after the limit.
inline Finished RunToEnd(const std::vector<std::string>& arguments, std::chrono::milliseconds limit) {
    const Folder folder;
    const int out = open(folder.Path("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ChildProcess child(arguments, {}, StandardStreams{-1, out, out});
    close(out);
    const int status = child.Finish(limit);
    return {status, folder.Read("out")};
}

// check_ramp.py's verdict or printout.
inline Finished Checked(const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {"python3", PULSEGRAM_RAMP_CHECKER};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunToEnd(command, std::chrono::seconds(120));
}

}  // namespace pulsegram::testing
