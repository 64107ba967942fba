/*
 * Joins host and port with a colon, taking a colon within the host as the sign of IPv6.
 */
#include "command_line/host_port.h"

namespace pulsegram {

std::string HostPortText(std::string_view host, unsigned port) {
    std::string text;
    const bool bracketed = host.find(':') != std::string_view::npos;
    if (bracketed) text += '[';
    text += host;
    if (bracketed) text += ']';
    return text + ":" + std::to_string(port);
}

}  // namespace pulsegram
