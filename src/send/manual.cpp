// Makes the manual page of pulsegram-send from its template: the OPTIONS section comes from the
// same table of options that parses the command line and writes --help.
#include <CLI/CLI.hpp>
#include <fstream>
#include <iostream>
#include <sstream>
#include <utility>

#include "command_line/manual_page.h"
#include "command_line/names.h"
#include "config.h"
#include "send/options.h"
#include "syslog/message/syslog_names.h"

namespace {

std::string OptionsSection() {
    pulsegram::SendOptions options;
    return pulsegram::OptionsSection(*pulsegram::MakeCommandLine(options));
}

// One row per code: the code, the short names that stand for it, the window's name.
template <std::size_t shortSize, std::size_t windowSize>
std::string NamesTable(const char* what, const std::array<pulsegram::ShortName, shortSize>& shortNames,
                       const std::array<std::string_view, windowSize>& windowNames) {
    std::ostringstream out;
    out << ".TS\nl l l.\n\\fI" << what << "\tshort names\twindow's name\\fR\n";
    for (unsigned code = 0; code < windowSize; ++code) {
        out << code << "\t";
        const char* separator = "";
        for (const pulsegram::ShortName& entry : shortNames)
            if (entry.code == code) out << std::exchange(separator, ", ") << entry.name;
        out << "\t" << windowNames[code] << "\n";
    }
    out << ".TE\n";
    return out.str();
}

}  // namespace

// Usage: pulsegram_send_manual TEMPLATE OUTPUT DATE
int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: pulsegram_send_manual TEMPLATE OUTPUT DATE\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    std::stringstream page;
    page << in.rdbuf();
    std::string text = page.str();
    const auto replace = [&text](const std::string& placeholder, const std::string& value) {
        pulsegram::ReplaceAll(text, placeholder, value);
    };
    replace("@OPTIONS@\n", OptionsSection());
    replace("@FACILITIES@\n", NamesTable("facility", pulsegram::kFacilityShortNames, pulsegram::kFacilityNames));
    replace("@SEVERITIES@\n", NamesTable("severity", pulsegram::kSeverityShortNames, pulsegram::kSeverityNames));
    replace("@DATE@", argv[3]);
    replace("@VERSION@", pulsegram::config::kVersion);
    std::ofstream out(argv[2]);
    out << text;
    return out ? 0 : 1;
}
