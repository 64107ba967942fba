// What the manual page of pulsegram-send has of its own: the OPTIONS section, made from the same
// table of options that parses the command line and writes --help, and the tables of facility and
// severity names.
#include <CLI/CLI.hpp>
#include <sstream>
#include <utility>

#include "command_line/manual_page.h"
#include "command_line/names.h"
#include "send/options.h"
#include "syslog/message/syslog_names.h"

namespace pulsegram {
namespace {

// One row per code: the code, the short names that stand for it, the window's name.
template <std::size_t shortSize, std::size_t windowSize>
std::string NamesTable(const char* what, const std::array<ShortName, shortSize>& shortNames,
                       const std::array<std::string_view, windowSize>& windowNames) {
    std::ostringstream out;
    out << ".TS\nl l l.\n\\fI" << what << "\tshort names\twindow's name\\fR\n";
    for (unsigned code = 0; code < windowSize; ++code) {
        out << code << "\t";
        const char* separator = "";
        for (const ShortName& entry : shortNames)
            if (entry.code == code) out << std::exchange(separator, ", ") << entry.name;
        out << "\t" << windowNames[code] << "\n";
    }
    out << ".TE\n";
    return out.str();
}

}  // namespace

std::vector<ManualPart> ManualParts() {
    SendOptions options;
    return {{"@OPTIONS@\n", OptionsSection(*MakeCommandLine(options))},
            {"@FACILITIES@\n", NamesTable("facility", kFacilityShortNames, kFacilityNames)},
            {"@SEVERITIES@\n", NamesTable("severity", kSeverityShortNames, kSeverityNames)}};
}

}  // namespace pulsegram
