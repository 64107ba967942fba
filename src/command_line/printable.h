#pragma once

#include <string>
#include <string_view>

namespace pulsegram {

// bytes as a C string literal's contents: printable ASCII as it is, backslash as \\, the
// control characters that C names as \a \b \t \n \v \f \r, every other byte as three octal
// digits (\033, \303), which no following digit can extend.
std::string EscapeBytes(std::string_view bytes);
// EscapeBytes, appended to out.
void AppendEscapedBytes(std::string& out, std::string_view bytes);

// An error text as one line: the socket errors' CR LF and any other line break become a space.
std::string OneLine(std::string_view text);

}  // namespace pulsegram
