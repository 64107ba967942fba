#pragma once

#include <string>

#include "receive/counting.h"
#include "receive/event_loop.h"

namespace pulsegram {

struct ReceiveSummary {
    ReceiveCounts counts;
    LoopCounts loop;
    // From the first message to the last, so that the rate is the senders' and not the waiting's.
    double seconds = 0;
};

// Whether a run may have lost, doubled or mistaken a message: a number missing, doubled or
// outside what was expected, a datagram the kernel dropped or that was too long, a connection
// broken off or refused, a TLS handshake that failed.
bool Faulty(const ReceiveSummary& summary);

// "received 1000  unique 1000  missing 0  duplicates 0  out of order 0  unparsed 0  1.02 s  980/s",
// ("received 5  no numbered messages  ..." when none carried a number, and "unnumbered 3" when
// some did not), then whatever else went wrong ("kernel drops 12", "broken connections 1", ...)
// and the latencies, or "no latency measured".
std::string SummaryText(const ReceiveSummary& summary);

// One JSON object: the counts of the whole run, "missing_ranges" as [[first, last, stream], ...]
// (stream null when --expect was given and no numbered message came), "streams" with each
// stream's counts, "steps" with each ramp step's ("run", "step", "offered_rate", "offered", its
// stream's counts, "late", "sent_rate" and "latency_ms"), and "latency_ms", null when no message
// told when it was sent.
std::string JsonSummary(const ReceiveSummary& summary);

// A ramp's step as its receiver alone sees it: "step 3 of run 5f3a09c2: offered 50000 at 5000/s,
// arrived 49990, lost 10 (0.02 %)", then duplicates, out of order and late ones where there are
// some, the rate the marks say the messages went at, and the step's latencies or "no latency
// measured". Lost counts against what the step offered: a message its sender could not send is
// lost too, as far as a receiver can tell.
std::string StepText(const StepCounts& step);

// The counts so far at one of --stats-interval's moments.
struct ReceiveInterval {
    // MessageCounter::CountsSoFar.
    ReceiveCounts counts;
    LoopCounts loop;
    // Since listening began.
    double elapsedSeconds = 0;
    // Since the line before, or since listening began for the first, and what arrived in it.
    double seconds = 0;
    std::uint64_t received = 0;
};

// "2.00 s  received 400  200/s  unique 400  missing 0  duplicates 0  out of order 0  unparsed 0",
// the rate the interval's own, and then what SummaryText says after its rate: the faults so far
// and the latencies, or "no latency measured".
std::string IntervalText(const ReceiveInterval& interval);

// One JSON object whose first keys are "interval":true, "elapsed_seconds", "interval_seconds",
// "interval_received" and "interval_messages_per_second", followed by JsonSummary's counts that
// the run can tell while it goes, missing so far among them, "open_connections" and "latency_ms".
std::string JsonInterval(const ReceiveInterval& interval);

// "received 120000  98765/s  missing 3  connections 12", redrawn on a terminal.
std::string StatusText(std::uint64_t received, double perSecond, std::uint64_t missing, std::size_t connections);

}  // namespace pulsegram
