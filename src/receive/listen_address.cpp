/*
 * Turns a listener's URL into an address and back into text. ParseListenUrl cuts the URL from left
 * to right into scheme, host and port, and the first part that does not fit ends it with an
 * exception, so a caller gets a whole address or none.
 */
#include "receive/listen_address.h"

#include <charconv>

#include "command_line/host_port.h"
#include "command_line/usage_error.h"

namespace pulsegram {

std::uint16_t DefaultPort(ListenTransport transport) { return transport == ListenTransport::Tls ? 6514 : 514; }

std::string_view TransportName(ListenTransport transport) {
    // The cast keeps the meaning since both enums share their values, and it picks the
    // TransportKind overload instead of calling itself.
    return TransportName(static_cast<TransportKind>(transport));
}

std::string ListenAddressText(const ListenAddress& address) {
    return std::string(TransportName(address.transport)) + "://" + HostPortText(address.host, address.port);
}

ListenAddress ParseListenUrl(std::string_view url, std::string_view option) {
    // Always throws; the return type is there so that each check can leave with "return
    // refuse(...)".
    const auto refuse = [url, option](const std::string& why) -> ListenAddress {
        throw EUsageError(std::string(option) + " \"" + std::string(url) + "\": " + why +
                          "; write it as udp://127.0.0.1:514, tcp://[::1]:1514 or tls://127.0.0.1:6514.");
    };
    ListenAddress address;
    const std::size_t scheme = url.find("://");
    if (scheme == std::string_view::npos) return refuse("no scheme");
    const std::string_view name = url.substr(0, scheme);
    if (name == "udp")
        address.transport = ListenTransport::Udp;
    else if (name == "tcp")
        address.transport = ListenTransport::Tcp;
    else if (name == "tls")
        address.transport = ListenTransport::Tls;
    else
        return refuse("the scheme is none of udp, tcp and tls");
    std::string_view rest = url.substr(scheme + 3);
    std::string_view port;
    if (!rest.empty() && rest.front() == '[') {
        const std::size_t close = rest.find(']');
        if (close == std::string_view::npos) return refuse("an IPv6 address without its ']'");
        address.host = std::string(rest.substr(1, close - 1));
        rest.remove_prefix(close + 1);
        if (!rest.empty() && rest.front() != ':') return refuse("something other than a port after ']'");
        if (!rest.empty()) port = rest.substr(1);
    } else {
        const std::size_t colon = rest.find(':');
        address.host = std::string(rest.substr(0, colon));
        if (colon != std::string_view::npos) port = rest.substr(colon + 1);
        if (port.find(':') != std::string_view::npos) return refuse("an IPv6 address belongs in brackets");
    }
    if (address.host.empty()) return refuse("no address");
    if (port.empty() && url.back() != ':') {
        address.port = DefaultPort(address.transport);
        return address;
    }
    unsigned value = 0;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
    // The end must be reached, or "514x" would pass as 514; "70000" is read but out of range, and
    // a number too large for unsigned comes back as an error.
    if (port.empty() || error != std::errc() || end != port.data() + port.size() || value < 1 || value > 65535)
        return refuse("the port is not a number from 1 to 65535");
    address.port = static_cast<std::uint16_t>(value);
    return address;
}

}  // namespace pulsegram
