#include "ramp/ramp_limit.h"

#include <cstdint>
#include <map>

namespace pulsegram {
namespace {

// Of every repeat's step at one rate.
struct RateVerdict {
    bool lost = false;
    bool unreached = false;
    bool clean = true;
};

}  // namespace

RampLimit FindLimit(const std::vector<StepResult>& steps) {
    std::map<std::uint64_t, RateVerdict> rates;
    for (const StepResult& step : steps) {
        RateVerdict& verdict = rates[step.offeredRate];
        verdict.lost = verdict.lost || step.Lost() > 0;
        verdict.unreached = verdict.unreached || !step.rateReached;
        verdict.clean = verdict.clean && step.Clean();
    }
    RampLimit limit;
    bool cleanSoFar = true;
    for (const auto& [rate, verdict] : rates) {
        if (verdict.lost && !limit.firstLosing) limit.firstLosing = rate;
        if (verdict.unreached && !limit.firstUnreached) limit.firstUnreached = rate;
        cleanSoFar = cleanSoFar && verdict.clean;
        if (cleanSoFar) limit.highestLossless = rate;
    }
    return limit;
}

}  // namespace pulsegram
