#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command_line/program_frame.h"
#include "command_line/transport_kind.h"
#include "command_line/usage_error.h"
#include "send/traffic_plan.h"
#include "syslog/framing/stream_framer.h"
#include "syslog/message/date_time.h"
#include "syslog/message/syslog_message.h"
#include "syslog/net/tls_context.h"

namespace CLI {
class App;
}

namespace pulsegram {

enum class MessageFormat { Rfc3164, Rfc5424 };

// What --replay-time does with the time stamps of a replayed log's lines.
enum class ReplayTime { Keep, Now, Shift };

// A captured log's lines, replayed (--replay): syslog lines go as they are, with their own header.
struct ReplayPlan {
    ReplayTime time = ReplayTime::Keep;
    // The gaps between the lines' time stamps are kept, divided by this; 0 when they do not pace
    // the run.
    double speed = 0;
};

// RFC 5424's own fields, which the plan takes as they are given; the message checks them.
struct Rfc5424Fields {
    std::string appName;
    std::string procId;
    std::string msgId;
    std::string structuredData;
    bool bom = false;
    // Each message carries [meta sequenceId="k"].
    bool sequenceId = false;
};

// The options as the command line gives them, before they are checked.
struct SendOptions {
    std::vector<std::string> words;
    std::string input;
    std::optional<std::string> replay;
    std::optional<std::string> replayTime;
    std::optional<double> replaySpeed;
    std::optional<std::string> host;
    std::optional<std::int32_t> port;
    std::optional<std::string> socketPath;
    std::string transport = "udp";
    // A name, or a weighted mix of names ("info*9,err"); none for the default.
    std::optional<std::string> facility;
    std::optional<std::string> severity;
    std::optional<std::string> priority;
    std::string format = "rfc3164";
    std::optional<std::string> hostname;
    Rfc5424Fields rfc5424;
    std::optional<std::size_t> maxSize;
    std::string timestamp;
    std::string framing;
    std::optional<std::uint64_t> count;
    double rate = 0;
    std::optional<double> duration;
    std::optional<std::size_t> size;
    bool sequence = false;
    bool skipEmpty = false;
    std::optional<double> statsInterval;
    std::size_t connections = 1;
    bool dryRun = false;
    TlsSettings tls;
    std::optional<double> connectTimeout;
    double giveUp = 10;
    bool json = false;
    bool quiet = false;
    // The messages made from a template, a template file or a preset, and the seed they are drawn by.
    std::optional<std::string> templateText;
    std::string templateFile;
    std::string preset;
    std::optional<std::uint64_t> seed;
    // Printing the presets instead of sending.
    bool listPresets = false;
    std::string printPreset;
};

// What a run does, checked and in the library's terms.
struct SendPlan {
    // The message text, or none to read one message per line from input (empty: standard input).
    std::optional<std::string> text;
    std::string input;
    // With --replay, the input is a captured log, whose lines are replayed.
    std::optional<ReplayPlan> replay;
    std::string host;
    std::int32_t port = 0;
    // The local datagram socket of --transport unix.
    std::string socketPath;
    TransportKind transport = TransportKind::Udp;
    Framing framing = Framing::NonTransparent;
    TIdSyslogFacility facility = TIdSyslogFacility::sfUserLevel;
    TIdSyslogSeverity severity = TIdSyslogSeverity::slNotice;
    MessageFormat format = MessageFormat::Rfc3164;
    std::optional<std::string> hostname;
    Rfc5424Fields rfc5424;
    std::size_t maxSize = 0;
    std::optional<PreciseDateTime> timestamp;
    // Messages (with input lines: rounds through them); UINT64_MAX when a duration alone ends the run.
    std::uint64_t count = 1;
    double rate = 0;
    // Seconds after which the run ends, if any.
    std::optional<double> durationSeconds;
    // Each message padded to this many bytes; 0 for none.
    std::size_t size = 0;
    bool sequence = false;
    bool skipEmpty = false;
    // Seconds between statistics lines on standard error; 0 for none.
    double statsIntervalSeconds = 0;
    // Connections (UDP: sockets) that each send the whole run at once.
    std::size_t connections = 1;
    bool dryRun = false;
    TlsSettings tls;
    double connectTimeoutSeconds = 5;
    double giveUpSeconds = 10;
    bool json = false;
    bool quiet = false;
    // What makes the messages differ (templates, drawn header fields, mixes); none when every
    // message is its text. Header fields drawn from templates are left out of the fields above.
    std::optional<TrafficPlan> traffic;
    // The seed given (--seed); a run that draws and was given none draws one.
    std::optional<std::uint64_t> seed;
};

// The command line's one table of options, bound to options; --help, the usage errors and the
// manual page are all made from it.
std::unique_ptr<CLI::App> MakeCommandLine(SendOptions& options);

// Checks the options against each other and turns names into codes; EUsageError names the fault.
SendPlan MakePlan(const SendOptions& options);

// A plan to run, or a text to print (help, version). A bad command line is an EUsageError.
using CommandLine = CommandLineOf<SendPlan>;
CommandLine ReadCommandLine(int argc, const char* const* argv);

}  // namespace pulsegram
