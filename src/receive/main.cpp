/*
 * Passes ReceiveMain the standard streams and whether stderr is a terminal.
 */
#include <unistd.h>

#include <cstdio>

#include "receive/program.h"

int main(int argc, char** argv) {
    return pulsegram::ReceiveMain(argc, argv, stdout, stderr, isatty(STDERR_FILENO) == 1);
}
