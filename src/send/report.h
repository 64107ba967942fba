#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "command_line/printable.h"

namespace pulsegram {

struct RunSummary {
    std::uint64_t sent = 0;
    std::uint64_t failed = 0;
    double seconds = 0;
    // Of the sent, those on a connection that ended without the receiver confirming that it
    // read them (a reset, a stall, a close that did not come in time).
    std::uint64_t unconfirmed = 0;
    // The bytes of the sent messages, without their framing.
    std::uint64_t bytes = 0;
    // The messages a second asked for (--rate, added up over the connections); 0 for none.
    double askedRate = 0;
    // The speed a replayed log's gaps were asked to go at (--replay-speed); 0 for none.
    double replaySpeed = 0;
    // Whether the asked rate, or the replayed log's schedule, was held, once the run has ended;
    // runs that went at once held it only if each did.
    std::optional<bool> rateHeld;
    // The rate the messages taken went at, on the schedule of the asked rate, once the run has
    // ended; 0 when no rate was asked. Runs that went at once: the sum of theirs.
    double achievedRate = 0;
    // Nothing went on the wire: the "sent" were printed (a dry run).
    bool printed = false;
    // The seed the messages' fields were drawn from, when any was drawn: what makes the run again.
    std::optional<std::uint64_t> seed;
};

// The counts of runs that went at once, added up; the time is the longest.
RunSummary& operator+=(RunSummary& sum, const RunSummary& part);

// A failure in Linux's words: a socket error as the system says it ("Connection refused"),
// anything else as its own text.
std::string SystemWords(const std::exception_ptr& failure);

// {"sent":N,"failed":N,"unconfirmed":N,"seconds":S,"messages_per_second":R,"bytes":B,
//  "bytes_per_second":R,"asked_rate":R,"rate_held":H,"seed":N}, "printed" for "sent" in a dry run;
// asked_rate and rate_held are null when no rate was asked, and rate_held also while the run
// goes on; seed is null when nothing was drawn. A replay at a speed adds "replay_speed":F at the
// end, and rate_held tells whether its schedule was held.
std::string JsonSummary(const RunSummary& summary);

// "sent 1000  failed 0  0.52 s  1923/s  256000 bytes  0.49 MB/s", with "unconfirmed N" after
// failed when there are some, " of 2000/s asked, not held" after the rate when a rate was asked
// ("held" once the run held it), or " at 10x the log's pace, held" for a replay at a speed,
// "  seed N" at the end when fields were drawn, and "printed" for "sent" in a dry run.
std::string SummaryText(const RunSummary& summary);

// "The rate asked, 2000/s, was not held: 1500/s.", or for a replay at a speed, that its schedule
// was not.
std::string RateNotHeldText(const RunSummary& summary);

// "sent 120000  failed 0  98765/s  left 0:03": the time left only when the messages still to
// come are known and some have gone.
std::string ProgressText(const RunSummary& sofar, std::optional<std::uint64_t> remaining);

}  // namespace pulsegram
