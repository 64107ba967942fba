#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace pulsegram {

// Text as roff reads it: backslashes kept, hyphens of options as hyphens (not dashes), and no
// line taken for a request.
std::string Roff(const std::string& text);

// The manual page's OPTIONS entries, made from the same table that parses the command line and
// writes --help, so that the three never disagree.
std::string OptionsSection(const CLI::App& app);

// Replaces every placeholder in text by value.
void ReplaceAll(std::string& text, const std::string& placeholder, const std::string& value);

}  // namespace pulsegram
