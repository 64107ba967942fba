#pragma once

#include <cstddef>
#include <string_view>

namespace pulsegram {

// Length of the longest prefix of text that is at most maxBytes long and does not end inside
// a multi-byte UTF-8 character: a cut through a character backs off to the byte that starts
// it. Text of single-byte characters is cut at exactly maxBytes.
std::size_t Utf8SafeCutLength(std::string_view text, std::size_t maxBytes);

// Length of the longest prefix of text that is valid UTF-8 (RFC 3629: shortest forms only,
// no surrogates, nothing above U+10FFFF); text.size() when all of it is.
std::size_t Utf8ValidPrefixLength(std::string_view text);

}  // namespace pulsegram
