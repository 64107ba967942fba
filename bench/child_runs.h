#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "support/child_process.h"

// The programs a benchmark runs as its children, with what they print kept in files.
namespace pulsegram::bench {

// A file's whole text; empty when it cannot be read.
inline std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The number that the first group of pattern matches in text, or -1 when nothing matches.
inline double NumberIn(const std::string& text, const std::string& pattern) {
    std::smatch match;
    if (!std::regex_search(text, match, std::regex(pattern))) return -1;
    return std::stod(match[1]);
}

// Polls done until it is true or the limit passes; true when it came true.
inline bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    for (const auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(std::chrono::milliseconds(2)))
        if (done()) return true;
    return false;
}

// Starts a program with its standard output and error written to the files out and err, and its
// standard input read from the file input; dies when it cannot be started.
inline std::unique_ptr<testing::ChildProcess> StartWithOutputIn(const std::vector<std::string>& command,
                                                                const std::filesystem::path& out,
                                                                const std::filesystem::path& err,
                                                                const std::vector<std::string>& environment = {},
                                                                const std::filesystem::path& input = "/dev/null") {
    const testing::StandardStreams streams{open(input.c_str(), O_RDONLY | O_CLOEXEC),
                                           open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600),
                                           open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)};
    auto process = std::make_unique<testing::ChildProcess>(command, environment, streams);
    for (const int stream : {streams.input, streams.output, streams.error}) close(stream);
    if (!process->Started()) Die("spawn " + command[0]);
    return process;
}

}  // namespace pulsegram::bench
