/*
 * Builds JSON by appending to the caller's buffer. A string goes out in stretches: the part that
 * is sound UTF-8 is escaped byte by byte, then the one byte that broke it is replaced and the
 * check starts again behind it.
 */
#include "receive/json.h"

#include <cstdio>

#include "syslog/utf8_cut.h"

namespace pulsegram {
namespace {

void AppendCodePoint(std::string& out, unsigned char byte) {
    // Six characters and the closing NUL take seven of the eight bytes.
    char text[8];
    std::snprintf(text, sizeof text, "\\u%04x", byte);
    out += text;
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
    out += '"';
    while (!text.empty()) {
        const std::size_t valid = Utf8ValidPrefixLength(text);
        for (const char c : text.substr(0, valid)) {
            switch (c) {
                case '"': out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                default:
                    if (static_cast<unsigned char>(c) < 0x20)
                        AppendCodePoint(out, static_cast<unsigned char>(c));
                    else
                        out += c;
            }
        }
        if (valid == text.size()) break;
        // U+FFFD, as a decoder shows a byte that is no UTF-8.
        out += "\\ufffd";
        text.remove_prefix(valid + 1);
    }
    out += '"';
}

void CloseJsonObject(std::string& out) {
    // Needs at least the opening brace in out, since back() of an empty string is undefined; "{"
    // alone becomes "{}".
    if (out.back() == ',') out.pop_back();
    out += '}';
}

}  // namespace pulsegram
