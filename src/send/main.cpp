/*
 * Hands SendMain the standard streams and whether stderr is a terminal.
 */
#include <unistd.h>

#include <cstdio>

#include "send/program.h"

int main(int argc, char** argv) { return pulsegram::SendMain(argc, argv, stdout, stderr, isatty(STDERR_FILENO) == 1); }
