#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "send/options.h"
#include "support/failure_of.h"

namespace pulsegram::testing {

// The plan that pulsegram-send makes of its command line's arguments (without the program's name).
inline SendPlan Plan(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "pulsegram-send");
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    const CommandLine commandLine = ReadCommandLine(static_cast<int>(argv.size()), argv.data());
    if (!commandLine.plan) throw std::logic_error("no plan: " + commandLine.output);
    return *commandLine.plan;
}

// What a command line that cannot be run says.
inline std::string UsageError(const std::vector<std::string>& arguments) {
    return FailureOf<EUsageError>([&] { Plan(arguments); });
}

}  // namespace pulsegram::testing
