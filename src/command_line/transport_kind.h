#pragma once

#include <string_view>

namespace pulsegram {

// The syslog transports the programs speak: pulsegram-send every one, pulsegram-receive those of
// its ListenTransport.
enum class TransportKind { Udp, Tcp, Tls, Unix, Relp, RelpTls };

inline constexpr TransportKind kTransportKinds[] = {TransportKind::Udp,  TransportKind::Tcp,  TransportKind::Tls,
                                                    TransportKind::Unix, TransportKind::Relp, TransportKind::RelpTls};

// The name that --transport takes for kind, and a listen URL's scheme: "udp", "relp-tls".
std::string_view TransportName(TransportKind kind);

// tls and relp-tls.
bool UsesTls(TransportKind kind);

}  // namespace pulsegram
