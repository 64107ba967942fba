#pragma once

#include <string>

#include "ramp/ramp_result.h"

namespace pulsegram {

// The ramp as one HTML5 page that needs nothing else: how it ran, the limit in the terminal's
// words, the loss and the latency against the offered rate as inline SVG plots (a point a step,
// a line through each rate's median, the limit marked), and the steps' table with the JSON's
// numbers. The page holds no script and loads nothing.
std::string RampHtmlReport(const RampResult& result);

}  // namespace pulsegram
