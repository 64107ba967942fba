#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ramp/ramp_check.h"
#include "support/child_process.h"
#include "support/rsyslog_peer.h"
#include "support/stream_receiver.h"

namespace pulsegram {
namespace {

using nlohmann::json;
using testing::ChildProcess;
using testing::Finished;
using testing::Folder;
using testing::RunToEnd;
using testing::StandardStreams;

Finished RunRamp(const std::vector<std::string>& arguments, std::chrono::seconds limit = std::chrono::seconds(120)) {
    std::vector<std::string> command = {PULSEGRAM_RAMP_BINARY};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunToEnd(command, limit, true);
}

// The drops column of /proc/net/udp for the socket bound to 127.0.0.1:port.
std::uint64_t UdpSocketDrops(std::uint16_t port) {
    std::ifstream table("/proc/net/udp");
    std::string line;
    char local[32];
    std::snprintf(local, sizeof local, "0100007F:%04X", port);
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::vector<std::string> words;
        for (std::string word; fields >> word;) words.push_back(word);
        if (words.size() >= 13 && words[1] == local) return std::stoull(words.back());
    }
    ADD_FAILURE() << "no UDP socket on 127.0.0.1:" << port;
    return 0;
}

std::uint64_t SumOf(const json& steps, const char* key) {
    std::uint64_t sum = 0;
    for (const json& step : steps) sum += step.at(key).get<std::uint64_t>();
    return sum;
}

// The index in rates of a rate the limit names, or rates.size() for none.
std::size_t IndexOf(const json& rate, const std::vector<std::uint64_t>& rates) {
    if (rate.is_null()) return rates.size();
    for (std::size_t i = 0; i < rates.size(); ++i)
        if (rates[i] == rate.get<std::uint64_t>()) return i;
    return rates.size();
}

// Through an rsyslog relay whose UDP input has a small receive buffer, as a busy or badly tuned
// relay has: the ramp finds where it starts losing, a second ramp finds it within one step of the
// first, and what the table says was lost is what the relay's socket dropped, no more, no less.
TEST(RampPipeline, ARelayWithASmallUdpBufferShowsItsLimitAndEveryDropIsCounted) {
    const std::string rsyslogd = testing::FindRsyslogd();
    if (rsyslogd.empty()) GTEST_SKIP() << "rsyslogd is not installed";
    const std::uint16_t relayPort = testing::FreeUdpPort();
    const std::uint16_t outPort = testing::FreeTcpPort();
    testing::RsyslogPeer relay(rsyslogd, relayPort, 4096, outPort);
    ASSERT_TRUE(relay.WaitUntilListening()) << relay.Diagnostics();

    const std::vector<std::uint64_t> rates = {200, 4000, 32000, 128000};
    std::vector<std::size_t> firstLosing;
    const Folder folder;
    for (int ramp = 0; ramp < 2; ++ramp) {
        const std::uint64_t dropsBefore = UdpSocketDrops(relayPort);
        const Finished finished =
            RunRamp({"--to", "udp://127.0.0.1:" + std::to_string(relayPort), "--listen",
                     "tcp://127.0.0.1:" + std::to_string(outPort), "--rates", "200,4000,32000,128000", "--step-time",
                     "1", "--drain", "1", "--json", "--report", folder.Path("report.html")});
        const std::uint64_t dropped = UdpSocketDrops(relayPort) - dropsBefore;
        ASSERT_EQ(finished.status, 1) << finished.err;
        const json result = json::parse(finished.out);
        folder.Write("ramp.json", finished.out);
        const json& steps = result.at("steps");
        ASSERT_EQ(steps.size(), rates.size()) << finished.out;
        EXPECT_EQ(SumOf(steps, "failed"), 0u) << finished.err;
        EXPECT_EQ(SumOf(steps, "lost"), dropped) << finished.err;
        EXPECT_EQ(SumOf(steps, "duplicates"), 0u);
        // The lowest rate lost nothing, and somewhere above it the relay began to.
        EXPECT_EQ(steps[0].at("lost").get<std::uint64_t>(), 0u) << finished.err;
        EXPECT_GT(dropped, 0u) << finished.err;
        const json& limit = result.at("limit");
        ASSERT_FALSE(limit.at("first_losing").is_null()) << finished.err;
        firstLosing.push_back(IndexOf(limit.at("first_losing"), rates));
        EXPECT_NE(finished.err.find("first loss at"), std::string::npos) << finished.err;
    }
    EXPECT_LE(std::max(firstLosing[0], firstLosing[1]) - std::min(firstLosing[0], firstLosing[1]), 1u);
    // The report of a real ramp, as a browser draws it, tells the numbers its JSON does.
    if (std::filesystem::exists(PULSEGRAM_CHROMIUM)) {
        const Finished checked =
            testing::CheckedInChromium(folder, folder.Path("report.html"), folder.Path("ramp.json"));
        EXPECT_EQ(checked.status, 0) << checked.out;
    }
}

// A hop that passes on a fixed number of bytes a second, as a receiver that cannot keep up does:
// it reads from the ramp's connection with a small receive buffer and writes to the next port.
class SlowHop {
public:
    SlowHop(std::uint16_t nextPort, std::size_t bytesPerSecond) : nextPort_(nextPort), bytesPerSecond_(bytesPerSecond) {
        listener_ = testing::Listen("127.0.0.1", port);
        // Taken on by each connection accepted: a small window, which the system does not grow.
        const int small = 4096;
        setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        thread_ = std::thread([this] { Run(); });
    }
    ~SlowHop() {
        stop_ = true;
        shutdown(listener_, SHUT_RDWR);
        thread_.join();
        close(listener_);
    }

    std::uint16_t port = 0;

private:
    void Run() {
        while (!stop_) {
            const int in = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (in < 0) return;
            const int out = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in next{};
            next.sin_family = AF_INET;
            next.sin_port = htons(nextPort_);
            next.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (connect(out, reinterpret_cast<const sockaddr*>(&next), sizeof next) == 0) Pass(in, out);
            close(out);
            close(in);
        }
    }
    // A slice every 10 ms, so the bytes go evenly rather than a second's worth at once.
    void Pass(int in, int out) {
        std::vector<char> buffer(bytesPerSecond_ / 100);
        while (!stop_) {
            const ssize_t got = read(in, buffer.data(), buffer.size());
            if (got <= 0) return;
            for (ssize_t written = 0; written < got;) {
                const ssize_t sent = write(out, buffer.data() + written, static_cast<std::size_t>(got - written));
                if (sent <= 0) return;
                written += sent;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    std::uint16_t nextPort_;
    std::size_t bytesPerSecond_;
    int listener_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Over TCP into a receiver that takes 1 MB a second: nothing is lost at any rate, the latency
// grows as the rate nears what the receiver takes, and the step above it, whose rate the sender
// cannot keep to against a full window, is marked as not reached and not counted as lossless.
TEST(RampPipeline, OverTcpASlowReceiverLosesNothingButSlowsTheSenderBelowItsRate) {
    const std::uint16_t outPort = testing::FreeTcpPort();
    SlowHop hop(outPort, 1000 * 1000);
    const Finished finished = RunRamp({"--to", "tcp://127.0.0.1:" + std::to_string(hop.port), "--listen",
                                       "tcp://127.0.0.1:" + std::to_string(outPort), "--rates", "1000,40000",
                                       "--step-time", "1", "--drain", "2", "--json"});
    ASSERT_EQ(finished.status, 1) << finished.err;
    const json result = json::parse(finished.out);
    const json& steps = result.at("steps");
    ASSERT_EQ(steps.size(), 2u) << finished.out;
    for (const json& step : steps) {
        EXPECT_EQ(step.at("lost").get<std::uint64_t>(), 0u) << finished.err;
        EXPECT_EQ(step.at("failed").get<std::uint64_t>(), 0u) << finished.err;
        EXPECT_EQ(step.at("arrived").get<std::uint64_t>(), step.at("offered").get<std::uint64_t>()) << finished.err;
    }
    EXPECT_TRUE(steps[0].at("rate_reached").get<bool>()) << finished.err;
    EXPECT_FALSE(steps[1].at("rate_reached").get<bool>()) << finished.err;
    EXPECT_LT(steps[1].at("achieved_rate").get<double>(), 40000 * 0.99);
    const double slowP50 = steps[1].at("latency_ms").at("p50").get<double>();
    EXPECT_GT(slowP50, 10 * steps[0].at("latency_ms").at("p50").get<double>()) << finished.err;
    EXPECT_GT(slowP50, 50.0) << finished.err;
    EXPECT_EQ(result.at("limit").at("first_unreached").get<std::uint64_t>(), 40000u);
    EXPECT_TRUE(result.at("limit").at("first_losing").is_null());
    EXPECT_NE(finished.err.find("could not reach 40000/s"), std::string::npos) << finished.err;
}

// Sender and receiver on two machines: the ramp only sends, pulsegram-receive counts the steps
// from their marks alone, and the join of the two tells the same as a ramp that listened.
TEST(RampPipeline, AReceiverElsewhereCountsTheStepsAloneAndTheJoinTellsTheRamp) {
    const std::uint16_t port = testing::FreeUdpPort();
    const Folder folder;
    const std::string receiveJson = folder.Path("receive.json");
    const int receiveOut = open(receiveJson.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const std::string receiveErr = folder.Path("receive.err");
    const int receiveErrFile = open(receiveErr.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ChildProcess receiver({PULSEGRAM_RECEIVE_BINARY, "-p", std::to_string(port), "--idle-timeout", "2", "--json", "-q"},
                          {}, StandardStreams{-1, receiveOut, receiveErrFile});
    close(receiveOut);
    close(receiveErrFile);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const Finished sent = RunRamp({"--to", "udp://127.0.0.1:" + std::to_string(port), "--rates", "200,400",
                                   "--step-time", "0.5", "--repeat", "2", "--json"});
    ASSERT_EQ(sent.status, 0) << sent.err;
    const json offered = json::parse(sent.out);
    EXPECT_TRUE(offered.at("steps")[0].at("arrived").is_null());
    ASSERT_EQ(receiver.Finish(std::chrono::seconds(20)), 0) << folder.Read("receive.err");
    const std::string receiverErr = folder.Read("receive.err");
    EXPECT_NE(receiverErr.find("step 4 of run " + offered.at("run").get<std::string>() +
                               ": offered 200 at 400/s, arrived 200, lost 0"),
              std::string::npos)
        << receiverErr;

    const std::string rampJson = folder.Write("ramp.json", sent.out);
    const Finished joined = RunRamp({"--join", rampJson, receiveJson, "--json"});
    ASSERT_EQ(joined.status, 0) << joined.err;
    const json result = json::parse(joined.out);
    ASSERT_EQ(result.at("steps").size(), 4u);
    for (const json& step : result.at("steps")) {
        EXPECT_EQ(step.at("arrived").get<std::uint64_t>(), step.at("offered").get<std::uint64_t>());
        EXPECT_EQ(step.at("lost").get<std::uint64_t>(), 0u);
        EXPECT_FALSE(step.at("latency_ms").is_null());
    }
    EXPECT_EQ(result.at("limit").at("highest_lossless").get<std::uint64_t>(), 400u);

    // A receiver's JSON without the ramp's run is told, not joined into a table of losses.
    const std::string otherJson = folder.Write("other.json", R"({"steps":[]})");
    const Finished refused = RunRamp({"--join", rampJson, otherJson});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("The receiver's JSON has no step of the ramp's run"), std::string::npos) << refused.err;
}

// The pipeline's last hop speaks TLS: the ramp listens with a certificate of the test's own CA,
// and a sender that trusts that CA alone is counted whole at every step.
TEST(RampPipeline, AListenerOverTlsCountsEveryStep) {
    const testing::TestCertificates certificates;
    const std::uint16_t port = testing::FreeTcpPort();
    const std::string url = "tls://127.0.0.1:" + std::to_string(port);
    const Finished finished =
        RunRamp({"--to", url, "--ca-file", certificates.CaFile(), "--listen", url, "--listen-cert",
                 certificates.Server().certificateFile, "--listen-key", certificates.Server().keyFile, "--rates",
                 "500,1000", "--step-time", "0.5", "--drain", "0.5", "--json"});
    ASSERT_EQ(finished.status, 0) << finished.err;
    const json result = json::parse(finished.out);
    ASSERT_EQ(result.at("steps").size(), 2u);
    for (const json& step : result.at("steps"))
        EXPECT_EQ(step.at("arrived").get<std::uint64_t>(), step.at("offered").get<std::uint64_t>()) << finished.err;
    EXPECT_EQ(result.at("limit").at("highest_lossless").get<std::uint64_t>(), 1000u);
}

// Ctrl-C ends a ramp after the step under way, which is left out; the steps that ended are told,
// with the limit they show and that the ramp was stopped.
TEST(RampPipeline, ARampStoppedByCtrlCTellsTheStepsThatEnded) {
    const std::uint16_t port = testing::FreeUdpPort();
    const Folder folder;
    const int out = open(folder.Path("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = open(folder.Path("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ChildProcess ramp({PULSEGRAM_RAMP_BINARY, "--to", "udp://127.0.0.1:" + std::to_string(port), "--listen",
                       "udp://127.0.0.1:" + std::to_string(port), "--rates", "100,100,100,100,100", "--step-time", "1",
                       "--drain", "0.2", "--json"},
                      {}, StandardStreams{-1, out, err});
    close(out);
    close(err);
    // After the first step at least, before the last.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    kill(ramp.Pid(), SIGINT);
    ASSERT_EQ(ramp.Finish(std::chrono::seconds(20)), 130) << folder.Read("err");
    const json result = json::parse(folder.Read("out"));
    EXPECT_TRUE(result.at("stopped").get<bool>());
    const json& steps = result.at("steps");
    EXPECT_GE(steps.size(), 1u) << folder.Read("out");
    EXPECT_LT(steps.size(), 5u) << folder.Read("out");
    for (const json& step : steps) EXPECT_EQ(step.at("arrived").get<std::uint64_t>(), 100u) << folder.Read("out");
    EXPECT_NE(folder.Read("err").find("The ramp was stopped before its last step."), std::string::npos)
        << folder.Read("err");
}

}  // namespace
}  // namespace pulsegram
