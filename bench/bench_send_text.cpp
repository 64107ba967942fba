// Messages per second of TIdSysLog::SendText against a raw sendto loop of the same bytes on one
// socket, which is the most any sender can reach, and the cost ratio of the two per message.
//
// The two cores are shared with other work whose load comes and goes, so the two loops run in
// short alternating blocks and each block of SendText is compared with the raw block next to
// it; the figures are medians over all rounds.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "bench_support.h"
#include "syslog/transport/syslog_sender.h"

namespace {

using pulsegram::TIdSysLog;
using pulsegram::TIdSyslogFacility;
using pulsegram::TIdSysLogMessage;
using pulsegram::TIdSyslogSeverity;
using pulsegram::bench::Median;

constexpr TIdSyslogFacility kFacility = TIdSyslogFacility::sfLocalUseZero;
constexpr TIdSyslogSeverity kSeverity = TIdSyslogSeverity::slInformational;
const std::string kText = "pulsegram: benchmark message sent over the loopback interface, 42 of 100";
constexpr int kRounds = 600;
constexpr int kMessagesPerBlock = 400;

struct Cost {
    double wallNanoseconds;  // per message
    double cpuNanoseconds;   // of the sending thread, per message
};

double ThreadCpuNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

template <typename SendOne>
Cost MeasureBlock(SendOne sendOne) {
    const double cpuStart = ThreadCpuNanoseconds();
    const auto wallStart = std::chrono::steady_clock::now();
    for (int i = 0; i < kMessagesPerBlock; ++i) sendOne();
    const std::chrono::duration<double, std::nano> wall = std::chrono::steady_clock::now() - wallStart;
    return {wall.count() / kMessagesPerBlock, (ThreadCpuNanoseconds() - cpuStart) / kMessagesPerBlock};
}

}  // namespace

int main() {
    pulsegram::bench::UdpDrain drain;

    TIdSysLog sender;
    sender.SetHost("127.0.0.1");
    sender.SetPort(ntohs(drain.Address().sin_port));
    sender.SetActive(true);

    TIdSysLogMessage record;
    record.Msg().SetText(kText);
    record.SetFacility(kFacility);
    record.SetSeverity(kSeverity);
    const std::string packet = record.BuildPacket();
    const int rawSocket = socket(AF_INET, SOCK_DGRAM, 0);
    const auto* destination = reinterpret_cast<const sockaddr*>(&drain.Address());

    const auto raw = [&] {
        if (sendto(rawSocket, packet.data(), packet.size(), 0, destination, sizeof(sockaddr_in)) < 0) {
            std::perror("sendto");
            std::exit(1);
        }
    };
    const auto sendText = [&] { sender.SendText(kText, kFacility, kSeverity); };

    for (int i = 0; i < 20; ++i) MeasureBlock(raw), MeasureBlock(sendText);  // warm up

    std::vector<double> rawWall, rawCpu, textWall, textCpu, wallRatio, cpuRatio;
    for (int round = 0; round < kRounds; ++round) {
        Cost rawCost{}, textCost{};
        if (round % 2 == 0) {
            rawCost = MeasureBlock(raw);
            textCost = MeasureBlock(sendText);
        } else {
            textCost = MeasureBlock(sendText);
            rawCost = MeasureBlock(raw);
        }
        rawWall.push_back(rawCost.wallNanoseconds);
        rawCpu.push_back(rawCost.cpuNanoseconds);
        textWall.push_back(textCost.wallNanoseconds);
        textCpu.push_back(textCost.cpuNanoseconds);
        wallRatio.push_back(textCost.wallNanoseconds / rawCost.wallNanoseconds);
        cpuRatio.push_back(textCost.cpuNanoseconds / rawCost.cpuNanoseconds);
    }
    close(rawSocket);

    std::printf("%d rounds of %d messages each way, %zu-byte datagrams to 127.0.0.1\n", kRounds, kMessagesPerBlock,
                packet.size());
    std::printf("raw sendto : %8.0f messages/s (%5.0f ns each, %5.0f ns CPU of the sender)\n", 1e9 / Median(rawWall),
                Median(rawWall), Median(rawCpu));
    std::printf("SendText   : %8.0f messages/s (%5.0f ns each, %5.0f ns CPU of the sender)\n", 1e9 / Median(textWall),
                Median(textWall), Median(textCpu));
    std::printf("ratio SendText / raw sendto per message: %.3f wall, %.3f CPU (target at most 1.25)\n",
                Median(wallRatio), Median(cpuRatio));
    return 0;
}
