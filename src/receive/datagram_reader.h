#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "receive/listeners.h"
#include "receive/loop_counts.h"

namespace pulsegram {

class MessageCounter;

// Reads the UDP listeners' datagrams in batches (recvmmsg), each one message to the counter, and
// counts what never became one: the kernel's drops (SO_RXQ_OVFL on each datagram, SO_MEMINFO at
// the end) and datagrams longer than the limit. One room for a batch serves every listener.
class DatagramReader {
public:
    // listeners: how many listeners the loop has, whose indexes Read and CountUnseenDrops take.
    DatagramReader(std::size_t listeners, std::size_t maxMessageBytes, MessageCounter& counter, LoopCounts& counts,
                   FaultReport report);

    // One batch of what the socket of this listener holds; whether any datagram came.
    bool Read(std::size_t listener, int socket);
    // A datagram tells the drops before it alone: a burst dropped whole, with nothing after it,
    // is found in the socket's own count.
    void CountUnseenDrops(std::size_t listener, int socket);

private:
    // The kernel's running count of drops, which wraps as an unsigned 32-bit number.
    void CountDrops(std::size_t listener, std::uint32_t drops);

    std::size_t maxMessageBytes_;
    MessageCounter& counter_;
    LoopCounts& counts_;
    FaultReport report_;
    // Per listener: the kernel's running count of drops.
    std::vector<std::uint32_t> drops_;
    PeerTexts peerTexts_;
    std::vector<char> batch_;
};

}  // namespace pulsegram
