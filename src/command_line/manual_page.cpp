/*
 * Turns a CLI11 option table into roff entries and fills the placeholders of a template.
 * OptionsSection passes names, types and descriptions through Roff, while its own requests and
 * font changes go out unescaped. ReplaceAll escapes nothing, so its values must be roff already.
 */
#include "command_line/manual_page.h"

#include <sstream>

namespace pulsegram {

std::string Roff(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out.push_back(c);
    }
    // The zero-width \& keeps a leading dot or quote from starting a request.
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

std::string OptionsSection(const CLI::App& app) {
    std::ostringstream out;
    for (const CLI::Option* option : app.get_options()) {
        std::string type = option->get_type_name();
        // CLI11 puts a validator's description after a colon; without a colon, npos keeps the
        // whole type.
        type = type.substr(0, type.find(':'));
        out << ".TP\n";
        if (option->nonpositional()) {
            const std::string names = option->get_name(false, true);
            std::size_t start = 0;
            // For "-V,--version" end is 2, then 12, the size; start becomes 13 and the loop ends.
            for (std::size_t end; start <= names.size(); start = end + 1) {
                end = names.find(',', start);
                if (end == std::string::npos) end = names.size();
                out << (start == 0 ? "" : ", ") << "\\fB" << Roff(names.substr(start, end - start)) << "\\fR";
            }
            if (!type.empty()) out << " \\fI" << Roff(type) << "\\fR";
        } else {
            out << "\\fI" << Roff(option->get_name(true)) << "\\fR...";
        }
        out << "\n" << Roff(option->get_description()) << "\n";
    }
    return out.str();
}

void ReplaceAll(std::string& text, const std::string& placeholder, const std::string& value) {
    // Going on after the inserted value keeps a placeholder within it from being replaced
    // endlessly.
    for (std::size_t at = 0; (at = text.find(placeholder, at)) != std::string::npos; at += value.size())
        text.replace(at, placeholder.size(), value);
}

}  // namespace pulsegram
