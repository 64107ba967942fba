/*
 * Maps each transport to its name and tells which ones run over TLS.
 */
#include "command_line/transport_kind.h"

namespace pulsegram {

std::string_view TransportName(TransportKind kind) {
    switch (kind) {
        case TransportKind::Udp: return "udp";
        case TransportKind::Tcp: return "tcp";
        case TransportKind::Tls: return "tls";
        case TransportKind::Unix: return "unix";
        case TransportKind::Relp: return "relp";
        case TransportKind::RelpTls: return "relp-tls";
    }
    // Reached only by a value outside the enum; having no default label lets compilers warn of an
    // unhandled transport.
    return "udp";
}

bool UsesTls(TransportKind kind) { return kind == TransportKind::Tls || kind == TransportKind::RelpTls; }

}  // namespace pulsegram
