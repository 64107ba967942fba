#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "command_line/program_frame.h"
#include "receive/listen_address.h"
#include "send/options.h"

namespace CLI {
class App;
}

namespace pulsegram {

// Where a ramp is told besides the terminal's table: --json, --csv FILE, --report FILE (empty
// for none).
struct RampOutputs {
    bool json = false;
    std::string csvFile;
    std::string reportFile;
};

// The options as the command line gives them, before they are checked: the message options of
// pulsegram-send that apply to a ramp, and the ramp's own.
struct RampOptions {
    SendOptions send;
    std::string to;
    std::string listen;
    // The TLS listener's side of --listen tls://.
    TlsSettings listenTls;
    std::string rates;
    double stepTime = 10;
    std::uint32_t repeat = 1;
    double drain = 2;
    RampOutputs outputs;
    // The ramp's own JSON and pulsegram-receive's, made apart on two machines, to join.
    std::vector<std::string> join;
};

// What a ramp does, checked.
struct RampPlan {
    // The plan of every step's sending but its count and rate, which each step sets.
    SendPlan send;
    // As given, for the outputs.
    std::string to;
    // The far end of the pipeline, where the ramp counts what arrives; none for a ramp that only
    // sends (its receiver on another machine).
    std::optional<ListenAddress> listen;
    // Its certificate and key (and the CAs a sender's must come from), for tls://.
    std::optional<TlsSettings> listenTls;
    // The rates of one round, messages a second, in the order they go.
    std::vector<std::uint64_t> rates;
    double stepSeconds = 10;
    std::uint32_t repeats = 1;
    double drainSeconds = 2;
    RampOutputs outputs;
    // The command line as typed, for the outputs.
    std::string commandLine;
};

// A ramp already run, on two machines: the ramp's JSON (--json of a ramp that only sent) and
// pulsegram-receive's (--json) from the far end, to join into one table.
struct JoinPlan {
    std::string rampJson;
    std::string receiveJson;
    RampOutputs outputs;
};

// The rates of --rates: "FROM:TO:STEP" (1000:10000:1000) or a list (1000,2000,5000), each a whole
// number of messages a second from 1; anything else is an EUsageError.
std::vector<std::uint64_t> ParseRates(const std::string& text);

// The command line's one table of options, bound to options; --help, the usage errors and the
// manual page are all made from it.
std::unique_ptr<CLI::App> MakeCommandLine(RampOptions& options);

struct RampCommandLine {
    std::optional<RampPlan> ramp;
    std::optional<JoinPlan> join;
    // What to print instead (help, the version, the presets).
    std::string output;
};
RampCommandLine ReadRampCommandLine(int argc, const char* const* argv);

}  // namespace pulsegram
