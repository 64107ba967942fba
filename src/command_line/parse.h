#pragma once

#include <CLI/CLI.hpp>
#include <memory>
#include <optional>
#include <string>

#include "command_line/program_frame.h"

namespace pulsegram {

// A program's table of options, empty, as both programs set it: the description before the
// options in --help and the footer after them, -V and --version, and an option given twice takes
// its last value, as command-line habit has it.
std::unique_ptr<CLI::App> NewCommandLine(const std::string& program, const std::string& description,
                                         const std::string& footer);

// Reads the command line by app's table into the options bound to it. Returns the text to print
// instead of running (--help, --version), or nothing for a run; a line CLI11 refuses is an
// EUsageError with its words.
std::optional<std::string> ParseOrTell(CLI::App& app, int argc, const char* const* argv);

// Reads the command line by the one table of options that makeCommandLine binds to new options,
// and checks what it gave by makePlan; a bad command line is an EUsageError. tell, when given,
// may find in the options a text to print instead of running (a program's own listings).
template <typename Options, typename Plan>
CommandLineOf<Plan> ReadCommandLineBy(std::unique_ptr<CLI::App> (*makeCommandLine)(Options&),
                                      Plan (*makePlan)(const Options&), int argc, const char* const* argv,
                                      std::optional<std::string> (*tell)(const Options&) = nullptr) {
    Options options;
    const std::unique_ptr<CLI::App> app = makeCommandLine(options);
    if (std::optional<std::string> text = ParseOrTell(*app, argc, argv)) return {std::nullopt, std::move(*text)};
    if (tell != nullptr)
        if (std::optional<std::string> text = tell(options)) return {std::nullopt, std::move(*text)};
    return {makePlan(options), ""};
}

}  // namespace pulsegram
