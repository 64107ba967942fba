#pragma once

#include <cstdio>

namespace pulsegram {

// The whole of pulsegram-send: reads the command line, sends, reports on out (the JSON summary,
// --help, --version, --dry-run's lines) and err (failures, warnings, progress), and returns the
// exit status: 0 when every message was sent, 1 when any was not, 2 for a bad command line.
int SendMain(int argc, const char* const* argv, std::FILE* out, std::FILE* err, bool errIsTerminal);

}  // namespace pulsegram
