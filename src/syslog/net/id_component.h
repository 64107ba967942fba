#pragma once

#include "syslog/net/socket_layer.h"

namespace pulsegram {

// Base of the network components: each keeps the process's socket layer started for as
// long as it lives.
class TIdBaseComponent {
protected:
    SocketLayer& Stack() const { return *socketLayer_; }

private:
    SocketLayer::Use socketLayer_;
};

}  // namespace pulsegram
