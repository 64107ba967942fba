#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "syslog/message/structured_data_rules.h"

namespace pulsegram {

// The SD-ELEMENTs read from the start of a text and the number of bytes they took.
struct SdElementsRead {
    std::vector<SdElementText> elements;
    std::size_t length = 0;
};

// Reads SD-ELEMENTs by the grammar of RFC 5424 ("[SD-ID *(SP PARAM-NAME=\"PARAM-VALUE\")]", names
// of 1 to 32 printable US-ASCII characters other than '=', ']' and '"', values UTF-8 with '"', '\'
// and ']' escaped, SD-IDs distinct). The sender's check needs the whole text to be elements; a
// receiver reads the elements that stand one after another at the start of the rest of a message
// and goes on after them. Only the grammar: the rules of the names are FindSdRuleBreak's. A
// failure is an EInvalidSyslogMessage naming the byte (counted from 1) and the rule.
SdElementsRead ReadSdElements(std::string_view text, bool wholeText);

// A PARAM-VALUE as it reads without its escapes.
std::string UnescapeSdValue(std::string_view value);

}  // namespace pulsegram
