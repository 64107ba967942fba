#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace pulsegram {

// Makes a run's packets on threads of their own, ahead of the thread that sends them, so that a
// template's fields and the header, which cost more than writing a message, take other cores
// rather than the sender's time. Each maker makes whole blocks of kBlock messages in turn with the
// others, with a builder of its own; as each block draws from a random source of its own (send/
// message_generator), the run's bytes are those of making the messages one by one. A packet is
// made (and so stamped) at most one ring ahead of its sending. Blocks are handed over whole:
// waking the other thread for every message would cost more than making it.
class PacketsAhead {
public:
    // Makes packet number with the builder of that maker, into packet's reused storage.
    using Make = std::function<void(std::size_t maker, std::uint64_t number, std::string& packet)>;

    static constexpr std::uint64_t kBlock = 256;
    // A multiple of every number of makers, so that each slot is always filled by the same one.
    static constexpr std::size_t kBlocks = 12;

    PacketsAhead(std::size_t makers, Make make);
    // Stops the makers; what they made and was not taken is dropped, as never sent.
    ~PacketsAhead();
    PacketsAhead(const PacketsAhead&) = delete;
    PacketsAhead& operator=(const PacketsAhead&) = delete;

    // Packet number, the one after the last taken, into packet's reused storage; what making it
    // threw is thrown here.
    void Take(std::uint64_t number, std::string& packet);

private:
    struct Slot {
        std::string packet;
        std::exception_ptr failure;
    };
    // Which block of the run a block of the ring last held, from 1 (0: none yet), in a cache line
    // of its own, as the threads write them.
    struct alignas(64) Held {
        std::atomic<std::uint64_t> block{0};
    };

    void Run(std::size_t maker, std::size_t makers);

    Make make_;
    std::vector<Slot> slots_;
    std::unique_ptr<Held[]> held_;
    // Blocks wholly taken, in a line of its own (the makers read it, the taker writes it); and who
    // waits, so that each thread wakes the others only when they do.
    alignas(64) std::atomic<std::uint64_t> freed_{0};
    std::atomic<int> makersWaiting_{0};
    alignas(64) std::atomic<bool> takerWaits_{false};
    std::atomic<bool> stopping_{false};
    // The taker's own count.
    std::uint64_t lastTaken_ = 0;
    std::vector<std::thread> makers_;
};

}  // namespace pulsegram
