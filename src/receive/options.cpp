/*
 * Turns the command line of pulsegram-receive into a plan for the run, in two steps.
 * MakeCommandLine ties each option to a field of ReceiveOptions and has the parser check single
 * values; MakePlan then judges the options together, fills in the defaults and throws EUsageError
 * for combinations that cannot run. The parser's checks matter to the second step, which treats
 * any word it does not compare against as the remaining choice. The same table also feeds the
 * manual page, so help texts are written for both.
 */
#include "receive/options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <utility>

#include "command_line/numbers.h"
#include "command_line/parse.h"
#include "syslog/framing/stream_deframer.h"

namespace pulsegram {
namespace {

constexpr const char* kDescription =
    "Receives syslog messages over UDP, TCP and TLS (octet counting or LF framing, told apart per connection) and "
    "shows each as it arrives; counts numbered messages for loss, duplicates, order and latency, per stream of "
    "each sender. Numbers are read only from marks a sender put there: pulsegram-send --sequence's \"N "
    "pg:RUN:STREAM:TIME\", RFC 5424's [meta sequenceId=\"N\"], loggen's \"seq: NNNNNNNNNN\" and tcpflood's "
    "\"msgnum:NNNNNNNN:\" (both counted from 0), and a bare first word only with --first-word.";

// These statuses are a promise to scripts, so a change in how a run is judged has to be told here
// too.
constexpr const char* kFooter =
    "Exit status: 0 when the run ended and no number is missing or doubled, 1 when one is, when a message may have "
    "been lost on the way in (kernel drops, a broken or refused connection, a message cut off at the end, a failed "
    "TLS handshake), when the message lines could not be written or a listener could not be opened, 2 for a command "
    "line that cannot be run or TLS files that cannot be used.";

// Stands in when --max-connections was not given; the option's help text and its manual entry
// state the same number in words, so they change together. MakePlan hands it on without looking at
// the system's limit of open files.
constexpr std::size_t kDefaultMaxConnections = 10000;

}  // namespace

// The app keeps references to the fields of options, so options must stay alive and in place until
// parsing is over. Nothing is read from the command line here, which lets the manual's generator
// call it with an empty ReceiveOptions just to list the options.
std::unique_ptr<CLI::App> MakeCommandLine(ReceiveOptions& options) {
    auto app = NewCommandLine("pulsegram-receive", kDescription, kFooter);

    // The pointers to these three options are kept because --listen below has to name them as
    // excluded, so they must be added before it.
    auto* transport =
        app->add_option("-t,--transport", options.transport, "udp (the default), tcp or tls (needs --cert and --key).")
            ->type_name("KIND")
            ->check(CLI::IsMember({"udp", "tcp", "tls"}));
    auto* host = app->add_option("-H,--host", options.host,
                                 "The address to listen on; 127.0.0.1 by default, so that nothing beyond this machine "
                                 "can send unless asked: 0.0.0.0 or :: for every address (an IPv6 address may stand "
                                 "in brackets).")
                     ->type_name("ADDRESS");
    auto* port = app->add_option("-p,--port", options.port, "The port to listen on; 514 by default, 6514 for tls.")
                     ->type_name("PORT")
                     ->transform(WholeNumber(1, 65535));
    app->add_option("--listen", options.listen,
                    "A listener as a URL, such as udp://0.0.0.0:514, tcp://[::1]:1514 or tls://127.0.0.1:6514 (the "
                    "port may be left out for 514, 6514 for tls); repeat it for several in one run, in place of -t, "
                    "-H and -p.")
        ->type_name("URL")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->excludes(transport)
        ->excludes(host)
        ->excludes(port);
    // The lower bound of 1 leaves 0 free to mean "not given" in MakePlan. The upper one is 1 <<
    // 30, that is 1073741824 bytes or 1 GiB.
    app->add_option("--max-size", options.maxSize,
                    "The longest message taken, in bytes; 65536 by default. A connection that announces or sends a "
                    "longer one is closed with a line that says so, and a longer datagram is not counted.")
        ->type_name("BYTES")
        ->transform(WholeNumber(1, 1 << 30));
    // MakePlan compares this with "json" alone and takes the rest as text, so a new format needs a
    // branch there as well as a word in this list.
    app->add_option("--output-format", options.outputFormat,
                    "text (the default): each message as it arrived, one line, control bytes as C escapes; json: one "
                    "object a line with the fields read (an RFC 3164 time stamp as written), the number, the peer, "
                    "the transport and the time of arrival; a byte that is no UTF-8 shows as U+FFFD, and the "
                    "message's bytes then come whole as raw_base64.")
        ->type_name("FORMAT")
        ->check(CLI::IsMember({"text", "json"}));
    app->add_option("-o,--output", options.output, "Writes the message lines to this file instead of standard output.")
        ->type_name("FILE");
    app->add_flag("-q,--quiet", options.quiet,
                  "Neither message lines on standard output nor the status line; lines asked for with --output "
                  "still go to their file, and the summary still comes.");
    app->add_flag("--json", options.json,
                  "The summary also as one JSON object on standard output; the message lines then go only to "
                  "--output.");
    // As with the format, only peer and all are compared later and whatever else passes counts as
    // sender.
    app->add_option("--by", options.by,
                    "What makes a stream whose numbers are checked: sender (the default: the run and connection "
                    "of pulsegram-send's mark; loggen's host, thread and runid; host, app-name and procid for a meta "
                    "sequenceId; host and app-name for other numbers), peer (the address and port it came from) or "
                    "all (one stream).")
        ->type_name("KEY")
        ->check(CLI::IsMember({"sender", "peer", "all"}));
    app->add_flag("--first-word", options.firstWord,
                  "Also take a decimal first word of the text (\"42 hello\") for a message's number where it has no "
                  "mark; without it, ordinary text that starts with digits is never taken for one.");
    app->add_option("--expect", options.expect,
                    "Each stream must bring the numbers 1 to N; the run ends as soon as every stream seen has.")
        ->type_name("N")
        ->transform(WholeNumber(1, UINT64_MAX / 2));
    app->add_option("--idle-timeout", options.idleTimeout,
                    "Ends the run when no message has arrived for this many seconds; bytes that end no message "
                    "do not count.")
        ->type_name("SECONDS")
        ->check(RealNumber(0, false));
    app->add_option("--duration", options.duration, "Ends the run after this many seconds.")
        ->type_name("SECONDS")
        ->check(RealNumber(0, false));
    app->add_option(
           "--stats-interval", options.statsInterval,
           "Every SECONDS, print the counts so far on standard error, even when it is not a terminal: "
           "the time since listening began, the rate of the interval, missing so far (below the highest "
           "number each stream has brought), duplicates, faults and latency (with --json, one JSON object a line "
           "on standard output instead, \"interval\":true, before the summary's).")
        ->type_name("SECONDS")
        ->check(RealNumber(0, false));
    // Starts at 1 for the same reason as --max-size: 0 is how MakePlan sees that the option is
    // absent.
    app->add_option("--max-connections", options.maxConnections,
                    "Connections open at once; one more is closed as it comes, and the summary counts it. 10000 by "
                    "default, or what the system's limit of open files allows.")
        ->type_name("N")
        ->transform(WholeNumber(1, 1000000));
    // The file options write straight into options.tls, so that MakePlan can pass the group on in
    // one copy. Only their names are taken here; whether they are needed or allowed depends on the
    // listeners, which are not known until the whole line is parsed.
    app->add_option("--cert", options.tls.certificateFile,
                    "tls: the receiver's certificate (PEM, with its chain), which senders verify.")
        ->type_name("FILE");
    app->add_option("--key", options.tls.keyFile, "tls: the private key of --cert (PEM).")->type_name("FILE");
    app->add_option("--key-password-file", options.tls.keyPasswordFile,
                    "tls: the password of an encrypted --key is the first line of FILE, a regular file whose first "
                    "line ends within 4 KiB.")
        ->type_name("FILE");
    app->add_option("--ca-file", options.tls.caFile,
                    "tls: every sender must present a certificate from a CA of this PEM file (mutual TLS); one "
                    "without is refused, reported and counted.")
        ->type_name("FILE");
    app->add_option("--handshake-timeout", options.handshakeTimeout,
                    "tls: a connection whose handshake is not done within this many seconds, or whose sender leaves "
                    "what the session must send it untaken for as long, is closed, reported and counted; 10 by "
                    "default.")
        ->type_name("SECONDS")
        ->check(RealNumber(0, false));
    return app;
}

// Expects options that went through the parser's checks. The listeners come first because the TLS
// rules depend on them; the plan it returns has at least one.
ReceivePlan MakePlan(const ReceiveOptions& options) {
    ReceivePlan plan;
    if (options.listen.empty()) {
        std::string host = options.host;
        // "[::1]" becomes "::1", the form without brackets that ListenAddress holds. A bare "::1"
        // is fine here, unlike in a URL, since the port comes as an option of its own.
        if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
        if (host.empty()) throw EUsageError("--host is empty: give an address to listen on.");
        // Anything but udp and tcp falls to TLS, which holds only because the parser lets no
        // fourth word through.
        const ListenTransport transport = options.transport == "udp"   ? ListenTransport::Udp
                                          : options.transport == "tcp" ? ListenTransport::Tcp
                                                                       : ListenTransport::Tls;
        // Without -p the port follows the transport: "-t tls" alone listens on 6514, "-t tcp" on
        // 514.
        plan.listeners.push_back({transport, host, options.port.value_or(DefaultPort(transport))});
    }
    // Does nothing when the single listener was built above, as the list is then empty. A URL that
    // cannot be read throws from here under the name --listen.
    for (const std::string& url : options.listen) plan.listeners.push_back(ParseListenUrl(url));
    // One TLS listener among several is enough to allow, and to require, the TLS options; the same
    // certificate and key then serve every TLS listener of the run.
    const bool tls = std::any_of(plan.listeners.begin(), plan.listeners.end(), [](const ListenAddress& address) {
        return address.transport == ListenTransport::Tls;
    });
    // Pairs whether each option was given with its name for the error. With several misplaced, the
    // first in this order is the one named. An option added for TLS alone belongs in this table,
    // or it would be ignored silently on a run without TLS.
    const std::pair<bool, const char*> tlsOnly[] = {{!options.tls.certificateFile.empty(), "--cert"},
                                                    {!options.tls.keyFile.empty(), "--key"},
                                                    {!options.tls.keyPasswordFile.empty(), "--key-password-file"},
                                                    {!options.tls.caFile.empty(), "--ca-file"},
                                                    {options.handshakeTimeout.has_value(), "--handshake-timeout"}};
    for (const auto& [given, name] : tlsOnly)
        if (given && !tls)
            throw EUsageError(std::string(name) + " applies to a TLS listener (-t tls or --listen tls://...).");
    // Only these two are required: a key may have no password, and without --ca-file no sender has
    // to present a certificate.
    if (tls && (options.tls.certificateFile.empty() || options.tls.keyFile.empty()))
        throw EUsageError("A TLS listener needs the receiver's certificate (--cert) and its private key (--key).");
    if (tls) plan.tls = options.tls;
    // The default is the value the plan was created with, so it is not repeated here.
    plan.handshakeTimeoutSeconds = options.handshakeTimeout.value_or(plan.handshakeTimeoutSeconds);
    plan.maxSize = options.maxSize > 0 ? options.maxSize : kDefaultMaxMessageBytes;
    // Both would put JSON objects on standard output, where a reader could not tell messages from
    // the summary. Text lines with --json are no error: they are just left out below.
    if (options.json && options.output.empty() && !options.quiet && options.outputFormat == "json")
        throw EUsageError(
            "--json writes the summary to standard output: give the message lines a file with --output, or -q.");
    // -q quiets the terminal; lines asked for in a file still go there.
    plan.lines = options.output.empty() && (options.quiet || options.json) ? LineFormat::None
                 : options.outputFormat == "json"                          ? LineFormat::Json
                                                                           : LineFormat::Text;
    plan.output = options.output;
    plan.quiet = options.quiet;
    plan.json = options.json;
    // Sender is the fallback, matching the default the help text gives.
    plan.by = options.by == "peer" ? StreamKey::Peer : options.by == "all" ? StreamKey::All : StreamKey::Sender;
    plan.expect = options.expect;
    plan.firstWord = options.firstWord;
    plan.idleTimeoutSeconds = options.idleTimeout;
    plan.durationSeconds = options.duration;
    plan.statsIntervalSeconds = options.statsInterval;
    // For example, no option gives 10000 and "--max-connections 50" gives 50.
    plan.maxConnections = options.maxConnections > 0 ? options.maxConnections : kDefaultMaxConnections;
    return plan;
}

// Hands over both steps as functions, so that the plan is made from the same ReceiveOptions the
// parser filled.
CommandLine ReadCommandLine(int argc, const char* const* argv) {
    return ReadCommandLineBy(MakeCommandLine, MakePlan, argc, argv);
}

}  // namespace pulsegram
