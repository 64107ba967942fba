#pragma once

#include <string>
#include <string_view>

namespace pulsegram {

// Appends text as a JSON string, quotes included. Bytes that are no UTF-8 are taken as Latin-1
// (\u0080 to \u00ff), so that the line stays valid JSON whatever a peer sent and no byte is lost
// from view.
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace pulsegram
