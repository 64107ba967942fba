#include <unistd.h>

#include <cstdio>

#include "send/program.h"

int main(int argc, char** argv) {
    // --dry-run writes many short lines.
    static char outputBuffer[1 << 16];
    std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
    const int status = pulsegram::SendMain(argc, argv, stdout, stderr, isatty(STDERR_FILENO) == 1);
    return std::fflush(stdout) == 0 ? status : 1;
}
