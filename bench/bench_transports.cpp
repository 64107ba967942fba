// The transports' batch paths against the plainest loop of system calls that sends the same
// bytes, and TLS against our TCP:
//   UDP  DatagramTransport::SendBatch (connected socket, sendmmsg) vs a sendto per datagram
//   TCP  StreamTransport::SendBatch (frames gathered into large writes) vs a write per frame
//   TLS  StreamTransport::SendBatch with TLS vs without, both octet counting
// Every receiver is on the loopback interface and drains what it gets in a thread of its own.
// The two sides of each pair run in alternating blocks of the same messages, so load that
// comes and goes on the shared cores hits both; figures are medians over all rounds.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench_support.h"
#include "support/stream_receiver.h"
#include "syslog/message/rfc5424_message.h"
#include "syslog/net/tls_context.h"
#include "syslog/transport/datagram_transport.h"
#include "syslog/transport/stream_transport.h"

namespace {

using namespace pulsegram;
using bench::Die;
using bench::Median;
using bench::UdpDrain;
using testing::StreamReceiver;

constexpr std::size_t kBatch = 1024;
constexpr int kRounds = 150;

// A batch of the transport, which must go whole.
std::function<void()> SendWhole(Transport& transport, const std::vector<std::string_view>& views) {
    return [&transport, &views] {
        if (transport.SendBatch(views).completed != views.size()) Die("a batch did not go whole");
    };
}

double NanosecondsPerMessage(const std::function<void()>& sendBlock) {
    const auto start = std::chrono::steady_clock::now();
    sendBlock();
    const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    return took.count() / kBatch;
}

// Runs the two blocks alternately and prints messages per second of each and their ratio.
void Compare(const char* title, const char* subjectName, const std::function<void()>& subject, const char* baselineName,
             const std::function<void()>& baseline) {
    for (int i = 0; i < 5; ++i) subject(), baseline();  // warm up
    std::vector<double> subjectCost, baselineCost, ratio;
    for (int round = 0; round < kRounds; ++round) {
        double s, b;
        if (round % 2 == 0) {
            s = NanosecondsPerMessage(subject);
            b = NanosecondsPerMessage(baseline);
        } else {
            b = NanosecondsPerMessage(baseline);
            s = NanosecondsPerMessage(subject);
        }
        subjectCost.push_back(s);
        baselineCost.push_back(b);
        ratio.push_back(b / s);
    }
    std::printf("%s\n", title);
    std::printf("  %-34s %10.0f messages/s (%6.0f ns each)\n", subjectName, 1e9 / Median(subjectCost),
                Median(subjectCost));
    std::printf("  %-34s %10.0f messages/s (%6.0f ns each)\n", baselineName, 1e9 / Median(baselineCost),
                Median(baselineCost));
    std::printf("  speed ratio %s / %s: %.2f\n", subjectName, baselineName, Median(ratio));
}

int ConnectTcp(std::uint16_t port) {
    const int socketHandle = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (connect(socketHandle, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) Die("connect");
    return socketHandle;
}

}  // namespace

int main() {
    std::vector<std::string> packets;
    Rfc5424Message message;
    message.SetAppName("pulsegram");
    message.SetProcId("4242");
    message.SetMsgId("BENCH");
    for (std::size_t i = 0; i < kBatch; ++i) {
        message.SetMsg("benchmark message sent over the loopback interface, " + std::to_string(i) + " of 1024");
        message.SetTimeStamp(CurrentPreciseLocalDateTime());
        packets.push_back(message.BuildPacket());
    }
    const std::vector<std::string_view> views(packets.begin(), packets.end());
    std::printf("%d rounds of %zu messages of about %zu bytes each way, to 127.0.0.1\n\n", kRounds, kBatch,
                packets.front().size());

    {
        UdpDrain drain;
        DatagramTransport udp(DatagramRules::Connected);
        udp.SetHost("127.0.0.1");
        udp.SetPort(ntohs(drain.Address().sin_port));
        const int raw = socket(AF_INET, SOCK_DGRAM, 0);
        const auto* destination = reinterpret_cast<const sockaddr*>(&drain.Address());
        Compare("UDP", "SendBatch (sendmmsg)", SendWhole(udp, views), "raw sendto per datagram", [&] {
            for (const std::string& packet : packets)
                if (sendto(raw, packet.data(), packet.size(), 0, destination, sizeof(sockaddr_in)) < 0) Die("sendto");
        });
        close(raw);
    }
    {
        StreamReceiver drain;
        drain.Discard();
        StreamTransport tcp({"127.0.0.1", drain.Port(), Framing::OctetCounting});
        std::vector<std::string> frames;
        for (const std::string& packet : packets) {
            frames.emplace_back();
            AppendFrame(frames.back(), packet, Framing::OctetCounting);
        }
        const int raw = ConnectTcp(drain.Port());
        Compare("TCP", "SendBatch (large writes)", SendWhole(tcp, views), "raw write per frame", [&] {
            for (const std::string& frame : frames)
                for (std::size_t written = 0; written < frame.size();) {
                    const ssize_t n = write(raw, frame.data() + written, frame.size() - written);
                    if (n < 0) Die("write");
                    written += static_cast<std::size_t>(n);
                }
        });
        close(raw);
    }
    {
        const testing::TestCertificates certificates;
        const testing::TlsServerFiles server = certificates.Server();
        StreamReceiver tlsDrain("127.0.0.1", &server);
        StreamReceiver tcpDrain;
        tlsDrain.Discard();
        tcpDrain.Discard();
        TlsSettings trusting;
        trusting.caFile = certificates.CaFile();
        StreamSettings secured("127.0.0.1", tlsDrain.Port(), Framing::OctetCounting);
        secured.tls = std::make_shared<const TlsClientContext>(trusting);
        StreamTransport tls(secured);
        StreamTransport tcp({"127.0.0.1", tcpDrain.Port(), Framing::OctetCounting});
        Compare("TLS", "TLS SendBatch", SendWhole(tls, views), "TCP SendBatch", SendWhole(tcp, views));
    }
    return 0;
}
