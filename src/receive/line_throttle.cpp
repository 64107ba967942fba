/*
 * Remembers for each kind when a line was last told and how many were held back since; Offer tells
 * or counts, and TellHeldBack reports the counts and erases the kinds whose gap is over.
 */
#include "receive/line_throttle.h"

namespace pulsegram {

LineThrottle::LineThrottle(std::function<void(const std::string&)> tell, std::chrono::milliseconds gap)
    : tell_(std::move(tell)), gap_(gap) {}

void LineThrottle::Offer(const std::string& kind, const std::string& line, Deadline now) {
    const auto [found, first] = kinds_.try_emplace(kind, Kind{now, 0});
    if (!first) {
        if (now - found->second.told < gap_) {
            ++found->second.heldBack;
            return;
        }
        // The old count goes out before the new line: with a 1 s gap, offers at 0, 0.4 and 1.2 s
        // tell the first, count the second, then tell that count and the third.
        TellCount(*found);
        found->second.told = now;
    }
    tell_(line);
}

void LineThrottle::TellHeldBack(Deadline now, bool atEnd) {
    for (auto kind = kinds_.begin(); kind != kinds_.end();) {
        if (!atEnd && now - kind->second.told < gap_) {
            ++kind;
            continue;
        }
        TellCount(*kind);
        kind = kinds_.erase(kind);
    }
}

void LineThrottle::TellCount(std::pair<const std::string, Kind>& kind) {
    if (kind.second.heldBack == 0) return;
    tell_(kind.first + " (" + std::to_string(kind.second.heldBack) + " more like it not shown)");
    kind.second.heldBack = 0;
}

}  // namespace pulsegram
