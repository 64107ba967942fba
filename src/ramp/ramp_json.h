#pragma once

#include <string>

#include "ramp/ramp_result.h"

namespace pulsegram {

// The whole ramp as one JSON object on one line: how it ran ("to", "listen" null for a ramp
// that only sends, "run", "seed", "started", "step_seconds", "drain_seconds", "repeats",
// "command_line", "stopped"), "steps" with each step's counts (null where nothing was measured,
// "latency_ms" null when no message told when it was sent) and "limit".
std::string RampJson(const RampResult& result);

}  // namespace pulsegram
