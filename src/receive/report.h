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
// then whatever else went wrong ("kernel drops 12", "broken connections 1", ...) and the
// latencies when there are some.
std::string SummaryText(const ReceiveSummary& summary);

// One JSON object: the counts of the whole run, "missing_ranges" as [[first, last], ...],
// "streams" with each stream's counts, and "latency_ms" when the messages carried fractions of a
// second in their time stamps.
std::string JsonSummary(const ReceiveSummary& summary);

// "received 120000  98765/s  missing 3  connections 12", redrawn on a terminal.
std::string StatusText(std::uint64_t received, double perSecond, std::uint64_t missing, std::size_t connections);

}  // namespace pulsegram
