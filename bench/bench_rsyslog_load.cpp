// 100,000 messages through the send command, at full speed, to an rsyslogd of our own on
// 127.0.0.1 whose imudp socket has a receive buffer large enough for the whole burst. Counts
// on both sides (sends that reported success; lines rsyslog wrote, each message number exactly
// once) and reads the kernel's UDP error counters before and after. Loss must be 0; exits
// non-zero otherwise.
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "logic/send_command.h"
#include "support/rsyslog_peer.h"

namespace {

using namespace std::chrono_literals;

constexpr long kMessages = 100'000;
constexpr std::size_t kReceiveBufferBytes = std::size_t{256} << 20;

struct UdpErrors {
    long inErrors = 0;
    long receiveBufferErrors = 0;
};

// The Udp: lines of /proc/net/snmp, a header line of names and a line of values.
UdpErrors ReadUdpErrors() {
    std::ifstream snmp("/proc/net/snmp");
    std::vector<std::string> names, values;
    for (std::string line; std::getline(snmp, line);) {
        if (!line.starts_with("Udp: ")) continue;
        (names.empty() ? names : values) = pulsegram::testing::Split(line, ' ');
    }
    UdpErrors errors;
    for (std::size_t i = 0; i < names.size() && i < values.size(); ++i) {
        if (names[i] == "InErrors") errors.inErrors = std::atol(values[i].c_str());
        if (names[i] == "RcvbufErrors") errors.receiveBufferErrors = std::atol(values[i].c_str());
    }
    return errors;
}

std::string MessageText(long number) {
    char text[48];
    std::snprintf(text, sizeof text, "load: message %06ld", number);
    return text;
}

}  // namespace

int main() {
    std::setlocale(LC_ALL, "");
    const std::string program = pulsegram::testing::FindRsyslogd();
    if (program.empty()) {
        std::fprintf(stderr, "rsyslogd not found (Debian package rsyslog)\n");
        return 1;
    }
    const std::uint16_t port = pulsegram::testing::FreeUdpPort();
    pulsegram::testing::RsyslogPeer peer(program, port, kReceiveBufferBytes);
    if (!peer.WaitUntilListening()) {
        std::fprintf(stderr, "rsyslogd did not listen:\n%s\n", peer.Diagnostics().c_str());
        return 1;
    }

    pulsegram::TIdSysLog sender;
    sender.SetBroadcastEnabled(true);
    sender.SetActive(true);
    pulsegram::MessageFields fields{"127.0.0.1", std::to_string(port), "Local Use Zero", "Informational", ""};

    const UdpErrors before = ReadUdpErrors();
    long sent = 0;
    const auto start = std::chrono::steady_clock::now();
    for (long number = 1; number <= kMessages; ++number) {
        fields.message = MessageText(number);
        if (pulsegram::SendCurrentMessage(fields, sender).row) ++sent;
    }
    const double sendSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    const std::vector<std::string> lines = peer.WaitForLines(static_cast<std::size_t>(sent), 120s);
    const double receiveSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const UdpErrors after = ReadUdpErrors();

    // Each number once, with the facility and severity that were sent.
    std::vector<int> seen(kMessages + 1, 0);
    long wellFormed = 0, duplicates = 0;
    for (const std::string& line : lines) {
        const std::vector<std::string> parts = pulsegram::testing::Split(line, '|');
        if (parts.size() != 6 || parts[0] != "16" || parts[1] != "6" || parts[4] != "load:") continue;
        const long number = std::atol(parts[5].c_str() + std::string(" message ").size());
        if (number < 1 || number > kMessages || parts[4] + parts[5] != MessageText(number)) continue;
        ++wellFormed;
        if (seen[static_cast<std::size_t>(number)]++ > 0) ++duplicates;
    }
    const long lost = sent - (wellFormed - duplicates);

    std::printf("sent (successes of the send command): %ld of %ld in %.2f s (%.0f messages/s)\n", sent, kMessages,
                sendSeconds, static_cast<double>(sent) / sendSeconds);
    std::printf("written by rsyslog:                   %zu lines, %ld well formed, %ld duplicates, after %.2f s\n",
                lines.size(), wellFormed, duplicates, receiveSeconds);
    std::printf("lost:                                 %ld (%.4f %%)\n", lost,
                100.0 * static_cast<double>(lost) / static_cast<double>(kMessages));
    std::printf("kernel UDP InErrors / RcvbufErrors:   +%ld / +%ld (whole machine)\n", after.inErrors - before.inErrors,
                after.receiveBufferErrors - before.receiveBufferErrors);
    const bool passed =
        sent == kMessages && lost == 0 && duplicates == 0 && static_cast<long>(lines.size()) == kMessages;
    if (!passed) std::fprintf(stderr, "rsyslogd said:\n%s\n", peer.Diagnostics().c_str());
    std::printf("result:                               %s\n", passed ? "no loss" : "FAILED");
    return passed ? 0 : 1;
}
