/*
 * Makes bytes printable on one line, in two ways. EscapeBytes and AppendEscapedBytes can be undone
 * by a C string reader, as the backslash is escaped too; OneLine only flattens line breaks and
 * loses which they were.
 */
#include "command_line/printable.h"

namespace pulsegram {

namespace {

// Compared as unsigned, since a plain char from 0x80 up may be negative.
bool Plain(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x7F && c != '\\';
}

}  // namespace

void AppendEscapedBytes(std::string& out, std::string_view bytes) {
    while (!bytes.empty()) {
        // A receiver writes millions of lines a second, nearly all of them plain: a run at a time.
        std::size_t plain = 0;
        while (plain < bytes.size() && Plain(bytes[plain])) ++plain;
        out.append(bytes.data(), plain);
        bytes.remove_prefix(plain);
        if (bytes.empty()) break;
        const char c = bytes.front();
        bytes.remove_prefix(1);
        // Each continue goes to the outer while loop and its next plain run; default leaves the
        // switch for the octal form.
        switch (c) {
            case '\\': out += "\\\\"; continue;
            case '\a': out += "\\a"; continue;
            case '\b': out += "\\b"; continue;
            case '\t': out += "\\t"; continue;
            case '\n': out += "\\n"; continue;
            case '\v': out += "\\v"; continue;
            case '\f': out += "\\f"; continue;
            case '\r': out += "\\r"; continue;
            default: break;
        }
        const auto byte = static_cast<unsigned char>(c);
        // Three digits of 2, 3 and 3 bits: 0xE9 is 233, giving 3, 5 and 1, so \351. The array has
        // no terminator, hence the explicit size below.
        const char octal[] = {'\\', static_cast<char>('0' + (byte >> 6)), static_cast<char>('0' + ((byte >> 3) & 7)),
                              static_cast<char>('0' + (byte & 7))};
        out.append(octal, sizeof octal);
    }
}

std::string EscapeBytes(std::string_view bytes) {
    std::string out;
    // Room for a few escapes; more only make the string grow.
    out.reserve(bytes.size() + bytes.size() / 8);
    AppendEscapedBytes(out, bytes);
    return out;
}

std::string OneLine(std::string_view text) {
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Skipping the CR of a CR LF leaves one space for the pair; a lone CR becomes a space
        // itself.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        line.push_back(text[i] == '\n' || text[i] == '\r' ? ' ' : text[i]);
    }
    return line;
}

}  // namespace pulsegram
