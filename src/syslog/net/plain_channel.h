#pragma once

#include "syslog/net/byte_channel.h"

namespace pulsegram {

// The bytes of a non-blocking TCP socket as they are. It sends with MSG_NOSIGNAL, so a
// receiver that reset the connection is an error and never a SIGPIPE.
class PlainChannel : public ByteChannel {
public:
    explicit PlainChannel(int socket) : socket_(socket) {}

    void Start(Deadline) override {}
    std::size_t WriteSome(std::string_view bytes, Deadline deadline) override;
    void Drain() override;
    bool ReadArrived(std::string& into, std::size_t most) override;
    void Close(Deadline deadline) override;

    // Says that nothing more comes from this side (a TCP half-close).
    void EndSending();
    // Reads and drops until the receiver's side ends (true) or nothing more is there now (false).
    bool DropWhatArrived();

private:
    // Reads without waiting, handing each piece to keep, until most bytes, nothing more now
    // (false) or the receiver's end (true).
    template <typename Keep>
    bool Read(std::size_t most, Keep keep);

    int socket_;
};

// The failure of a write that made no progress until its deadline.
[[noreturn]] void ThrowStalled();

}  // namespace pulsegram
