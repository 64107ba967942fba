#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "send/message_source.h"
#include "send/options.h"
#include "send/packet_maker.h"
#include "send/send_run.h"
#include "syslog/net/file_descriptor.h"
#include "syslog/net/tls_context.h"
#include "syslog/transport/transport.h"

namespace pulsegram {

// What one connection of a run has of its own: its input, its messages, its transport.
struct Sender {
    FileDescriptor input;
    std::optional<LineReader> lines;
    std::optional<MessageSource> source;
    std::optional<PacketMaker> maker;
    std::unique_ptr<Transport> transport;
};

// What --insecure is told with.
inline constexpr const char* kInsecureWarning =
    "--insecure: the receiver's certificate and name are not checked, so anyone between here and there can read and "
    "change the messages.";

// "tcp 127.0.0.1:5514", "udp [::1]:514", "unix /dev/log".
std::string DestinationText(const SendPlan& plan);

// A name that the system cannot look up ends the run before it starts, rather than failing
// message after message until the give-up time.
void CheckHostCanBeFound(const SendPlan& plan);

// A template whose fixed parts a layout refuses would fail every message: its first message is
// made once before the run, so that the command line cannot be run instead.
void CheckFirstMessage(const SendPlan& plan, const RunStream& stream, std::uint64_t seed);

// The connection of plan that numbers its messages as stream, its messages drawn by seed and
// going to the plan's destination (a dry run's: printed on out). An input that cannot be opened
// or a message that cannot be made is an EUsageError.
std::unique_ptr<Sender> MakeSender(const SendPlan& plan, RunStream stream, std::uint64_t seed, std::FILE* out,
                                   const std::shared_ptr<const TlsClientContext>& tls);

// How a run of plan goes: its rate, its give-up and close times, its duration.
RunSettings RunSettingsOf(const SendPlan& plan);

}  // namespace pulsegram
