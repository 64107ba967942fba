// Makes the manual page of pulsegram-send from its template: the OPTIONS section comes from the
// same table of options that parses the command line and writes --help.
#include <CLI/CLI.hpp>
#include <fstream>
#include <iostream>
#include <sstream>
#include <utility>

#include "config.h"
#include "send/names.h"
#include "send/options.h"
#include "syslog/syslog_names.h"

namespace {

// Text as roff reads it: backslashes kept, hyphens of options as hyphens (not dashes), and no
// line taken for a request.
std::string Roff(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out.push_back(c);
    }
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

std::string OptionsSection() {
    pulsegram::SendOptions options;
    const std::unique_ptr<CLI::App> app = pulsegram::MakeCommandLine(options);
    std::ostringstream out;
    for (const CLI::Option* option : app->get_options()) {
        std::string type = option->get_type_name();
        type = type.substr(0, type.find(':'));
        out << ".TP\n";
        if (option->nonpositional()) {
            const std::string names = option->get_name(false, true);
            std::size_t start = 0;
            for (std::size_t end; start <= names.size(); start = end + 1) {
                end = names.find(',', start);
                if (end == std::string::npos) end = names.size();
                out << (start == 0 ? "" : ", ") << "\\fB" << Roff(names.substr(start, end - start)) << "\\fR";
            }
            if (!type.empty()) out << " \\fI" << Roff(type) << "\\fR";
        } else {
            out << "\\fI" << Roff(option->get_name(true)) << "\\fR...";
        }
        out << "\n" << Roff(option->get_description()) << "\n";
    }
    return out.str();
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
        for (std::size_t at; (at = text.find(placeholder)) != std::string::npos;)
            text.replace(at, placeholder.size(), value);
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
