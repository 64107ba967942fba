#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "command_line/host_port.h"
#include "command_line/program_frame.h"
#include "command_line/stop_signals.h"
#include "send/message_source.h"
#include "send/options.h"
#include "send/packet_maker.h"
#include "send/print_transport.h"
#include "send/send_run.h"
#include "send/terminal_report.h"
#include "syslog/id_exception.h"
#include "syslog/message/sequence_mark.h"
#include "syslog/net/deadline.h"
#include "syslog/net/file_descriptor.h"
#include "syslog/net/socket_layer.h"
#include "syslog/traffic/seeded_random.h"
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

// What one connection of a run has of its own: its input, its messages, its transport.
struct Sender {
    FileDescriptor input;
    std::optional<LineReader> lines;
    std::optional<MessageSource> source;
    std::optional<PacketMaker> maker;
    std::unique_ptr<Transport> transport;
};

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

int Send(const SendPlan& plan, std::FILE* out, std::FILE* err, bool errIsTerminal) {
    if (plan.tls.insecure)
        std::fputs(
            "pulsegram-send: warning: --insecure: the receiver's certificate and name are not checked, so anyone "
            "between here and there can read and change the messages.\n",
            err);
    std::shared_ptr<const TlsClientContext> tls;
    if (UsesTls(plan.transport) && !plan.dryRun) {
        tls = std::make_shared<const TlsClientContext>(plan.tls);
        for (const std::string& warning : tls->Warnings())
            std::fprintf(err, "pulsegram-send: warning: %s\n", OneLine(warning).c_str());
    }
    std::vector<std::unique_ptr<Sender>> senders;
    // Each run numbers anew, so its id tells a receiver its streams from an earlier run's.
    const std::string run = NewRunId();
    const std::uint64_t seed = plan.seed.value_or(NewSeed());
    CheckFirstMessage(plan, {run, 1}, seed);
    for (std::size_t connection = 0; connection < plan.connections; ++connection)
        senders.push_back(MakeSender(plan, {run, static_cast<std::uint32_t>(connection + 1)}, seed, out, tls));
    if (!plan.dryRun && plan.transport != TransportKind::Unix) CheckHostCanBeFound(plan);

    StopOnSignals();
    RunResult result;
    {
        TerminalReport report(err, errIsTerminal && !plan.quiet && !plan.dryRun,
                              std::chrono::duration<double>(plan.statsIntervalSeconds), plan.json ? out : nullptr);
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
        CombinedObserver observer(report, senders.size());
        const auto started = SteadyClock::now();
        std::vector<RunParts> parts;
        for (std::size_t i = 0; i < senders.size(); ++i)
            parts.push_back({*senders[i]->source, *senders[i]->maker, *senders[i]->transport, observer.Of(i)});
        result = Combined(RunSendAll(parts, settings, std::max(1u, std::thread::hardware_concurrency())));
        // The connections started one after the other: the run lasted from the first start to the
        // last end, which no one of them saw.
        result.summary.seconds = std::chrono::duration<double>(SteadyClock::now() - started).count();
        if (plan.traffic && plan.traffic->draws) result.summary.seed = seed;
    }
    const RunSummary& summary = result.summary;
    if (summary.failed > 0)
        std::fprintf(err, "pulsegram-send: %llu of %llu messages were not sent.\n",
                     static_cast<unsigned long long>(summary.failed),
                     static_cast<unsigned long long>(summary.sent + summary.failed));
    if (summary.unconfirmed > 0)
        std::fprintf(
            err, "pulsegram-send: %llu of the messages sent may not have arrived: the receiver did not confirm them.\n",
            static_cast<unsigned long long>(summary.unconfirmed));
    // Falling short of a rate loses no message, and so leaves the status as it is.
    if (summary.rateHeld == false && !plan.quiet)
        std::fprintf(err, "pulsegram-send: %s\n", RateNotHeldText(summary).c_str());
    if (!plan.quiet) std::fprintf(err, "pulsegram-send: %s\n", SummaryText(summary).c_str());
    if (plan.json) std::fprintf(out, "%s\n", JsonSummary(summary).c_str());
    if (result.stopped) return 128 + StopSignal();
    const bool whole = summary.failed == 0 && summary.unconfirmed == 0 && !result.inputError;
    return whole ? kRunWhole : kRunNotWhole;
}

}  // namespace

// The whole of pulsegram-send: reports on out (the JSON summary, --help, --version, --dry-run's
// lines) and err (failures, warnings, progress); kRunWhole when every message was sent,
// kRunNotWhole when any was not.
int ProgramMain(int argc, const char* const* argv, std::FILE* out, std::FILE* err, bool errIsTerminal) {
    return RunProgram("pulsegram-send", ReadCommandLine, Send, argc, argv, out, err, errIsTerminal);
}

}  // namespace pulsegram
