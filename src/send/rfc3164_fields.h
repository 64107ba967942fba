#pragma once

#include <string>
#include <string_view>

namespace pulsegram {

// RFC 3164 (4.1.2) and RFC 5424 (6.2.4) agree on a HOSTNAME of printable US-ASCII without space,
// 1 to 255 characters. Why name is none, as "it is empty", or empty when it is one.
std::string Rfc3164HostnameFault(std::string_view name);

// The TAG of RFC 3164 (4.1.3) and the PID after it in brackets, as logger writes them: a TAG of
// at most 32 characters, and neither with space, ':', '[' or ']' that would end it early. Why
// they cannot stand before a text as "TAG[PID]: ", naming the option of each (--app-name,
// --procid), or empty when they can.
std::string Rfc3164TagFault(std::string_view tag, std::string_view pid);

// "TAG[PID]: ", "TAG: ", or nothing without a TAG.
std::string Rfc3164TagPrefix(std::string_view tag, std::string_view pid);

}  // namespace pulsegram
