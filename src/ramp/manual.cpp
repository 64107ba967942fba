// What the manual page of pulsegram-ramp has of its own: the OPTIONS section, made from the same
// table of options that parses the command line and writes --help.
#include <CLI/CLI.hpp>

#include "command_line/manual_page.h"
#include "ramp/options.h"

namespace pulsegram {

std::vector<ManualPart> ManualParts() {
    RampOptions options;
    return {{"@OPTIONS@\n", OptionsSection(*MakeCommandLine(options))}};
}

}  // namespace pulsegram
