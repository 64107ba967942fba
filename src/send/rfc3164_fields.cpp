#include "send/rfc3164_fields.h"

#include <algorithm>

namespace pulsegram {

std::string Rfc3164HostnameFault(std::string_view name) {
    const auto bad = std::find_if(name.begin(), name.end(), [](char c) { return c < 33 || c > 126; });
    if (name.empty()) return "it is empty";
    if (name.size() > 255) return "it has " + std::to_string(name.size()) + " characters, at most 255";
    if (bad != name.end()) return "character " + std::to_string(bad - name.begin() + 1) + " is not printable US-ASCII";
    return {};
}

std::string Rfc3164TagFault(std::string_view tag, std::string_view pid) {
    const auto plain = [](std::string_view text) {
        return std::all_of(text.begin(), text.end(),
                           [](char c) { return c >= 33 && c <= 126 && c != ':' && c != '[' && c != ']'; });
    };
    if (!pid.empty() && tag.empty()) return "--procid in rfc3164 follows the TAG: give --app-name too.";
    if (tag.size() > 32 || !plain(tag))
        return "--app-name \"" + std::string(tag) +
               "\" is not an RFC 3164 TAG: at most 32 printable US-ASCII characters, without space, ':', '[' or ']'.";
    if (pid.size() > 128 || !plain(pid))
        return "--procid \"" + std::string(pid) +
               "\" cannot stand in brackets after the TAG: at most 128 printable US-ASCII characters, without space, "
               "':', '[' or ']'.";
    return {};
}

std::string Rfc3164TagPrefix(std::string_view tag, std::string_view pid) {
    if (tag.empty()) return {};
    std::string prefix(tag);
    if (!pid.empty()) {
        prefix += '[';
        prefix += pid;
        prefix += ']';
    }
    return prefix + ": ";
}

}  // namespace pulsegram
