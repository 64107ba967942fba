// pulsegram-send against what people use today, in one run, on 127.0.0.1, with messages of the
// same size (that of loggen's, 256 bytes):
//   UDP  a raw sendto loop of the same bytes on one socket, logger reading the same lines from a
//        pipe, and syslog-ng's loggen at its highest rate
//   TCP  a raw write loop of the same framed bytes (one write per frame), and loggen -S
//   TLS  our own TCP, and loggen -U (its TLS plugin, a stream of its own: loggen 3.38 refuses
//        -S or -i beside it)
//   TCP  100 connections at once against one, the same messages in all
//   RELP our own TCP: what the receiver's answer to every message costs (no target)
//   generated traffic: a template and every preset, each against plain messages of its own size
// Each pair runs in alternating rounds, so load that comes and goes on the shared cores hits
// both; every figure is the median over the rounds. pulsegram-send's figure is its own --json
// rate, like loggen's own report; raw loops and logger are timed from outside.
// loggen is unpacked beside the build at the first run (bench/fetch_loggen.sh); without it,
// its comparisons are skipped with a message.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "bench_support.h"
#include "child_runs.h"
#include "support/child_process.h"
#include "support/stream_receiver.h"
#include "syslog/framing/stream_framer.h"

namespace {

using namespace std::chrono_literals;
using pulsegram::bench::Die;
using pulsegram::bench::Median;
using pulsegram::bench::NumberIn;
using pulsegram::bench::ReadText;
using pulsegram::bench::StartWithOutputIn;
using pulsegram::bench::UdpDrain;
using pulsegram::testing::ChildProcess;
using pulsegram::testing::RelpReceiver;
using pulsegram::testing::StandardStreams;
using pulsegram::testing::StreamReceiver;

constexpr int kRounds = 3;
constexpr std::size_t kMessageBytes = 256;
constexpr std::size_t kMessages = 1'000'000;
constexpr std::size_t kLoggerMessages = 200'000;
constexpr int kLoggenSeconds = 3;

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
    double seconds = 0;
};

// Runs a program with an extra environment and standard input from a file; its output is kept.
Outcome Run(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment = {},
            const std::string& inputFile = "/dev/null") {
    const std::string out = "/tmp/pulsegram-bench-out", err = "/tmp/pulsegram-bench-err";
    Outcome outcome;
    const auto start = std::chrono::steady_clock::now();
    outcome.status = StartWithOutputIn(arguments, out, err, extraEnvironment, inputFile)->Finish(std::chrono::hours(1));
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    outcome.out = ReadText(out);
    outcome.err = ReadText(err);
    return outcome;
}

// pulsegram-send's own --json summary of a run.
std::string SendSummary(const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {PULSEGRAM_SEND_BINARY, "--json", "-q"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const Outcome outcome = Run(command);
    if (outcome.status != 0) {
        std::fprintf(stderr, "pulsegram-send failed: %s\n", outcome.err.c_str());
        std::exit(1);
    }
    return outcome.out;
}

// pulsegram-send's own rate from its --json summary.
double SendRate(const std::vector<std::string>& arguments) {
    return NumberIn(SendSummary(arguments), "\"messages_per_second\":([0-9.]+)");
}

struct Loggen {
    std::string program;
    std::vector<std::string> environment;

    // loggen's own average rate, at its highest rate for kLoggenSeconds.
    double Rate(const std::vector<std::string>& mode, const std::string& port) const {
        std::vector<std::string> command = {
            program, "-r", "1000000000", "-s", std::to_string(kMessageBytes), "-I", std::to_string(kLoggenSeconds)};
        command.insert(command.end(), mode.begin(), mode.end());
        command.insert(command.end(), {"127.0.0.1", port});
        const Outcome outcome = Run(command, environment);
        const double rate = NumberIn(outcome.err, "average rate = ([0-9.]+) msg/sec");
        if (rate <= 0) std::fprintf(stderr, "loggen said: %s\n", outcome.err.c_str());
        return rate;
    }
};

std::optional<Loggen> FindLoggen() {
    const std::filesystem::path folder = std::filesystem::path(PULSEGRAM_BENCH_DIR) / "loggen";
    const std::string fetch = std::string(PULSEGRAM_FETCH_LOGGEN) + " " + folder.string();
    if (std::system(fetch.c_str()) != 0) {
        std::printf("loggen comparisons skipped: syslog-ng-core could not be fetched and unpacked (%s)\n\n",
                    fetch.c_str());
        return std::nullopt;
    }
    const std::string usr = (folder / "usr").string();
    return Loggen{usr + "/bin/loggen",
                  {"SYSLOGNG_PREFIX=" + usr,
                   "LD_LIBRARY_PATH=" + usr + "/lib/x86_64-linux-gnu:" + usr + "/lib/syslog-ng:" + usr + "/lib"}};
}

void Row(const char* name, double rate) { std::printf("  %-44s %10.0f messages/s\n", name, rate); }
// target 0: a figure without a target.
void Ratio(const char* what, double ours, double theirs, double target) {
    std::printf("  ratio %-38s %6.2f", what, ours / theirs);
    if (target > 0) std::printf("  (target at least %.1f)%s", target, ours / theirs >= target ? "" : "  BELOW TARGET");
    std::printf("\n");
}

}  // namespace

int main() {
    // An RFC 3164 message of kMessageBytes, as pulsegram-send makes it with these options.
    const std::vector<std::string> fields = {"--hostname", "localhost", "--timestamp", "2026-12-14T09:03:07Z",
                                             "-f",         "user",      "-s",          "warning"};
    std::vector<std::string> dry = {PULSEGRAM_SEND_BINARY, "--dry-run"};
    dry.insert(dry.end(), fields.begin(), fields.end());
    dry.push_back("x");
    const std::size_t header = Run(dry).out.size() - 2;  // less "x" and the line end
    std::string text = "pulsegram-send: benchmark message over the loopback interface ";
    while (header + text.size() < kMessageBytes) text += "PADD";
    text.resize(kMessageBytes - header);
    std::vector<std::string> withText = fields;
    withText.push_back(text);
    dry.back() = text;
    const std::string packet = Run(dry).out.substr(0, kMessageBytes);
    const std::optional<Loggen> loggen = FindLoggen();
    std::printf(
        "%d rounds, %zu-byte messages to 127.0.0.1; pulsegram-send sends %zu a run, logger %zu, loggen runs "
        "%d s\n\n",
        kRounds, packet.size(), kMessages, kLoggerMessages, kLoggenSeconds);

    const auto arguments = [&](std::vector<std::string> more, std::size_t count) {
        more.insert(more.end(), {"-n", std::to_string(count)});
        more.insert(more.end(), withText.begin(), withText.end());
        return more;
    };

    {
        UdpDrain drain;
        const std::string lines = "/tmp/pulsegram-bench-lines";
        {
            std::ofstream out(lines);
            for (std::size_t i = 0; i < kLoggerMessages; ++i) out << text << '\n';
        }
        const int raw = socket(AF_INET, SOCK_DGRAM, 0);
        std::vector<double> ours, rawRates, logger, loggenRates;
        for (int round = 0; round < kRounds; ++round) {
            ours.push_back(SendRate(arguments({"-p", drain.Port()}, kMessages)));
            const auto start = std::chrono::steady_clock::now();
            for (std::size_t i = 0; i < kMessages; ++i)
                if (sendto(raw, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&drain.Address()),
                           sizeof(sockaddr_in)) < 0)
                    Die("sendto");
            rawRates.push_back(kMessages /
                               std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            const Outcome sent =
                Run({"logger", "--udp", "-n", "127.0.0.1", "-P", drain.Port(), "--rfc3164", "-p", "user.warning"}, {},
                    lines);
            logger.push_back(kLoggerMessages / sent.seconds);
            if (loggen) loggenRates.push_back(loggen->Rate({"-i", "-D"}, drain.Port()));
        }
        close(raw);
        std::filesystem::remove(lines);
        std::printf("UDP\n");
        Row("pulsegram-send (connected, sendmmsg)", Median(ours));
        Row("raw sendto loop, one socket", Median(rawRates));
        Row("logger --udp, lines from a pipe", Median(logger));
        if (loggen) Row("loggen -D at its highest rate", Median(loggenRates));
        Ratio("pulsegram-send / raw sendto", Median(ours), Median(rawRates), 1.1);
        Ratio("pulsegram-send / logger", Median(ours), Median(logger), 0);
        if (loggen) Ratio("pulsegram-send / loggen", Median(ours), Median(loggenRates), 1.2);
        std::printf("\n");
    }

    {
        StreamReceiver drain;
        drain.Discard();
        const std::string port = std::to_string(drain.Port());
        std::string frame;
        pulsegram::AppendFrame(frame, packet, pulsegram::Framing::NonTransparent);
        std::vector<double> ours, rawRates, loggenRates;
        for (int round = 0; round < kRounds; ++round) {
            ours.push_back(SendRate(arguments({"-t", "tcp", "-p", port}, kMessages)));
            const int raw = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(drain.Port());
            if (connect(raw, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) Die("connect");
            const auto start = std::chrono::steady_clock::now();
            for (std::size_t i = 0; i < kMessages; ++i)
                for (std::size_t written = 0; written < frame.size();) {
                    const ssize_t n = write(raw, frame.data() + written, frame.size() - written);
                    if (n < 0) Die("write");
                    written += static_cast<std::size_t>(n);
                }
            rawRates.push_back(kMessages /
                               std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            close(raw);
            if (loggen) loggenRates.push_back(loggen->Rate({"-i", "-S"}, port));
        }
        const double ourTcp = Median(ours);
        std::printf("TCP (LF framing)\n");
        Row("pulsegram-send -t tcp", ourTcp);
        Row("raw write loop, one write per frame", Median(rawRates));
        if (loggen) Row("loggen -S at its highest rate", Median(loggenRates));
        Ratio("pulsegram-send / raw write", ourTcp, Median(rawRates), 1.0);
        if (loggen) Ratio("pulsegram-send / loggen -S", ourTcp, Median(loggenRates), 1.0);
        std::printf("\n");
    }

    {
        const pulsegram::testing::TestCertificates certificates;
        const pulsegram::testing::TlsServerFiles server = certificates.Server();
        StreamReceiver drain("127.0.0.1", &server), tcpDrain;
        drain.Discard();
        tcpDrain.Discard();
        const std::string port = std::to_string(drain.Port()), tcpPort = std::to_string(tcpDrain.Port());
        std::vector<double> ours, ourTcp, loggenRates;
        for (int round = 0; round < kRounds; ++round) {
            ours.push_back(SendRate(arguments(
                {"-t", "tls", "--ca-file", certificates.CaFile(), "--framing", "lf", "-p", port}, kMessages)));
            ourTcp.push_back(SendRate(arguments({"-t", "tcp", "-p", tcpPort}, kMessages)));
            if (loggen) loggenRates.push_back(loggen->Rate({"-U"}, port));
        }
        std::printf("TLS (LF framing, as loggen -U frames)\n");
        Row("pulsegram-send -t tls", Median(ours));
        Row("pulsegram-send -t tcp, in the same rounds", Median(ourTcp));
        if (loggen) Row("loggen -U at its highest rate", Median(loggenRates));
        Ratio("pulsegram-send tls / our tcp", Median(ours), Median(ourTcp), 0.5);
        if (loggen) Ratio("pulsegram-send tls / loggen -U", Median(ours), Median(loggenRates), 1.0);
    }

    {
        // The same total over 100 connections as over one (-n counts per connection), large enough that
        // making and closing the connections does not weigh.
        StreamReceiver drain;
        drain.Discard();
        const std::string port = std::to_string(drain.Port());
        constexpr std::size_t kConnections = 100;
        std::vector<double> many, one;
        for (int round = 0; round < kRounds; ++round) {
            many.push_back(SendRate(arguments({"-t", "tcp", "-p", port, "--connections", std::to_string(kConnections)},
                                              5 * kMessages / kConnections)));
            one.push_back(SendRate(arguments({"-t", "tcp", "-p", port}, 5 * kMessages)));
        }
        std::printf("TCP, %zu connections at once\n", kConnections);
        Row("pulsegram-send --connections 100, in all", Median(many));
        Row("pulsegram-send, one connection", Median(one));
        Ratio("100 connections / one", Median(many), Median(one), 0.8);
    }
    {
        // Messages made from templates against plain messages of the same size, so that the bytes
        // on the wire weigh alike and what is measured is the making: a template of seven fields
        // and every preset, with a fixed time stamp in both.
        StreamReceiver drain;
        drain.Discard();
        const std::string port = std::to_string(drain.Port());
        const std::vector<std::string> common = {"-t", "tcp", "-p", port, "--timestamp", "2026-12-14T09:03:07Z"};
        std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
            {"template of 7 fields",
             {"--hostname", "fw-${int:001..500}", "--template",
              "user=${word:users} src=${ipv4:127.0.0.0/8} dst=${ipv4:127.168.0.0/16} port=${int:1024..65535} "
              "act=${choice:allow*9,deny} id=${hex:16} t=${time:rfc3339}"}}};
        for (const char* preset : {"cef", "leef", "json", "kv", "apache", "sshd", "cisco-asa", "pan-traffic",
                                   "fortigate", "windows-security"})
            cases.push_back({std::string("preset ") + preset, {"--preset", preset}});
        std::printf("\nGenerated traffic over TCP, each against plain messages of its own mean size\n");
        for (const auto& [name, generated] : cases) {
            std::vector<std::string> made = common;
            made.insert(made.end(), generated.begin(), generated.end());
            made.insert(made.end(), {"-n", std::to_string(kMessages)});
            const std::string summary = SendSummary(made);
            const double meanBytes = NumberIn(summary, "\"bytes\":([0-9.]+)") / NumberIn(summary, "\"sent\":([0-9.]+)");
            // The plain message of that size: the header of the layout and text to the mean.
            const std::size_t plainText =
                static_cast<std::size_t>(meanBytes) > header ? static_cast<std::size_t>(meanBytes) - header : 1;
            std::vector<std::string> plain = common;
            plain.insert(plain.end(),
                         {"--hostname", "localhost", "-n", std::to_string(kMessages), std::string(plainText, 'x')});
            std::vector<double> ours, plainRates;
            for (int round = 0; round < kRounds; ++round) {
                ours.push_back(SendRate(made));
                plainRates.push_back(SendRate(plain));
            }
            std::printf("  %-26s %4.0f bytes  %10.0f/s  plain %10.0f/s  ratio %5.2f  (target at least 0.8)%s\n",
                        name.c_str(), meanBytes, Median(ours), Median(plainRates), Median(ours) / Median(plainRates),
                        Median(ours) / Median(plainRates) >= 0.8 ? "" : "  BELOW TARGET");
        }
    }
    {
        // Both receivers are in this process and take what comes at once, so the difference is the
        // protocol's: RELP waits for the answers of each window of messages before the next.
        RelpReceiver answering;
        StreamReceiver drain;
        answering.Discard();
        drain.Discard();
        const std::string port = std::to_string(answering.Port()), tcpPort = std::to_string(drain.Port());
        std::vector<double> ours, ourTcp;
        for (int round = 0; round < kRounds; ++round) {
            ours.push_back(SendRate(arguments({"-t", "relp", "-p", port}, kMessages)));
            ourTcp.push_back(SendRate(arguments({"-t", "tcp", "-p", tcpPort}, kMessages)));
        }
        std::printf("\nRELP (every message answered by the receiver)\n");
        Row("pulsegram-send -t relp", Median(ours));
        Row("pulsegram-send -t tcp, in the same rounds", Median(ourTcp));
        Ratio("pulsegram-send relp / our tcp", Median(ours), Median(ourTcp), 0);
    }
    return 0;
}
