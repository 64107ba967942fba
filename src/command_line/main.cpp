// The main of each program: the program's core library gives its ProgramMain.
#include <unistd.h>

#include <cstdio>

#include "command_line/program_frame.h"

int main(int argc, char** argv) {
    return pulsegram::ProgramMain(argc, argv, stdout, stderr, isatty(STDERR_FILENO) == 1);
}
