#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

namespace pulsegram {

// Text as roff reads it: backslashes kept, hyphens of options as hyphens (not dashes), and no
// line taken for a request.
std::string Roff(const std::string& text);

// The manual page's OPTIONS entries, made from the same table that parses the command line and
// writes --help, so that the three never disagree.
std::string OptionsSection(const CLI::App& app);

// A placeholder of a manual page's template ("@OPTIONS@\n") and the text that takes its place.
struct ManualPart {
    std::string placeholder;
    std::string text;
};

// What the template of the program that links the one manual generator (command_line/manual_main.cpp)
// has of its own: @OPTIONS@ and any tables; the generator fills in @DATE@ and @VERSION@. Each
// program gives its own.
std::vector<ManualPart> ManualParts();

// Replaces every placeholder in text by value.
void ReplaceAll(std::string& text, const std::string& placeholder, const std::string& value);

}  // namespace pulsegram
