#pragma once

#include <string>
#include <string_view>

namespace pulsegram {

// "127.0.0.1:514", "[::1]:514": an IPv6 address stands in brackets, as in URLs, so that its
// colons are not read as the port's.
std::string HostPortText(std::string_view host, unsigned port);

}  // namespace pulsegram
