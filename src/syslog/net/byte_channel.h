#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "syslog/id_exception.h"
#include "syslog/net/deadline.h"

namespace pulsegram {

// The receiver closed its side of the connection in order: what it was sent before it closed,
// it read.
class EConnectionClosed : public EIdException {
public:
    EConnectionClosed() : EIdException("Connection closed by the receiver.") {}
};

// The bytes of a connected stream socket, plain or inside TLS. The socket belongs to the
// caller and outlives the channel. Every call that may wait ends by its deadline.
class ByteChannel {
public:
    virtual ~ByteChannel() = default;

    // What must happen before the first byte: a TLS handshake; nothing on plain TCP.
    virtual void Start(Deadline deadline) = 0;
    // Writes some of bytes, at least one, and returns how many the system took (with TLS: in
    // records that left whole). Past the deadline without any taken, it fails.
    virtual std::size_t WriteSome(std::string_view bytes, Deadline deadline) = 0;
    // Reads and drops, without waiting, what the receiver sent (TLS session tickets, key
    // updates). Throws EConnectionClosed when the receiver has closed in order, and the failure
    // when the connection broke or the receiver sent an alert.
    virtual void Drain() = 0;
    // Appends to into, without waiting, what the receiver sent, at most most bytes. Returns true
    // when the receiver has closed its side in order; a break or an alert is thrown. With TLS,
    // bytes may wait inside the session: a caller that got most bytes asks again before it
    // waits on the socket.
    virtual bool ReadArrived(std::string& into, std::size_t most) = 0;
    // The confirmed close: says that nothing more comes (TLS close_notify and a half-close),
    // then reads until the receiver closes its side. Returns when it did; a reset, an alert or
    // the deadline is thrown as the failure.
    virtual void Close(Deadline deadline) = 0;
};

}  // namespace pulsegram
