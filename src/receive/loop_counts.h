#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace pulsegram {

// What went wrong on the way in, apart from what the messages' numbers say.
struct LoopCounts {
    // Datagrams the kernel dropped for want of room in a socket's buffer.
    std::uint64_t kernelDrops = 0;
    // Datagrams longer than the limit, cut and not counted as messages.
    std::uint64_t oversizeDatagrams = 0;
    // Connections closed for breaking their framing or the limit, or broken off by a reset, an
    // alert or a failed read.
    std::uint64_t brokenStreams = 0;
    // Connections inside a message when the run ended: the part that came is not counted.
    std::uint64_t cutOffAtEnd = 0;
    // Connections closed at once since the limit of connections was reached.
    std::uint64_t refusedConnections = 0;
    // TLS connections closed because their handshake failed or took too long, or their peer
    // abused or stalled its session.
    std::uint64_t failedHandshakes = 0;
    std::uint64_t connections = 0;
    std::size_t openConnections = 0;
};

// Tells one fault on the way in: the index of the listener it came through, the peer ("" for the
// listener's own fault) and the fault.
using FaultReport = std::function<void(std::size_t listener, const std::string& peer, const std::string& fault)>;

}  // namespace pulsegram
