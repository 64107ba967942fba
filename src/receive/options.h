#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "command_line/program_frame.h"
#include "command_line/usage_error.h"
#include "receive/counting_choices.h"
#include "receive/listen_address.h"
#include "syslog/net/tls_context.h"

namespace CLI {
class App;
}

namespace pulsegram {

// The options as the command line gives them, before they are checked.
struct ReceiveOptions {
    std::string transport = "udp";
    std::string host = "127.0.0.1";
    std::optional<std::uint16_t> port;
    std::vector<std::string> listen;
    std::size_t maxSize = 0;
    std::string outputFormat = "text";
    std::string output;
    bool quiet = false;
    bool json = false;
    std::string by = "sender";
    std::optional<std::uint64_t> expect;
    bool firstWord = false;
    std::optional<double> idleTimeout;
    std::optional<double> duration;
    std::optional<double> statsInterval;
    std::size_t maxConnections = 0;
    // caFile: the CA whose client certificates are required.
    TlsSettings tls;
    std::optional<double> handshakeTimeout;
};

// What a run does, checked.
struct ReceivePlan {
    std::vector<ListenAddress> listeners;
    std::size_t maxSize = 0;
    LineFormat lines = LineFormat::Text;
    // The per-message lines go there instead of standard output.
    std::string output;
    bool quiet = false;
    bool json = false;
    StreamKey by = StreamKey::Sender;
    std::optional<std::uint64_t> expect;
    // A bare decimal first word of the text is a number too.
    bool firstWord = false;
    std::optional<double> idleTimeoutSeconds;
    std::optional<double> durationSeconds;
    std::optional<double> statsIntervalSeconds;
    std::size_t maxConnections = 0;
    // For the TLS listeners; none without them.
    std::optional<TlsSettings> tls;
    double handshakeTimeoutSeconds = 10;
};

// The command line's one table of options, bound to options; --help, the usage errors and the
// manual page are all made from it.
std::unique_ptr<CLI::App> MakeCommandLine(ReceiveOptions& options);

// Checks the options against each other; EUsageError names the fault.
ReceivePlan MakePlan(const ReceiveOptions& options);

// A plan to run, or a text to print (help, version). A bad command line is an EUsageError.
using CommandLine = CommandLineOf<ReceivePlan>;
CommandLine ReadCommandLine(int argc, const char* const* argv);

}  // namespace pulsegram
