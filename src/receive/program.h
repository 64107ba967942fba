#pragma once

#include <cstdio>

namespace pulsegram {

// The whole of pulsegram-receive: reads the command line, listens until the run ends, writes the
// message lines and the JSON summary on out (or the lines to --output), the summary line, faults
// and the status line on err; returns the exit status: 0 when nothing is missing or doubled,
// 1 when something is or a listener could not be opened, 2 for a bad command line.
int ReceiveMain(int argc, const char* const* argv, std::FILE* out, std::FILE* err, bool errIsTerminal);

}  // namespace pulsegram
