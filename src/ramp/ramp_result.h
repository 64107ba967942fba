#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pulsegram {

// The latency of a step's messages that told when they were sent, in milliseconds.
struct StepLatency {
    std::uint64_t samples = 0;
    double p50 = 0;
    double p99 = 0;
    double max = 0;
};

// What the far end counted of one step's messages, read from their marks.
struct StepArrival {
    // Each of the step's numbers once, however often it came.
    std::uint64_t arrived = 0;
    std::uint64_t duplicates = 0;
    std::uint64_t outOfOrder = 0;
    // Of the step's messages, those that came after the next step's first: still on their way
    // when the wait for the pipeline to drain was over.
    std::uint64_t late = 0;
    // Datagrams the receiver's own socket dropped while the step went and drained; none when
    // the receiver does not listen on UDP or cannot tell (a receiver on another machine).
    std::optional<std::uint64_t> kernelDrops;
    // None when no message of the step told when it was sent.
    std::optional<StepLatency> latency;
};

// One step of a ramp as it went: what the sender offered and what came out of the pipeline.
struct StepResult {
    // From 1, in the order the steps went over every repeat: what the step's marks carry as their
    // stream, so that a receiver tells the steps apart.
    std::uint32_t step = 0;
    // Which round of the rates this step is of, from 1.
    std::uint32_t repeat = 0;
    // The rate asked for, messages a second, and the messages that makes in the step's time.
    std::uint64_t offeredRate = 0;
    std::uint64_t offered = 0;
    // The messages the transport took, and those it refused or that were given up.
    std::uint64_t sent = 0;
    std::uint64_t failed = 0;
    // The messages a second the sender kept to, from its first message to its last; 0 when fewer
    // than two went.
    double achievedRate = 0;
    // Whether achievedRate is within 1 % of offeredRate: a step that fell short of it by more
    // does not count as lossless, whatever arrived.
    bool rateReached = true;
    // None when nothing listened for the step's messages (a ramp that only sends).
    std::optional<StepArrival> arrival;

    // Sent and never arrived; 0 without an arrival.
    std::uint64_t Lost() const { return arrival && sent > arrival->arrived ? sent - arrival->arrived : 0; }
    // Reached its rate, had every message sent and lost none.
    bool Clean() const { return rateReached && failed == 0 && Lost() == 0; }
};

// Where a ramp's pipeline starts losing, from its steps.
struct RampLimit {
    // The highest offered rate below firstLosing at which every repeat's step reached its rate,
    // had every message sent and lost none; none when the lowest rate already did not.
    std::optional<std::uint64_t> highestLossless;
    // The lowest offered rate at which a step of any repeat lost a message; none when none did.
    std::optional<std::uint64_t> firstLosing;
    // The lowest offered rate that a step of any repeat did not reach; none when the sender
    // reached every one.
    std::optional<std::uint64_t> firstUnreached;
};

// A whole ramp, as its outputs (the terminal's table, JSON, CSV, the HTML report) tell it.
struct RampResult {
    // The command line as typed, each word quoted where a shell would need it.
    std::string commandLine;
    // Where the messages went and where they were counted: "tcp://127.0.0.1:5514"; the second is
    // empty for a ramp that only sends.
    std::string to;
    std::string listen;
    double stepSeconds = 0;
    // How long after a step's last arrival the pipeline was taken to be drained.
    double drainSeconds = 0;
    std::uint32_t repeats = 1;
    // The run id the marks carry, which tells this ramp's messages from any other's.
    std::string run;
    // The seed the messages' fields were drawn from, when any was drawn.
    std::optional<std::uint64_t> seed;
    // When the ramp started, RFC 3339 in UTC.
    std::string started;
    std::vector<StepResult> steps;
    RampLimit limit;
    // The ramp was stopped (Ctrl-C) before its last step.
    bool stopped = false;
};

}  // namespace pulsegram
