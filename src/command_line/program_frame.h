#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pulsegram {

// The exit statuses of both programs; a run that a signal stopped ends with 128 and its number.
// Whole: every message sent, or none missing or doubled.
inline constexpr int kRunWhole = 0;
// A message may have been lost, or the run failed.
inline constexpr int kRunNotWhole = 1;
// A command line that cannot be run, or TLS files that cannot be used.
inline constexpr int kCannotRun = 2;

// A command line read: a plan to run, or a text to print instead (--help, --version) and end
// with kRunWhole.
template <typename Plan>
struct CommandLineOf {
    std::optional<Plan> plan;
    std::string output;
};

// The whole of the program that links the one main (command_line/main.cpp): reads the command
// line, runs, reports on out and err, and returns the exit status. Each program gives its own.
int ProgramMain(int argc, const char* const* argv, std::FILE* out, std::FILE* err, bool errIsTerminal);

// The frame around body, a program's whole work, which returns the exit status or throws: an
// EUsageError is told with a pointer to --help and, like an ETlsSettingsError, which no retry could
// mend, is kCannotRun; any other failure is told and is kRunNotWhole. What was printed on out
// (help, the version, the summary) must reach its reader, or a whole run is not whole. program
// ("pulsegram-send") begins every line.
int RunFramed(std::string_view program, std::FILE* out, std::FILE* err, const std::function<int()>& body);

// RunFramed of reading the command line by read and running its plan by run, or printing on out
// the text it asks for.
template <typename Plan>
int RunProgram(std::string_view program, CommandLineOf<Plan> (*read)(int argc, const char* const* argv),
               int (*run)(const Plan& plan, std::FILE* out, std::FILE* err, bool errIsTerminal), int argc,
               const char* const* argv, std::FILE* out, std::FILE* err, bool errIsTerminal) {
    return RunFramed(program, out, err, [&] {
        const CommandLineOf<Plan> commandLine = read(argc, argv);
        if (!commandLine.plan) {
            std::fputs(commandLine.output.c_str(), out);
            return kRunWhole;
        }
        return run(*commandLine.plan, out, err, errIsTerminal);
    });
}

}  // namespace pulsegram
