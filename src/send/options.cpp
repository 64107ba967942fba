#include "send/options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <regex>
#include <tuple>

#include "command_line/names.h"
#include "command_line/numbers.h"
#include "command_line/parse.h"
#include "send/rfc3164_fields.h"
#include "syslog/framing/relp_frame.h"
#include "syslog/id_exception.h"
#include "syslog/message/rfc3339.h"
#include "syslog/message/sequence_mark.h"
#include "syslog/net/socket_layer.h"
#include "syslog/transport/datagram_transport.h"
#include "syslog/transport/transport.h"

namespace pulsegram {
namespace {

constexpr const char* kDescription =
    "Sends syslog messages over UDP, TCP or TLS, in the RFC 3164 layout of the Pulsegram window or in that of "
    "RFC 5424: one message given on the command line, or one per line of a file or of standard input, or the lines "
    "of a captured log as they are; once, N times, at a steady rate, at the log's own pace or as fast as the "
    "receiver takes them.";

constexpr const char* kFooter =
    "Exit status: 0 when every message was sent (and every stream's close confirmed), 1 when any was not, 2 for a "
    "command line that cannot be run, 130 after Ctrl-C.";

[[noreturn]] void Refuse(const std::string& text) { throw EUsageError(text); }

const CLI::Validator kExistingFile = CLI::ExistingFile.description("");
// A file that exists, or "-" for standard input.
const CLI::Validator kInputFile([](std::string& path) { return path == "-" ? std::string() : CLI::ExistingFile(path); },
                                "");

// The host as the system's lookup takes it: an IPv6 address may come in brackets, as in URLs.
std::string CheckedHost(const std::string& host) {
    if (host.empty()) Refuse("--host is empty: give a host name or an address.");
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') return host.substr(1, host.size() - 2);
    const std::size_t colon = host.find(':');
    if (colon != std::string::npos && host.find(':', colon + 1) == std::string::npos)
        Refuse("--host \"" + host + "\" holds a port; give the host alone and the port with -p (--port).");
    return host;
}

std::string CheckedRfc3164Hostname(const std::string& name, const char* whose) {
    const std::string reason = Rfc3164HostnameFault(name);
    if (reason.empty()) return name;
    Refuse(std::string(whose) + " \"" + name + "\" is not an RFC 3164 HOSTNAME: " + reason +
           " (printable US-ASCII without space, 1 to 255 characters)" +
           (std::string(whose) == "--hostname" ? "." : "; give one with --hostname."));
}

// A time stamp of RFC 3339 as RFC 5424 writes it, or a usage error.
PreciseDateTime ParseTimestamp(const std::string& text) {
    const std::optional<PreciseDateTime> stamp = ParseRfc3339(text);
    if (!stamp)
        Refuse("Invalid --timestamp \"" + text +
               "\": write it as 2026-12-14T09:03:07.123456+01:00 (the fraction may be left out, Z stands for UTC, "
               "-00:00 for UTC with the local offset unknown).");
    return *stamp;
}

// "facility.severity" by the names that -f and -s take, or the number of a priority.
std::pair<TIdSyslogFacility, TIdSyslogSeverity> ParsePriority(const std::string& text) {
    const std::size_t dot = text.find('.');
    if (dot != std::string::npos)
        return {ParseFacility(std::string_view(text).substr(0, dot)),
                ParseSeverity(std::string_view(text).substr(dot + 1))};
    unsigned number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || number > 191)
        Refuse("Unknown priority \"" + text +
               "\": give facility.severity, such as local0.info, or a number from 0 "
               "to 191.");
    return {static_cast<TIdSyslogFacility>(number / 8), static_cast<TIdSyslogSeverity>(number % 8)};
}

}  // namespace

std::unique_ptr<CLI::App> MakeCommandLine(SendOptions& options) {
    auto app = NewCommandLine("pulsegram-send", kDescription, kFooter);

    auto* words = app->add_option("MESSAGE", options.words,
                                  "The message text; several words are joined with single spaces. Without it, "
                                  "every line of --input or of standard input is one message.");
    auto* input =
        app->add_option("-i,--input", options.input,
                        "Read the messages from FILE, one per line, instead of standard input (- for standard input).")
            ->type_name("FILE")
            ->check(kInputFile)
            ->excludes(words);
    auto* replay =
        app->add_option(
               "--replay", options.replay,
               "Replay a captured log: each line of FILE (- for standard input) is one message. A syslog line "
               "(RFC 5424, RFC 3164) goes as it is, with no header added; a line with a time stamp and a host "
               "name but no PRI, as /var/log/syslog has them, gets the PRI of -f and -s; any other line gets a "
               "header as --input's lines do.")
            ->type_name("FILE")
            ->check(kInputFile);
    app->add_option("--replay-time", options.replayTime,
                    "What --replay does with the lines' time stamps: keep them; make each one its send time (now); "
                    "or move them all by the run's start minus the first one's time, so that the gaps stay, and "
                    "each round of --count on by the round before (shift). Each is written in its own layout "
                    "(default keep).")
        ->type_name("HOW")
        ->transform(CLI::IsMember({"keep", "now", "shift"}, CLI::ignore_case));
    app->add_option("--replay-speed", options.replaySpeed,
                    "Send --replay's lines with the gaps between their time stamps divided by F (1: as they were "
                    "captured, 10: ten times faster), on a fixed schedule from the start; a line without a stamp "
                    "goes right after the line before. A gap is waited however long: only --duration bounds it.")
        ->type_name("F")
        ->check(RealNumber(0, false));
    auto* templateText =
        app->add_option("--template", options.templateText,
                        "Make each message from this template: text with fields drawn anew for every message, such "
                        "as 'user=${word:users} src=${ipv4:10.0.0.0/8} port=${int:1024..65535}' (the fields are in "
                        "the manual page, TEMPLATES).")
            ->type_name("TEXT")
            ->excludes(words)
            ->excludes(input)
            ->excludes(replay);
    auto* templateFile = app->add_option("--template-file", options.templateFile,
                                         "Make the messages from a template file: header fields, then variants of "
                                         "messages with their weights, as --print-preset prints them.")
                             ->type_name("FILE")
                             ->check(kExistingFile)
                             ->excludes(words)
                             ->excludes(input)
                             ->excludes(replay)
                             ->excludes(templateText);
    app->add_option("--preset", options.preset,
                    "Make the messages in a format that pipelines parse: cef, leef, json, kv, apache, sshd, cisco-asa, "
                    "pan-traffic, fortigate or windows-security (--list-presets, --print-preset).")
        ->type_name("NAME")
        ->excludes(words)
        ->excludes(input)
        ->excludes(replay)
        ->excludes(templateText)
        ->excludes(templateFile);
    app->add_option("--seed", options.seed,
                    "Draw the templates' fields from this seed: the same seed gives the same messages, byte for byte "
                    "with --timestamp; without it a seed is drawn and told in the summary.")
        ->type_name("N")
        ->transform(WholeNumber(0, UINT64_MAX));
    app->add_flag("--list-presets", options.listPresets,
                  "List the presets with what each one makes, and send nothing.");
    app->add_option("--print-preset", options.printPreset,
                    "Print a preset as its template file, to copy and change for --template-file, and send nothing.")
        ->type_name("NAME");
    app->add_option("-H,--host", options.host,
                    "Destination: a host name, an IPv4 or an IPv6 address (default 127.0.0.1).")
        ->type_name("HOST");
    app->add_option("-p,--port", options.port,
                    "Destination port (default 514, 6514 for tls, and 2514 for relp and relp-tls).")
        ->type_name("PORT")
        ->transform(WholeNumber(1, 65535));
    app->add_option("-t,--transport", options.transport,
                    "udp, tcp, tls, relp (rsyslog's RELP, where the receiver confirms every message), relp-tls "
                    "(RELP inside TLS), or unix for the local syslog socket, as logger uses it (default udp).")
        ->type_name("KIND")
        ->transform(CLI::IsMember({"udp", "tcp", "tls", "relp", "relp-tls", "unix"}, CLI::ignore_case));
    app->add_option("--socket", options.socketPath,
                    "unix: the local datagram socket to send to (default /dev/log). RFC 3164 messages go in "
                    "syslog(3)'s layout, without HOSTNAME, as local sockets take them.")
        ->type_name("PATH");
    auto* facility =
        app->add_option("-f,--facility", options.facility,
                        "A number from 0 to 23, a name such as local7, user, kern, mail, daemon, auth or cron, or the "
                        "window's name such as \"Local Use Seven\", in any letter case (default user; every name is "
                        "in the manual page); or a mix drawn for each message, such as local0*3,local4.")
            ->type_name("FACILITY");
    auto* severity =
        app->add_option("-s,--severity", options.severity,
                        "A number from 0 to 7, one of emerg, alert, crit, err, warning, notice, info, debug, or the "
                        "window's name such as \"Warning\", in any letter case (default notice); or a mix drawn for "
                        "each message, such as info*90,warning*8,err*2.")
            ->type_name("SEVERITY");
    app->add_option("--priority", options.priority,
                    "Facility and severity at once, as logger takes them (local0.info), or the priority number "
                    "from 0 to 191.")
        ->type_name("PRIORITY")
        ->excludes(facility)
        ->excludes(severity);
    app->add_option("--format", options.format,
                    "rfc3164 (the window's layout, cut to 1024 bytes) or rfc5424 (default rfc3164).")
        ->type_name("LAYOUT")
        ->transform(CLI::IsMember({"rfc3164", "rfc5424"}, CLI::ignore_case));
    app->add_option("--hostname", options.hostname,
                    "The HOSTNAME field instead of this machine's name: printable US-ASCII without space, 1 to 255 "
                    "characters; a template such as 'fw-${int:001..500}' draws one for each message.")
        ->type_name("NAME");
    app->add_option("--app-name", options.rfc5424.appName,
                    "APP-NAME of rfc5424 (default -); in rfc3164 the TAG before the text, as \"NAME: \" (logger's -t). "
                    "This, --procid and --msgid may be templates too.")
        ->type_name("NAME");
    app->add_option("--procid", options.rfc5424.procId,
                    "PROCID of rfc5424 (default -); in rfc3164 after the TAG, as \"NAME[ID]: \" (logger's -i).")
        ->type_name("ID");
    app->add_option("--msgid", options.rfc5424.msgId, "MSGID of rfc5424 (default -).")->type_name("ID");
    app->add_option("--sd", options.rfc5424.structuredData,
                    "STRUCTURED-DATA of rfc5424, whole SD-ELEMENTs such as '[origin@32473 ip=\"127.0.0.1\"]' "
                    "(default -).")
        ->type_name("ELEMENTS");
    app->add_flag("--bom", options.rfc5424.bom,
                  "Start the MSG of rfc5424 with the UTF-8 byte order mark; MSG must be UTF-8.");
    app->add_option("--max-size", options.maxSize,
                    "Cut rfc5424 messages to BYTES without splitting a UTF-8 character (default: no cut).")
        ->type_name("BYTES")
        ->transform(WholeNumber(1, SIZE_MAX));
    app->add_option("--timestamp", options.timestamp,
                    "Stamp every message with this time, written as 2026-12-14T09:03:07.123456+01:00, instead of "
                    "the clock (rfc3164 takes its local date and time).")
        ->type_name("TIME");
    app->add_option("--framing", options.framing,
                    "lf or octet-counting, for tcp (default lf) and tls (default octet-counting).")
        ->type_name("FRAMING")
        ->transform(CLI::IsMember({"lf", "octet-counting"}, CLI::ignore_case));
    app->add_option("-n,--count", options.count,
                    "Send the message N times; with input lines, go through all of them N times (default 1, and "
                    "without end with --duration).")
        ->type_name("N")
        ->transform(WholeNumber(1, UINT64_MAX));
    app->add_option("-r,--rate", options.rate,
                    "Messages per second, held to a fixed schedule without drift; a sender that fell behind goes "
                    "on at R rather than catch up in a burst (default 0: as fast as possible).")
        ->type_name("R")
        ->check(RealNumber(0, true));
    app->add_option("--duration", options.duration,
                    "End the run after this many seconds, or at the end of --count if that comes first.")
        ->type_name("SECONDS")
        ->check(RealNumber(0, false));
    app->add_option("--size", options.size,
                    "Pad each message with x to BYTES bytes on the wire (without its framing), after the mark of "
                    "--sequence; a longer message stays as it is.")
        ->type_name("BYTES")
        ->transform(WholeNumber(1, kLargestDatagramSent));
    app->add_flag("--skip-empty", options.skipEmpty, "Input lines that are empty are not sent.");
    app->add_option("--connections", options.connections,
                    "Send on N connections at once (UDP: N sockets, each with its own source port); --count and "
                    "--rate count per connection, and each connection numbers its messages from 1, as loggen does.")
        ->type_name("N")
        ->transform(WholeNumber(1, kMostMarkedStreams));
    app->add_flag("--sequence", options.sequence,
                  "Number the messages: message k (from 1) starts with the mark \"k pg:RUN:STREAM:TIME \" (the "
                  "run's id, the connection from 1, the send time in microseconds since 1970 UTC), which relays "
                  "keep and pulsegram-receive counts by.");
    app->add_flag("--sequence-id", options.rfc5424.sequenceId,
                  "Number the messages in RFC 5424's own way: message k (from 1) carries [meta sequenceId=\"k\"] "
                  "after the structured data; after 2147483647 the numbers start again at 1, as RFC 5424 says.");
    app->add_flag("--dry-run", options.dryRun,
                  "Print the exact bytes each message would put on the wire, one message a line with C escapes, "
                  "and send nothing.");
    app->add_option("--connect-timeout", options.connectTimeout,
                    "Seconds that a tcp, tls or relp connection may take to be made, and the close at the end to be "
                    "confirmed by the receiver (default 5).")
        ->type_name("SECONDS")
        ->check(RealNumber(0, false));
    app->add_option("--give-up", options.giveUp,
                    "A receiver that takes nothing for this many seconds loses its connection, and when sending has "
                    "failed for this long, the rest are not tried (default 10).")
        ->type_name("SECONDS")
        ->check(RealNumber(0, false));
    auto* caFile = app->add_option("--ca-file", options.tls.caFile,
                                   "tls, relp-tls: trust the CA certificates of this PEM file instead of the system's.")
                       ->type_name("FILE")
                       ->check(kExistingFile);
    app->add_option("--cert", options.tls.certificateFile,
                    "tls, relp-tls: present this client certificate (PEM, with its chain).")
        ->type_name("FILE")
        ->check(kExistingFile);
    app->add_option("--key", options.tls.keyFile, "tls, relp-tls: the private key of --cert (PEM).")
        ->type_name("FILE")
        ->check(kExistingFile);
    app->add_option("--key-password-file", options.tls.keyPasswordFile,
                    "tls, relp-tls: the password of an encrypted --key is the first line of FILE, a regular file "
                    "whose first line ends within 4 KiB.")
        ->type_name("FILE")
        ->check(kExistingFile);
    app->add_option("--server-name", options.tls.serverName,
                    "tls, relp-tls: the name the receiver's certificate must carry, when it differs from --host.")
        ->type_name("NAME");
    app->add_flag("--insecure", options.tls.insecure,
                  "tls, relp-tls: do not verify the receiver's certificate or name. Prints a warning.")
        ->excludes(caFile);
    app->add_flag("--json", options.json,
                  "At the end, print one JSON object on standard output: sent (printed in a dry run), failed, "
                  "unconfirmed, seconds, messages_per_second, bytes, bytes_per_second, asked_rate and rate_held "
                  "(null without --rate or --replay-speed), seed (null when nothing is drawn), and replay_speed "
                  "with --replay-speed.");
    app->add_option("--stats-interval", options.statsInterval,
                    "Every SECONDS, print the summary line so far on standard error, even when it is not a "
                    "terminal (with --json, one JSON object a line on standard output instead).")
        ->type_name("SECONDS")
        ->check(RealNumber(0, false));
    app->add_flag("-q,--quiet", options.quiet, "No progress line and no summary line; errors are still told.");
    return app;
}

namespace {

bool IsRelp(TransportKind kind) { return kind == TransportKind::Relp || kind == TransportKind::RelpTls; }
// The transports that --framing applies to: a stream of syslog frames.
bool IsFramedStream(TransportKind kind) { return kind == TransportKind::Tcp || kind == TransportKind::Tls; }

// The command line's words, as one message text; none when it gave none (input lines instead).
std::optional<std::string> JoinedWords(const std::vector<std::string>& words) {
    if (words.empty()) return std::nullopt;
    std::string text;
    for (const std::string& word : words) {
        if (&word != &words.front()) text.push_back(' ');
        text += word;
    }
    return text;
}

// Where the messages go: the transport, and a host and port or a local socket.
void PlanDestination(const SendOptions& options, SendPlan& plan) {
    plan.host = CheckedHost(options.host.value_or("127.0.0.1"));
    for (const TransportKind kind : kTransportKinds)
        if (TransportName(kind) == options.transport) plan.transport = kind;
    const bool local = plan.transport == TransportKind::Unix;
    if (local && (options.host || options.port)) Refuse("--host and --port do not apply to unix; give --socket.");
    if (options.socketPath && !local) Refuse("--socket applies to --transport unix.");
    plan.socketPath = options.socketPath.value_or("/dev/log");
    plan.port = options.port.value_or(IsRelp(plan.transport)    ? kRelpPort
                                      : UsesTls(plan.transport) ? kSyslogTlsPort
                                                                : kSyslogPort);
}

void PlanFraming(const SendOptions& options, SendPlan& plan) {
    const bool stream = IsFramedStream(plan.transport);
    if (!options.framing.empty() && IsRelp(plan.transport))
        Refuse("--framing applies to tcp and tls; RELP frames messages itself.");
    if (!options.framing.empty() && !stream)
        Refuse("--framing applies to tcp and tls; UDP carries one message a datagram.");
    plan.framing = options.framing.empty()
                       ? (plan.transport == TransportKind::Tls ? Framing::OctetCounting : Framing::NonTransparent)
                   : options.framing == "lf" ? Framing::NonTransparent
                                             : Framing::OctetCounting;
    // A message given here that the framing cannot carry would fail every time: the command line
    // cannot be run.
    if (plan.text && !plan.text->empty() && stream) {
        try {
            std::string frame;
            AppendFrame(frame, *plan.text, plan.framing);
        } catch (const EMessageRefused& refusal) {
            Refuse(refusal.what());
        }
    }
}

// How long a connection may take, and how long the transport may fail before the run gives up.
void PlanWaits(const SendOptions& options, SendPlan& plan) {
    if (options.connectTimeout && !IsFramedStream(plan.transport) && !IsRelp(plan.transport))
        Refuse("--connect-timeout applies to tcp, tls and relp.");
    plan.connectTimeoutSeconds = options.connectTimeout.value_or(plan.connectTimeoutSeconds);
    plan.giveUpSeconds = options.giveUp;
}

// What each message is: its priority, its layout and the fields of that layout.
void PlanMessage(const SendOptions& options, SendPlan& plan) {
    // A mix is drawn per message by the traffic plan; the plan's own code is the default.
    const auto single = [](const std::optional<std::string>& value) {
        return value && value->find_first_of(",*") == std::string::npos;
    };
    if (single(options.facility)) plan.facility = ParseFacility(*options.facility);
    if (single(options.severity)) plan.severity = ParseSeverity(*options.severity);
    if (options.priority) std::tie(plan.facility, plan.severity) = ParsePriority(*options.priority);
    plan.format = options.format == "rfc5424" ? MessageFormat::Rfc5424 : MessageFormat::Rfc3164;
    // A field drawn from a template is checked for each message it makes; the plan keeps the
    // fixed ones.
    const auto fixed = [](const std::string& value) { return IsTemplateText(value) ? std::string() : value; };
    Rfc5424Fields fields = options.rfc5424;
    fields.appName = fixed(fields.appName);
    fields.procId = fixed(fields.procId);
    fields.msgId = fixed(fields.msgId);
    const bool tagDrawn = IsTemplateText(options.rfc5424.appName) || IsTemplateText(options.rfc5424.procId);
    if (plan.format == MessageFormat::Rfc3164) {
        if (const std::string fault = Rfc3164TagFault(options.rfc5424.appName, options.rfc5424.procId);
            !fault.empty() && !tagDrawn)
            Refuse(fault);
        const std::pair<bool, const char*> rfc5424Only[] = {{!options.rfc5424.msgId.empty(), "--msgid"},
                                                            {!options.rfc5424.structuredData.empty(), "--sd"},
                                                            {options.rfc5424.bom, "--bom"},
                                                            {options.rfc5424.sequenceId, "--sequence-id"},
                                                            {options.maxSize.has_value(), "--max-size"}};
        for (const auto& [given, name] : rfc5424Only)
            if (given)
                Refuse(std::string(name) +
                       " applies to --format rfc5424; rfc3164 messages are the window's, cut to 1024 bytes.");
    }
    const bool local = plan.transport == TransportKind::Unix;
    const bool hostnameDrawn = options.hostname && IsTemplateText(*options.hostname);
    if (!hostnameDrawn) plan.hostname = options.hostname;
    if (local && plan.format == MessageFormat::Rfc3164 && options.hostname)
        Refuse("--hostname does not apply to rfc3164 on a local socket, whose layout has no HOSTNAME.");
    if (plan.format == MessageFormat::Rfc3164 && !local && !hostnameDrawn)
        plan.hostname = CheckedRfc3164Hostname(options.hostname.value_or(SocketLayer::Use()->LocalHostName()),
                                               options.hostname ? "--hostname" : "This machine's name");
    plan.rfc5424 = fields;
    plan.maxSize = options.maxSize.value_or(0);
    if (!options.timestamp.empty()) plan.timestamp = ParseTimestamp(options.timestamp);
}

// How many messages, how fast, how large, over how many connections.
void PlanRun(const SendOptions& options, SendPlan& plan) {
    plan.count = options.count.value_or(options.duration ? UINT64_MAX : 1);
    if (!std::isfinite(options.rate)) Refuse("--rate: must be a number of messages per second.");
    plan.rate = options.rate;
    plan.durationSeconds = options.duration;
    plan.size = options.size.value_or(0);
    if (plan.format == MessageFormat::Rfc3164 && plan.size > 1024)
        Refuse("--size: rfc3164 messages are the window's, cut to 1024 bytes.");
    plan.sequence = options.sequence;
    plan.skipEmpty = options.skipEmpty;
    plan.statsIntervalSeconds = options.statsInterval.value_or(0);
    plan.connections = options.connections;
    if (plan.connections > 1 && !plan.text && (plan.input.empty() || plan.input == "-"))
        Refuse(plan.replay ? "--connections with --replay needs a FILE, which each connection reads for itself."
                           : "--connections with input lines needs --input FILE, which each connection reads for "
                             "itself.");
    if (plan.connections > 1 && options.dryRun) Refuse("--dry-run prints one run; --connections applies to sending.");
    plan.dryRun = options.dryRun;
}

// What makes the messages differ: templates, presets, header fields drawn, mixes; and the seed.
void PlanGeneratedTraffic(const SendOptions& options, SendPlan& plan) {
    plan.traffic = PlanTraffic(options, plan);
    plan.seed = options.seed;
    if (!plan.traffic) return;
    const std::vector<VariantPlan>& variants = plan.traffic->variants;
    const bool templated = std::any_of(variants.begin(), variants.end(),
                                       [](const VariantPlan& variant) { return variant.body.has_value(); });
    if (templated && plan.size > 0)
        Refuse(
            "--size pads a message's text with x, which would break the format of its template; make the "
            "template longer (${hex:N} adds N characters).");
}

// A captured log's lines in place of a message or input lines: what becomes of their stamps, and
// whether their gaps pace the run.
void PlanReplay(const SendOptions& options, SendPlan& plan) {
    if (!options.replay) {
        if (options.replayTime) Refuse("--replay-time applies to --replay, whose lines' time stamps it rewrites.");
        if (options.replaySpeed) Refuse("--replay-speed applies to --replay, whose lines' time stamps pace it.");
        return;
    }
    if (!options.words.empty()) Refuse("--replay sends the lines of its file: give no MESSAGE with it.");
    if (!options.input.empty()) Refuse("--replay and --input both name the lines to send: give one of them.");
    if (options.rfc5424.sequenceId)
        Refuse(
            "--sequence-id numbers the header that pulsegram-send writes, and replayed syslog lines keep "
            "their own: number them with --sequence.");
    if (options.replaySpeed && options.rate > 0)
        Refuse(
            "--replay-speed paces the lines by the gaps between their time stamps, and --rate at a fixed "
            "rate: give one of them.");
    if (options.replaySpeed && !std::isfinite(*options.replaySpeed))
        Refuse("--replay-speed: must be a number, such as 1 for the log's own pace or 10 for ten times faster.");
    const std::string time = options.replayTime.value_or("keep");
    plan.input = *options.replay;
    plan.replay = ReplayPlan{time == "now"     ? ReplayTime::Now
                             : time == "shift" ? ReplayTime::Shift
                                               : ReplayTime::Keep,
                             options.replaySpeed.value_or(0)};
}

void PlanTls(const SendOptions& options, SendPlan& plan) {
    const std::pair<bool, const char*> tlsOnly[] = {{!options.tls.caFile.empty(), "--ca-file"},
                                                    {!options.tls.certificateFile.empty(), "--cert"},
                                                    {!options.tls.keyFile.empty(), "--key"},
                                                    {!options.tls.keyPasswordFile.empty(), "--key-password-file"},
                                                    {!options.tls.serverName.empty(), "--server-name"},
                                                    {options.tls.insecure, "--insecure"}};
    for (const auto& [given, name] : tlsOnly)
        if (given && !UsesTls(plan.transport)) Refuse(std::string(name) + " applies to --transport tls and relp-tls.");
    if (options.tls.certificateFile.empty() != options.tls.keyFile.empty())
        Refuse("--cert and --key go together: a client certificate needs its private key.");
    if (!options.tls.keyPasswordFile.empty() && options.tls.keyFile.empty()) Refuse("--key-password-file needs --key.");
    plan.tls = options.tls;
}

}  // namespace

SendPlan MakePlan(const SendOptions& options) {
    SendPlan plan;
    plan.text = JoinedWords(options.words);
    plan.input = options.input;
    PlanReplay(options, plan);
    PlanDestination(options, plan);
    PlanFraming(options, plan);
    PlanWaits(options, plan);
    PlanMessage(options, plan);
    PlanRun(options, plan);
    PlanGeneratedTraffic(options, plan);
    PlanTls(options, plan);
    plan.json = options.json;
    plan.quiet = options.quiet;
    return plan;
}

CommandLine ReadCommandLine(int argc, const char* const* argv) {
    return ReadCommandLineBy(MakeCommandLine, MakePlan, argc, argv, PresetListing);
}

}  // namespace pulsegram
