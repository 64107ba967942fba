// Makes the manual page of pulsegram-receive from its template: the OPTIONS section comes from
// the same table of options that parses the command line and writes --help.
#include <fstream>
#include <iostream>
#include <sstream>

#include "command_line/manual_page.h"
#include "config.h"
#include "receive/options.h"

// Usage: pulsegram_receive_manual TEMPLATE OUTPUT DATE
int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: pulsegram_receive_manual TEMPLATE OUTPUT DATE\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    std::stringstream page;
    page << in.rdbuf();
    std::string text = page.str();
    pulsegram::ReceiveOptions options;
    pulsegram::ReplaceAll(text, "@OPTIONS@\n", pulsegram::OptionsSection(*pulsegram::MakeCommandLine(options)));
    pulsegram::ReplaceAll(text, "@DATE@", argv[3]);
    pulsegram::ReplaceAll(text, "@VERSION@", pulsegram::config::kVersion);
    std::ofstream out(argv[2]);
    out << text;
    return out ? 0 : 1;
}
