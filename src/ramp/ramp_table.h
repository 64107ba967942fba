#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ramp/ramp_result.h"

namespace pulsegram {

// The steps as a table for the terminal, a row a step ("-" where nothing was measured, "*" on a
// rate the sender fell short of, told in a line below), then the limit's lines.
std::string RampTable(const RampResult& result);

// What the ramp found, in sentences: where loss began ("No loss up to 8000/s; first loss at
// 10000/s."), the rates the sender did not reach or where messages failed, the steps whose
// messages were still arriving when the drain wait was over, and whether the ramp was stopped.
std::vector<std::string> RampLimitLines(const RampResult& result);

// "8000/s", as every output names a rate in its words.
std::string RateText(std::uint64_t rate);

// "step 3/12  5000/s  4.2/10 s  sent 21000  arrived 20990", redrawn on a terminal as a step
// goes; without "arrived" for a ramp that only sends.
std::string RampProgressText(std::uint32_t step, std::uint32_t steps, std::uint64_t rate, double stepElapsed,
                             double stepSeconds, std::uint64_t sentSoFar, std::optional<std::uint64_t> arrivedSoFar);

}  // namespace pulsegram
