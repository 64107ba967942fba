// pulsegram-receive through a long run: MESSAGES numbered messages (first argument, default
// 50,000,000) from one pulsegram-send over TCP into one stream, once with a moving window of
// numbers and once with --expect. The receiver's resident memory is read from /proc every
// 50 ms. A receiver keeps nothing of a message once it is counted: a stream holds its window's
// bits (8 KiB), or with --expect one bit per expected number, taken when the stream's first
// message comes. So memory grows at the start and then stays flat however long the run.
// Prints, for each run, the resident memory when listening, after the first tenth of the run's
// time and at its end, and what it grew from that tenth to the end for each million messages
// (target: 0 but for a few pages of noise). The last line reads
// "N messages: X bytes grown a million messages after the first tenth" for the --expect run.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "child_runs.h"
#include "support/stream_receiver.h"

namespace {

using namespace std::chrono_literals;
using pulsegram::bench::Die;
using pulsegram::bench::NumberIn;
using pulsegram::bench::ReadText;
using pulsegram::bench::StartWithOutputIn;
using pulsegram::bench::WaitFor;
using pulsegram::testing::FreeTcpPort;
namespace fs = std::filesystem;

constexpr std::size_t kDefaultMessages = 50'000'000;
constexpr std::size_t kMessageBytes = 128;
constexpr auto kSampleEvery = 50ms;

const fs::path kFolder = fs::temp_directory_path() / "pulsegram-bench-receive-long-run";

std::size_t ResidentBytesOf(pid_t pid) {
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    std::size_t totalPages = 0;
    std::size_t residentPages = 0;
    statm >> totalPages >> residentPages;
    return residentPages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

double Megabytes(std::size_t bytes) { return static_cast<double>(bytes) / (1 << 20); }

struct Sample {
    std::chrono::steady_clock::duration at;
    std::size_t resident;
};

// One run; returns the growth from the first tenth of its time to its end, in bytes a million
// messages.
double Run(std::size_t messages, bool expect) {
    const std::uint16_t port = FreeTcpPort();
    std::vector<std::string> receive = {PULSEGRAM_RECEIVE_BINARY, "-t",   "tcp", "-p",
                                        std::to_string(port),     "--by", "all", "--json",
                                        "--idle-timeout",         "5"};
    if (expect) receive.insert(receive.end(), {"--expect", std::to_string(messages)});
    const auto receiver = StartWithOutputIn(receive, kFolder / "receive.out", kFolder / "receive.err");
    if (!WaitFor([] { return ReadText(kFolder / "receive.err").find("listening on") != std::string::npos; }, 10s))
        Die("pulsegram-receive does not listen: " + ReadText(kFolder / "receive.err"));
    const std::size_t listening = ResidentBytesOf(receiver->Pid());

    const auto start = std::chrono::steady_clock::now();
    const auto sender =
        StartWithOutputIn({PULSEGRAM_SEND_BINARY, "-q", "-t", "tcp", "-p", std::to_string(port), "-n",
                           std::to_string(messages), "--sequence", "--size", std::to_string(kMessageBytes), "long run"},
                          kFolder / "send.out", kFolder / "send.err");
    std::vector<Sample> samples;
    int status = -1;
    while ((status = receiver->WaitForExit(kSampleEvery)) == -1) {
        const std::size_t resident = ResidentBytesOf(receiver->Pid());
        if (resident > 0) samples.push_back({std::chrono::steady_clock::now() - start, resident});
    }
    if (sender->Finish(1min) != 0) Die("pulsegram-send: " + ReadText(kFolder / "send.err"));
    const std::string summary = ReadText(kFolder / "receive.out");
    if (NumberIn(summary, "\"unique\":([0-9]+)") != static_cast<double>(messages) || samples.size() < 10)
        Die("pulsegram-receive did not count every message: " + summary + ReadText(kFolder / "receive.err"));

    // The end of the run is its last message, not the idle time after it.
    const double seconds = NumberIn(summary, "\"seconds\":([0-9.]+)");
    const auto end = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(std::min(seconds, std::chrono::duration<double>(samples.back().at).count())));
    const auto atOrBefore = [&](std::chrono::steady_clock::duration when) {
        const auto after = std::upper_bound(samples.begin(), samples.end(), when,
                                            [](auto at, const Sample& sample) { return at < sample.at; });
        return after == samples.begin() ? samples.front() : *(after - 1);
    };
    const Sample tenth = atOrBefore(end / 10);
    const Sample last = atOrBefore(end);
    std::size_t peak = 0;
    for (const Sample& sample : samples) peak = std::max(peak, sample.resident);
    const double grownAMillion = (static_cast<double>(last.resident) - static_cast<double>(tenth.resident)) /
                                 (static_cast<double>(messages) * 0.9 / 1e6);
    std::printf("%-34s listening %.1f MB, after a tenth %.1f MB, at the end %.1f MB (peak %.1f MB); %.0f messages/s\n",
                expect ? "--expect (a bit per number):" : "moving window:", Megabytes(listening),
                Megabytes(tenth.resident), Megabytes(last.resident), Megabytes(peak),
                NumberIn(summary, "\"messages_per_second\":([0-9.]+)"));
    std::printf("%-34s grew %.0f bytes a million messages after the first tenth\n", "", grownAMillion);
    return grownAMillion;
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t messages = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : kDefaultMessages;
    if (messages < 1'000'000) {
        std::fprintf(stderr, "usage: bench_receive_long_run [MESSAGES], at least 1000000\n");
        return 2;
    }
    fs::create_directories(kFolder);
    std::printf("%zu numbered messages of %zu bytes from one pulsegram-send over TCP to 127.0.0.1, one stream\n",
                messages, kMessageBytes);
    Run(messages, false);
    const double grown = Run(messages, true);
    std::printf("%zu messages: %.0f bytes grown a million messages after the first tenth\n", messages, grown);
}
