#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "ramp/ramp_limit.h"
#include "ramp/ramp_result.h"

namespace pulsegram::testing {

// A step as the tests write it: its rate, its repeat, what it lost, whether the sender reached
// its rate, what failed, and what came after the drain wait.
struct Step {
    std::uint64_t rate;
    std::uint32_t repeat = 1;
    std::uint64_t lost = 0;
    bool reached = true;
    std::uint64_t failed = 0;
    std::uint64_t late = 0;
};

// The step of ten seconds at its rate, counted at the far end unless the ramp only sends.
inline StepResult Made(const Step& step, bool counted) {
    StepResult made;
    made.offeredRate = step.rate;
    made.repeat = step.repeat;
    made.offered = step.rate * 10;
    made.sent = made.offered - step.failed;
    made.failed = step.failed;
    made.achievedRate = static_cast<double>(step.reached ? step.rate : step.rate / 2);
    made.rateReached = step.reached;
    if (counted) {
        made.arrival.emplace();
        made.arrival->arrived = made.sent - step.lost;
        made.arrival->late = step.late;
    }
    return made;
}

// A ramp of those steps, numbered as they went, with its limit found.
inline RampResult RampOf(const std::vector<Step>& steps, bool counted = true) {
    RampResult ramp;
    ramp.stepSeconds = 10;
    ramp.drainSeconds = 2;
    for (const Step& step : steps) {
        ramp.steps.push_back(Made(step, counted));
        ramp.steps.back().step = static_cast<std::uint32_t>(ramp.steps.size());
        ramp.repeats = std::max(ramp.repeats, step.repeat);
    }
    ramp.limit = FindLimit(ramp.steps);
    return ramp;
}

// Three rates and two repeats as a real ramp gives them: 1000/s clean, 2000/s lost 10 messages in
// its second repeat, 4000/s was not reached and lost 50 in its first, the first step of the
// second repeat told no latency, and the command line holds what HTML and JSON must escape.
inline RampResult ThreeRatesTwice() {
    RampResult ramp;
    ramp.commandLine =
        "pulsegram-ramp --to tcp://127.0.0.1:5514 --rates 1000,2000,4000 --repeat 2 "
        "--note '<script>&\"' --tag 'caf\xc3\xa9\\x'";
    ramp.to = "tcp://127.0.0.1:5514";
    ramp.listen = "tcp://127.0.0.1:5515";
    ramp.stepSeconds = 10;
    ramp.drainSeconds = 2.5;
    ramp.repeats = 2;
    ramp.run = "7f3a9c";
    ramp.seed = 18446744073709551615ull;
    ramp.started = "2027-01-04T17:14:32Z";
    const auto step = [&ramp](std::uint32_t repeat, std::uint64_t rate, std::uint64_t sent, double achieved,
                              std::uint64_t arrived, std::optional<StepLatency> latency) {
        StepResult made;
        made.step = static_cast<std::uint32_t>(ramp.steps.size() + 1);
        made.repeat = repeat;
        made.offeredRate = rate;
        made.offered = rate * 10;
        made.sent = sent;
        made.failed = made.offered - sent;
        made.achievedRate = achieved;
        made.rateReached = achieved >= 0.99 * static_cast<double>(rate);
        made.arrival.emplace();
        made.arrival->arrived = arrived;
        made.arrival->latency = latency;
        ramp.steps.push_back(made);
        return &ramp.steps.back().arrival.value();
    };
    step(1, 1000, 10000, 1000.04, 10000, StepLatency{10000, 0.412, 1.5, 3.25});
    step(1, 2000, 20000, 1999.96, 20000, StepLatency{20000, 0.5, 2.125, 4.0})->duplicates = 2;
    StepArrival* lossy = step(1, 4000, 40000, 3712.55, 39950, StepLatency{39950, 8.0625, 41.5, 97.375});
    lossy->late = 12;
    lossy->outOfOrder = 7;
    lossy->kernelDrops = 38;
    step(2, 1000, 10000, 999.98, 10000, std::nullopt);
    step(2, 2000, 20000, 2000.01, 19990, StepLatency{19990, 0.625, 3.0, 6.5});
    step(2, 4000, 40000, 3650.0, 40000, StepLatency{40000, 9.5, 44.0, 120.0})->kernelDrops = 0;
    ramp.limit = FindLimit(ramp.steps);
    return ramp;
}

}  // namespace pulsegram::testing
