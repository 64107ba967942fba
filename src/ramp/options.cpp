#include "ramp/options.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>

#include "command_line/numbers.h"
#include "command_line/parse.h"
#include "command_line/usage_error.h"
#include "receive/counting.h"
#include "send/traffic_plan.h"

namespace pulsegram {
namespace {

constexpr const char* kDescription =
    "Finds the rate at which a syslog pipeline starts losing messages: sends through it at a series of rates, each "
    "held for a step's time and repeated, counts at its far end what each step's messages became (lost, doubled, "
    "late, how late), and names the highest rate that lost nothing and the first that lost. Each message carries "
    "its step, so that a pulsegram-receive on another machine can count the steps alone.";

constexpr const char* kFooter =
    "Exit status: 0 when every step reached its rate and lost nothing, 1 when any step lost a message, fell short "
    "of its rate or could not send (the limit is then in the table), 2 for a command line that cannot be run, 130 "
    "after Ctrl-C.";

// The most steps of a ramp, repeats included: each keeps its own latencies at the far end.
constexpr std::size_t kMostSteps = MessageCounter::kMostSteps;

[[noreturn]] void Refuse(const std::string& text) { throw EUsageError(text); }

// The options of pulsegram-send that a ramp sets itself (where, how many, how fast, numbered),
// or that make no steady stream of messages to step (input lines, replay, a dry run).
constexpr const char* kSendOptionsNotForARamp[] = {
    "--input",       "--replay",   "--replay-time", "--replay-speed", "--host",           "--port",
    "--transport",   "--socket",   "--count",       "--rate",         "--duration",       "--skip-empty",
    "--connections", "--sequence", "--dry-run",     "--json",         "--stats-interval",
};

std::uint64_t ParseRate(const std::string& text, const std::string& whole) {
    std::uint64_t rate = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), rate);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || rate == 0)
        Refuse("--rates \"" + whole +
               "\": each rate is a whole number of messages a second from 1; write FROM:TO:STEP (1000:10000:1000) or "
               "a list (1000,2000,5000).");
    return rate;
}

// A word as a shell reads it back: as it is when nothing in it is special, else in single quotes.
std::string ShellWord(const std::string& word) {
    if (!word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                                                "-_./:=,@%+") == std::string::npos)
        return word;
    std::string quoted = "'";
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string CommandLineText(int argc, const char* const* argv) {
    std::string text = "pulsegram-ramp";
    for (int i = 1; i < argc; ++i) text += " " + ShellWord(argv[i]);
    return text;
}

RampPlan MakeRampPlan(RampOptions options) {
    if (options.to.empty()) Refuse("--to is needed: the pipeline's input, such as udp://127.0.0.1:514.");
    if (options.rates.empty()) Refuse("--rates is needed: FROM:TO:STEP (1000:10000:1000) or a list (1000,2000,5000).");
    RampPlan plan;
    const ListenAddress to = ParseListenUrl(options.to, "--to");
    options.send.transport = std::string(TransportName(to.transport));
    options.send.host = to.host;
    options.send.port = to.port;
    options.send.sequence = true;
    const SendOptions& send = options.send;
    if (send.words.empty() && !send.templateText && send.templateFile.empty() && send.preset.empty())
        options.send.words = {"pulsegram-ramp", "test", "message"};
    // Each step sets its own count and rate.
    options.send.count = 1;
    plan.send = MakePlan(options.send);
    plan.to = ListenAddressText(to);
    if (!options.listen.empty()) plan.listen = ParseListenUrl(options.listen);
    const TlsSettings& listenTls = options.listenTls;
    if (plan.listen && plan.listen->transport == ListenTransport::Tls) {
        if (listenTls.certificateFile.empty() || listenTls.keyFile.empty())
            Refuse(
                "--listen tls:// needs --listen-cert and --listen-key: the certificate and key the listener presents.");
        plan.listenTls = listenTls;
    } else {
        const std::pair<bool, const char*> tlsOnly[] = {
            {!listenTls.certificateFile.empty(), "--listen-cert"},
            {!listenTls.keyFile.empty(), "--listen-key"},
            {!listenTls.keyPasswordFile.empty(), "--listen-key-password-file"},
            {!listenTls.caFile.empty(), "--listen-ca-file"}};
        for (const auto& [given, name] : tlsOnly)
            if (given) Refuse(std::string(name) + " applies to --listen tls://.");
    }
    plan.rates = ParseRates(options.rates);
    plan.stepSeconds = options.stepTime;
    plan.repeats = options.repeat;
    plan.drainSeconds = options.drain;
    if (plan.rates.size() * plan.repeats > kMostSteps)
        Refuse("--rates and --repeat make " + std::to_string(plan.rates.size() * plan.repeats) +
               " steps; a ramp has at most " + std::to_string(kMostSteps) + ".");
    for (const std::uint64_t rate : plan.rates)
        if (std::llround(static_cast<double>(rate) * plan.stepSeconds) < 1)
            Refuse("--step-time: a step at " + std::to_string(rate) + "/s would send no message; make it longer.");
    plan.outputs = options.outputs;
    return plan;
}

}  // namespace

std::vector<std::uint64_t> ParseRates(const std::string& text) {
    std::vector<std::uint64_t> rates;
    if (text.find(':') != std::string::npos) {
        const std::size_t first = text.find(':');
        const std::size_t second = text.find(':', first + 1);
        if (second == std::string::npos || text.find(':', second + 1) != std::string::npos)
            Refuse("--rates \"" + text + "\": write FROM:TO:STEP, such as 1000:10000:1000.");
        const std::uint64_t from = ParseRate(text.substr(0, first), text);
        const std::uint64_t to = ParseRate(text.substr(first + 1, second - first - 1), text);
        const std::uint64_t step = ParseRate(text.substr(second + 1), text);
        if (to < from) Refuse("--rates \"" + text + "\": the last rate is below the first.");
        if ((to - from) / step + 1 > kMostSteps)
            Refuse("--rates \"" + text + "\": more than " + std::to_string(kMostSteps) + " steps.");
        for (std::uint64_t rate = from; rate <= to; rate += step) rates.push_back(rate);
        return rates;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        rates.push_back(ParseRate(text.substr(start, comma - start), text));
        if (rates.size() > kMostSteps)
            Refuse("--rates \"" + text + "\": more than " + std::to_string(kMostSteps) + " steps.");
        if (comma == std::string::npos) return rates;
        start = comma + 1;
    }
}

std::unique_ptr<CLI::App> MakeCommandLine(RampOptions& options) {
    std::unique_ptr<CLI::App> app = pulsegram::MakeCommandLine(options.send);
    app->name("pulsegram-ramp");
    app->description(kDescription);
    app->footer(kFooter);
    for (const char* name : kSendOptionsNotForARamp) app->remove_option(app->get_option(name));
    // What pulsegram-send says of these is of its own run.
    app->get_option("MESSAGE")->description(
        "The text of every step's messages; several words are joined with single spaces (default: "
        "pulsegram-ramp test message, unless --template, --template-file or --preset makes them).");
    app->get_option("--quiet")->description("No progress line; the table and the faults are still told.");
    app->get_option("--server-name")
        ->description("tls: the name the receiver's certificate must carry, when it differs from --to's host.");
    auto* to = app->add_option("--to", options.to,
                               "The pipeline's input, where the messages go: udp://HOST:PORT, tcp://HOST:PORT or "
                               "tls://HOST:PORT (IPv6 in brackets).")
                   ->type_name("URL");
    app->add_option("--listen", options.listen,
                    "The pipeline's output, where the ramp counts what arrives: udp://127.0.0.1:PORT, "
                    "tcp://127.0.0.1:PORT or tls://127.0.0.1:PORT (with --listen-cert and --listen-key). Without it "
                    "the ramp only sends, and pulsegram-receive counts at the far end.")
        ->type_name("URL")
        ->needs(to);
    app->add_option("--listen-cert", options.listenTls.certificateFile,
                    "--listen tls://: the certificate the listener presents (PEM, with its chain).")
        ->type_name("FILE")
        ->check(CLI::ExistingFile);
    app->add_option("--listen-key", options.listenTls.keyFile,
                    "--listen tls://: the private key of --listen-cert (PEM).")
        ->type_name("FILE")
        ->check(CLI::ExistingFile);
    app->add_option("--listen-key-password-file", options.listenTls.keyPasswordFile,
                    "--listen tls://: the password of an encrypted --listen-key is the first line of FILE.")
        ->type_name("FILE")
        ->check(CLI::ExistingFile);
    app->add_option("--listen-ca-file", options.listenTls.caFile,
                    "--listen tls://: take only senders (the pipeline's last hop) with a certificate from the CAs of "
                    "this PEM file (mutual TLS).")
        ->type_name("FILE")
        ->check(CLI::ExistingFile);
    app->add_option("--rates", options.rates,
                    "The rates of the steps, messages a second: FROM:TO:STEP (1000:10000:1000) or a list "
                    "(1000,2000,5000), in the order given.")
        ->type_name("RATES");
    app->add_option("--step-time", options.stepTime, "How long each step sends, seconds (default 10).")
        ->type_name("SECONDS")
        ->check(RealNumber(0, false));
    app->add_option("--repeat", options.repeat, "Go through the rates K times (default 1).")
        ->type_name("K")
        ->transform(WholeNumber(1, kMostSteps));
    app->add_option("--drain", options.drain,
                    "After a step's last message, wait until nothing has arrived for this long (or every message "
                    "has) before the next step, seconds (default 2). What still comes after is counted as late.")
        ->type_name("SECONDS")
        ->check(RealNumber(0, true));
    app->add_flag("--json", options.outputs.json, "Print the ramp as one JSON object on standard output at the end.");
    app->add_option("--csv", options.outputs.csvFile, "Write the table as CSV to FILE.")->type_name("FILE");
    app->add_option("--report", options.outputs.reportFile,
                    "Write a self-contained HTML report to FILE: the table, loss and latency against the rate, "
                    "the limit marked.")
        ->type_name("FILE");
    app->add_option("--join", options.join,
                    "Join a ramp that only sent (its --json) to what pulsegram-receive counted at the far end (its "
                    "--json), and tell the ramp as if it had listened itself.")
        ->type_name("RAMP.json RECEIVE.json")
        ->expected(2)
        ->excludes(to);
    return app;
}

RampCommandLine ReadRampCommandLine(int argc, const char* const* argv) {
    RampOptions options;
    const std::unique_ptr<CLI::App> app = MakeCommandLine(options);
    if (std::optional<std::string> text = ParseOrTell(*app, argc, argv)) return {std::nullopt, std::nullopt, *text};
    if (std::optional<std::string> text = PresetListing(options.send)) return {std::nullopt, std::nullopt, *text};
    if (!options.join.empty()) return {std::nullopt, JoinPlan{options.join[0], options.join[1], options.outputs}, ""};
    RampPlan plan = MakeRampPlan(std::move(options));
    plan.commandLine = CommandLineText(argc, argv);
    return {std::move(plan), std::nullopt, ""};
}

}  // namespace pulsegram
