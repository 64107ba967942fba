#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>

namespace pulsegram {

// Every number is decimal, whatever CLI11 would make of it: "0514" is 514 and never octal,
// "0x1F" is refused rather than read as hexadecimal, and a value out of range is refused rather
// than wrapped. As a transform, as the leading zeros must go before CLI11 converts.
CLI::Validator WholeNumber(std::uint64_t lowest, std::uint64_t highest);

// A decimal number such as 2, 0.25 or 1e-3, more than lowest (or equal to it, when allowed).
CLI::Validator RealNumber(double lowest, bool lowestAllowed);

}  // namespace pulsegram
