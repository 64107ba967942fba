#include "receive/options.h"

#include <CLI/CLI.hpp>

#include "command_line/numbers.h"
#include "command_line/parse.h"
#include "config.h"
#include "syslog/stream_deframer.h"

namespace pulsegram {
namespace {

constexpr const char* kDescription =
    "Receives syslog messages over UDP and TCP (octet counting or LF framing, told apart per connection) and shows "
    "each as it arrives; counts numbered messages (RFC 5424's [meta sequenceId=\"N\"] or a number as the first "
    "word of the text, as pulsegram-send --sequence writes them) for loss, duplicates, order and latency, per "
    "stream of each sender.";

constexpr const char* kFooter =
    "Exit status: 0 when the run ended and no number is missing or doubled, 1 when one is, when a message may have "
    "been lost on the way in (kernel drops, a broken or refused connection) or a listener could not be opened, 2 "
    "for a command line that cannot be run.";

constexpr std::size_t kDefaultMaxConnections = 10000;

}  // namespace

std::unique_ptr<CLI::App> MakeCommandLine(ReceiveOptions& options) {
    auto app = std::make_unique<CLI::App>(kDescription, "pulsegram-receive");
    app->footer(kFooter);
    app->set_version_flag("-V,--version", std::string("pulsegram-receive ") + config::kVersion);
    app->get_formatter()->column_width(34);
    app->option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);

    auto* transport = app->add_option("-t,--transport", options.transport, "udp (the default) or tcp.")
                          ->type_name("KIND")
                          ->check(CLI::IsMember({"udp", "tcp"}));
    auto* host = app->add_option("-H,--host", options.host,
                                 "The address to listen on; 127.0.0.1 by default, so that nothing beyond this machine "
                                 "can send unless asked: 0.0.0.0 or :: for every address (an IPv6 address may stand "
                                 "in brackets).")
                     ->type_name("ADDRESS");
    auto* port = app->add_option("-p,--port", options.port, "The port to listen on; 514 by default.")
                     ->type_name("PORT")
                     ->transform(WholeNumber(1, 65535));
    app->add_option("--listen", options.listen,
                    "A listener as a URL, such as udp://0.0.0.0:514 or tcp://[::1]:1514 (the port may be left out "
                    "for 514); repeat it for several in one run, in place of -t, -H and -p.")
        ->type_name("URL")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->excludes(transport)
        ->excludes(host)
        ->excludes(port);
    app->add_option("--max-size", options.maxSize,
                    "The longest message taken, in bytes; 65536 by default. A connection that announces or sends a "
                    "longer one is closed with a line that says so, and a longer datagram is not counted.")
        ->type_name("BYTES")
        ->transform(WholeNumber(1, 1 << 30));
    app->add_option("--output-format", options.outputFormat,
                    "text (the default): each message as it arrived, one line, control bytes as C escapes; json: one "
                    "object a line with the fields read, the number, the peer, the transport and the time of "
                    "arrival.")
        ->type_name("FORMAT")
        ->check(CLI::IsMember({"text", "json"}));
    app->add_option("-o,--output", options.output, "Writes the message lines to this file instead of standard output.")
        ->type_name("FILE");
    app->add_flag("-q,--quiet", options.quiet, "Neither message lines nor the status line; the summary still comes.");
    app->add_flag("--json", options.json,
                  "The summary also as one JSON object on standard output; the message lines then go only to "
                  "--output.");
    app->add_option("--by", options.by,
                    "What makes a stream whose numbers are checked: sender (the default: host, app-name and procid), "
                    "peer (the address and port it came from) or all (one stream).")
        ->type_name("KEY")
        ->check(CLI::IsMember({"sender", "peer", "all"}));
    app->add_option("--expect", options.expect,
                    "Each stream must bring the numbers 1 to N; the run ends as soon as every stream seen has.")
        ->type_name("N")
        ->transform(WholeNumber(1, UINT64_MAX / 2));
    app->add_option("--idle-timeout", options.idleTimeout,
                    "Ends the run when nothing has arrived for this many seconds.")
        ->type_name("SECONDS")
        ->check(RealNumber(0, false));
    app->add_option("--duration", options.duration, "Ends the run after this many seconds.")
        ->type_name("SECONDS")
        ->check(RealNumber(0, false));
    app->add_option("--max-connections", options.maxConnections,
                    "Connections open at once; one more is closed as it comes, and the summary counts it. 10000 by "
                    "default, or what the system's limit of open files allows.")
        ->type_name("N")
        ->transform(WholeNumber(1, 1000000));
    return app;
}

ReceivePlan MakePlan(const ReceiveOptions& options) {
    ReceivePlan plan;
    if (options.listen.empty()) {
        std::string host = options.host;
        if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
        if (host.empty()) throw EUsageError("--host is empty: give an address to listen on.");
        plan.listeners.push_back({options.transport == "udp" ? ListenTransport::Udp : ListenTransport::Tcp, host,
                                  options.port.value_or(kDefaultPort)});
    }
    for (const std::string& url : options.listen) plan.listeners.push_back(ParseListenUrl(url));
    plan.maxSize = options.maxSize > 0 ? options.maxSize : kDefaultMaxMessageBytes;
    if (options.json && options.output.empty() && !options.quiet && options.outputFormat == "json")
        throw EUsageError(
            "--json writes the summary to standard output: give the message lines a file with --output, or -q.");
    plan.lines = options.quiet || (options.json && options.output.empty()) ? LineFormat::None
                 : options.outputFormat == "json"                          ? LineFormat::Json
                                                                           : LineFormat::Text;
    plan.output = options.output;
    plan.quiet = options.quiet;
    plan.json = options.json;
    plan.by = options.by == "peer" ? StreamKey::Peer : options.by == "all" ? StreamKey::All : StreamKey::Sender;
    plan.expect = options.expect;
    plan.idleTimeoutSeconds = options.idleTimeout;
    plan.durationSeconds = options.duration;
    plan.maxConnections = options.maxConnections > 0 ? options.maxConnections : kDefaultMaxConnections;
    return plan;
}

CommandLine ReadCommandLine(int argc, const char* const* argv) {
    ReceiveOptions options;
    const std::unique_ptr<CLI::App> app = MakeCommandLine(options);
    if (std::optional<std::string> text = ParseOrTell(*app, argc, argv)) return {std::nullopt, std::move(*text)};
    return {MakePlan(options), ""};
}

}  // namespace pulsegram
