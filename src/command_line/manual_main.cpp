// The main of each program's manual page generator: the program's manual.cpp gives its
// ManualParts.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "command_line/manual_page.h"
#include "config.h"

// Usage: GENERATOR TEMPLATE OUTPUT DATE
int main(int argc, char** argv) {
    if (argc != 4) {
        const std::string generator = argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "generator";
        std::cerr << "usage: " << generator << " TEMPLATE OUTPUT DATE\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    std::stringstream page;
    page << in.rdbuf();
    std::string text = page.str();
    for (const pulsegram::ManualPart& part : pulsegram::ManualParts())
        pulsegram::ReplaceAll(text, part.placeholder, part.text);
    pulsegram::ReplaceAll(text, "@DATE@", argv[3]);
    pulsegram::ReplaceAll(text, "@VERSION@", pulsegram::config::kVersion);
    std::ofstream out(argv[2]);
    out << text;
    return out ? 0 : 1;
}
