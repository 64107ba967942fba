#pragma once

#include <string>

#include "ramp/ramp_result.h"

namespace pulsegram {

// The steps as RFC 4180 CSV: a header row, then a row a step, with the columns and values of
// the JSON's steps; the latency's are named latency_ms_samples, latency_ms_p50 and so on, and
// a value that was not measured is an empty field.
std::string RampCsv(const RampResult& result);

}  // namespace pulsegram
