#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pulsegram {

// A copy of the frames written on one connection that the receiver's system may not have
// acknowledged yet. A receiver that closes its side in order has read what it was sent only up
// to what its system acknowledged: the bytes still in the sender's queue then (SIOCOUTQ) never
// reached it, and are lost when the connection goes unless they are sent again. What the system
// acknowledged is asked of it after each write and dropped, so the copy stays as small as the
// socket's queue.
class UnacknowledgedFrames {
public:
    // Keeps the frames of bytes, just written whole, whose ends are the offsets ends (rising).
    void Written(std::string_view bytes, std::span<const std::size_t> ends);
    // Drops the frames that the system of socket says the receiver acknowledged.
    void Acknowledged(int socket);
    // The frames that the receiver's system has not acknowledged (one cut by the acknowledged
    // end among them): their bytes appended to bytes, their ends to ends. Returns how many, and
    // starts over for a new connection.
    std::size_t TakeUnacknowledged(int socket, std::string& bytes, std::vector<std::size_t>& ends);
    void Clear();

private:
    // How many bytes the connection carried that the receiver's system acknowledged.
    std::uint64_t AcknowledgedEnd(int socket) const;

    // The bytes of the connection from offset base_ on, and the offsets where its frames end.
    std::string bytes_;
    std::uint64_t base_ = 0;
    // Where the first frame still kept starts.
    std::uint64_t firstFrame_ = 0;
    std::deque<std::uint64_t> ends_;
};

}  // namespace pulsegram
