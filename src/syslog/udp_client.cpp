/*
 * Opens a datagram socket at the first send, or on request, and sends each payload to the host,
 * resolved anew every time.
 */
#include "udp_client.h"

#include "id_exception.h"

namespace pulsegram {

TIdUDPBase::~TIdUDPBase() { SetActive(false); }

void TIdUDPBase::SetActive(bool active) {
    if (active == Active()) return;
    if (active) {
        socket_ = Stack().NewDatagramSocket(broadcastEnabled_);
    } else {
        Stack().CloseSocket(socket_);
        socket_ = -1;
    }
}

void TIdUDPBase::SetBroadcastEnabled(bool enabled) {
    // Kept while closed too, so the next socket is opened with it.
    broadcastEnabled_ = enabled;
    if (Active()) Stack().SetBroadcast(socket_, enabled);
}

void TIdUDPBase::Send(std::string_view payload) {
    const std::uint32_t address = Stack().ResolveHost(host_);
    SetActive(true);
    // Must come before the cast, which would turn 65536 into port 0.
    if (port_ < 0 || port_ > 65535) throw ERangeError();
    if (Stack().SendTo(socket_, payload, address, static_cast<std::uint16_t>(port_)) != payload.size())
        throw EIdNotAllBytesSent();
}

}  // namespace pulsegram
