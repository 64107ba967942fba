#pragma once

#include <string>
#include <string_view>

namespace pulsegram {

// Appends text as a JSON string, quotes included. Each byte that is no UTF-8 is written as
// \ufffd, so that the line stays valid JSON whatever a peer sent; a caller that must keep such
// bytes gives them apart.
void AppendJsonString(std::string& out, std::string_view text);

// Ends an object whose members were each appended with a comma after them: the last one's goes.
void CloseJsonObject(std::string& out);

}  // namespace pulsegram
