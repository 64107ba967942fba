#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>

namespace pulsegram {

// Reads the command line by app's table into the options bound to it. Returns the text to print
// instead of running (--help, --version), or nothing for a run; a line CLI11 refuses is an
// EUsageError with its words.
std::optional<std::string> ParseOrTell(CLI::App& app, int argc, const char* const* argv);

}  // namespace pulsegram
