#include "send/senders.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "command_line/host_port.h"
#include "command_line/usage_error.h"
#include "send/print_transport.h"
#include "syslog/id_exception.h"
#include "syslog/net/socket_layer.h"
#include "syslog/transport/datagram_transport.h"
#include "syslog/transport/relp_transport.h"
#include "syslog/transport/stream_transport.h"

namespace pulsegram {
namespace {

// Whole milliseconds, at most a day, so that no number a user gives overflows a clock.
std::chrono::milliseconds ToMilliseconds(double seconds) {
    return std::chrono::milliseconds(static_cast<std::int64_t>(std::ceil(std::min(seconds, 86400.0) * 1000)));
}

bool IsDatagram(const SendPlan& plan) {
    return plan.transport == TransportKind::Udp || plan.transport == TransportKind::Unix;
}

// An input line is at most the largest message that can go: a datagram's payload, the maximum
// size asked for, or on a stream a bound that keeps a run's memory in check.
std::size_t LongestLine(const SendPlan& plan) {
    constexpr std::size_t kLongestStreamLine = 16 << 20;
    // A replayed syslog line goes as it is, and so is not cut to the maximum size.
    if (plan.maxSize > 0 && !plan.replay) return plan.maxSize;
    return IsDatagram(plan) ? kLargestDatagramSent : kLongestStreamLine;
}

std::unique_ptr<Transport> MakeTransport(const SendPlan& plan, std::FILE* out,
                                         const std::shared_ptr<const TlsClientContext>& tls) {
    const bool relp = plan.transport == TransportKind::Relp || plan.transport == TransportKind::RelpTls;
    if (plan.dryRun)
        return std::make_unique<PrintTransport>(fileno(out),
                                                relp               ? PrintedFrames::Relp
                                                : IsDatagram(plan) ? PrintedFrames::Datagram
                                                                   : PrintedFrames::Stream,
                                                plan.framing);
    if (IsDatagram(plan)) {
        auto datagram = std::make_unique<DatagramTransport>(DatagramRules::Connected);
        datagram->SetHost(plan.host);
        datagram->SetPort(plan.port);
        if (plan.transport == TransportKind::Unix) datagram->SetSocketPath(plan.socketPath);
        return datagram;
    }
    if (relp) {
        ConnectionSettings settings(plan.host, plan.port);
        settings.connectTimeout = ToMilliseconds(plan.connectTimeoutSeconds);
        settings.stallTimeout = ToMilliseconds(plan.giveUpSeconds);
        settings.tls = tls;
        return std::make_unique<RelpTransport>(std::move(settings));
    }
    StreamSettings settings(plan.host, plan.port, plan.framing);
    settings.connectTimeout = ToMilliseconds(plan.connectTimeoutSeconds);
    // A receiver that takes nothing for the give-up time is given up, as one that refuses is.
    settings.stallTimeout = ToMilliseconds(plan.giveUpSeconds);
    settings.tls = tls;
    return std::make_unique<StreamTransport>(std::move(settings));
}

}  // namespace

// "tcp 127.0.0.1:5514", "udp [::1]:514", "unix /dev/log".
std::string DestinationText(const SendPlan& plan) {
    if (plan.transport == TransportKind::Unix) return "unix " + plan.socketPath;
    return std::string(TransportName(plan.transport)) + " " + HostPortText(plan.host, static_cast<unsigned>(plan.port));
}

// A name that the system cannot look up ends the run before it starts, rather than failing
// message after message until the give-up time.
void CheckHostCanBeFound(const SendPlan& plan) {
    try {
        SocketLayer::Use()->ResolveAddresses(plan.host, static_cast<std::uint16_t>(plan.port), SOCK_STREAM);
    } catch (const EIdSocketError& error) {
        throw EIdException(DestinationText(plan) + ": " + error.SystemText());
    }
}

// A template whose fixed parts a layout refuses would fail every message: its first message is
// made once before the run, so that the command line cannot be run instead.
void CheckFirstMessage(const SendPlan& plan, const RunStream& stream, std::uint64_t seed) {
    if (!plan.traffic) return;
    std::string packet;
    try {
        PacketMaker(plan, stream, seed).Make("", 1, packet);
    } catch (const EInvalidSyslogMessage& error) {
        throw EUsageError(std::string("The first message cannot be made: ") + error.what());
    }
}

std::unique_ptr<Sender> MakeSender(const SendPlan& plan, RunStream stream, std::uint64_t seed, std::FILE* out,
                                   const std::shared_ptr<const TlsClientContext>& tls) {
    auto sender = std::make_unique<Sender>();
    try {
        sender->maker.emplace(plan, std::move(stream), seed);
    } catch (const EInvalidSyslogMessage& error) {
        throw EUsageError(error.what());
    }
    if (plan.traffic && plan.traffic->MakesBodies()) {
        sender->source.emplace(std::string(), plan.count);
    } else if (plan.text) {
        sender->source.emplace(*plan.text, plan.count);
    } else {
        int descriptor = STDIN_FILENO;
        if (!plan.input.empty() && plan.input != "-") {
            sender->input = FileDescriptor(open(plan.input.c_str(), O_RDONLY | O_CLOEXEC));
            if (!sender->input.Valid())
                throw EUsageError("Cannot open the input \"" + plan.input + "\": " + std::strerror(errno) + ".");
            descriptor = sender->input.Get();
        }
        sender->lines.emplace(descriptor, LongestLine(plan));
        sender->source.emplace(*sender->lines, plan.count, plan.skipEmpty);
    }
    sender->transport = MakeTransport(plan, out, tls);
    return sender;
}

RunSettings RunSettingsOf(const SendPlan& plan) {
    RunSettings settings;
    if (!plan.dryRun) {
        settings.destination = DestinationText(plan);
        settings.rate = plan.rate;
        if (plan.replay) settings.replaySpeed = plan.replay->speed;
    }
    settings.dryRun = plan.dryRun;
    settings.giveUp = std::chrono::duration<double>(plan.giveUpSeconds);
    settings.closeTimeout = ToMilliseconds(plan.connectTimeoutSeconds);
    if (plan.durationSeconds) settings.duration = std::chrono::duration<double>(*plan.durationSeconds);
    return settings;
}

}  // namespace pulsegram
