#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "id_component.h"

namespace pulsegram {

// A UDP endpoint that owns one IPv4 datagram socket while it is active. The socket is never
// bound explicitly, so every datagram of one socket leaves from the same source port.
class TIdUDPBase : public TIdBaseComponent {
public:
    TIdUDPBase() = default;
    TIdUDPBase(const TIdUDPBase&) = delete;
    TIdUDPBase& operator=(const TIdUDPBase&) = delete;
    virtual ~TIdUDPBase();

    bool Active() const { return socket_ >= 0; }
    void SetActive(bool active);
    bool BroadcastEnabled() const { return broadcastEnabled_; }
    void SetBroadcastEnabled(bool enabled);
    const std::string& Host() const { return host_; }
    void SetHost(std::string host) { host_ = std::move(host); }
    std::int32_t Port() const { return port_; }
    void SetPort(std::int32_t port) { port_ = port; }

    // Sends the bytes of payload, unchanged, as one datagram to Host and Port.
    void Send(std::string_view payload);

private:
    int socket_ = -1;
    bool broadcastEnabled_ = false;
    std::string host_;
    std::int32_t port_ = 0;
};

class TIdUDPClient : public TIdUDPBase {};

}  // namespace pulsegram
