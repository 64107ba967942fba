#pragma once

#include <vector>

#include "ramp/ramp_result.h"

namespace pulsegram {

// Where the pipeline starts losing, as RampLimit tells it. A rate is clean when every repeat's
// step at it reached its rate, failed none and lost none; highestLossless is the top of the run
// of clean rates from the lowest, so that a clean rate above a lossy or unreached one does not
// lift it. A ramp that only sends has no arrivals and loses nothing it can be judged by: its
// clean rates are those the sender reached without a failure.
RampLimit FindLimit(const std::vector<StepResult>& steps);

}  // namespace pulsegram
