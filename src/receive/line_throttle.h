#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>

#include "syslog/net/deadline.h"

namespace pulsegram {

// Tells each kind of line at most once a gap (a second), so that a peer that fails ten thousand
// times cannot flood a terminal or a CI log with ten thousand lines. The lines not told are
// counted and told as one line, "<kind> (N more like it not shown)", once their gap is over.
// It changes what is printed only; the counts of the run stay exact.
class LineThrottle {
public:
    explicit LineThrottle(std::function<void(const std::string&)> tell,
                          std::chrono::milliseconds gap = std::chrono::seconds(1));

    // Tells line, unless a line of its kind was told less than the gap before now: then it is
    // counted for TellHeldBack. kind is what such lines share (the listener and the reason,
    // without the peer).
    void Offer(const std::string& kind, const std::string& line, Deadline now);
    // Tells the lines held back of each kind whose gap is over, or of every kind at the end of
    // a run; a kind that held back nothing is forgotten once its gap is over.
    void TellHeldBack(Deadline now, bool atEnd = false);

private:
    struct Kind {
        Deadline told;
        std::uint64_t heldBack = 0;
    };

    // Tells how many of the kind were held back, if any, and starts its count again.
    void TellCount(std::pair<const std::string, Kind>& kind);

    std::function<void(const std::string&)> tell_;
    std::chrono::milliseconds gap_;
    std::unordered_map<std::string, Kind> kinds_;
};

}  // namespace pulsegram
