#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "ramp/options.h"
#include "ramp/ramp_result.h"

namespace pulsegram {

// Where a ramp is, for a progress line.
struct RampProgress {
    // From 1, of steps in all.
    std::uint32_t step = 0;
    std::uint32_t steps = 0;
    std::uint64_t rate = 0;
    // Seconds into the step's sending (past its step time while it drains).
    double stepElapsed = 0;
    // Of the step so far.
    std::uint64_t sent = 0;
    std::uint64_t arrived = 0;
};

// What a ramp tells as it goes.
class RampObserver {
public:
    virtual ~RampObserver() = default;
    // A fault of the sending or on the way in, in the library's words.
    virtual void Failed(const std::string& text) = 0;
    virtual void Progress(const RampProgress& progress) = 0;
};

// Runs the ramp of plan: each step sends at its rate for the step time on a connection of its
// own, numbered as its own stream and carrying its offer, then waits for the pipeline to drain;
// with a far end, one receiver counts every step from the first to the last. A stop request
// (Ctrl-C) ends it after the step under way, which is left out. A destination or a listener that
// cannot be used is an exception before the first step.
RampResult RunRamp(const RampPlan& plan, RampObserver& observer);

}  // namespace pulsegram
