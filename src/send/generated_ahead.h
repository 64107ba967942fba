#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "send/message_generator.h"

namespace pulsegram {

// One message's generated parts, with the moment they were drawn for, which its header's time
// stamp is too.
struct GeneratedAheadMessage {
    GeneratedMessage message;
    MessageTime time;
    std::int64_t madeMicroseconds = 0;
    // Where the message's texts are written, the generator's Room() bytes.
    char* texts = nullptr;
    std::exception_ptr failure;
};

// Draws a run's generated parts on threads of their own, ahead of the thread that builds and
// sends the packets, so that a template's fields, which may cost more than the rest of a message,
// take other cores rather than the sender's time. Each drawer draws whole blocks of
// MessageGenerator::kDrawBlock messages in turn with the others, from a generator of its own;
// as each block has a random source of its own, the run's bytes are those of drawing the messages
// one by one. A message is drawn (and so stamped) at most one ring ahead of its sending. Blocks
// are handed over whole: waking the other thread for every message would cost more than drawing
// it.
class GeneratedAhead {
public:
    // Draws message number into its slot, stamping it, with the generator of that drawer.
    using Draw = std::function<void(std::size_t drawer, std::uint64_t number, GeneratedAheadMessage& slot)>;

    static constexpr std::uint64_t kBlock = MessageGenerator::kDrawBlock;
    // The ring's memory at most; texts larger than kLargestRoom are drawn one by one instead.
    static constexpr std::size_t kMostBytes = 8 << 20;
    static constexpr std::size_t kLargestRoom = 16 << 10;

    // room: the generators' Room().
    GeneratedAhead(std::size_t room, std::size_t drawers, Draw draw);
    // Stops the drawers; what they drew and was not taken is dropped, as never sent.
    ~GeneratedAhead();
    GeneratedAhead(const GeneratedAhead&) = delete;
    GeneratedAhead& operator=(const GeneratedAhead&) = delete;

    // Message number, the one after the last taken, valid until the next call; what drawing it
    // threw is thrown here.
    const GeneratedAheadMessage& Take(std::uint64_t number);

private:
    // A block of the ring, and which block of the run it last held, from 1 (0: none yet). Each
    // has a cache line of its own, as the threads write them.
    struct alignas(64) Held {
        std::atomic<std::uint64_t> block{0};
    };

    void Run(std::size_t drawer, std::size_t drawers);

    Draw draw_;
    // Each slot's texts lie in one block of memory, in their order, which the taker reads ahead.
    std::size_t room_;
    std::vector<char> texts_;
    std::vector<GeneratedAheadMessage> slots_;
    std::unique_ptr<Held[]> held_;
    std::size_t blocks_;
    // Blocks wholly taken, in a line of its own (the drawers read it, the taker writes it); and
    // who waits, so that each thread wakes the others only when they do.
    alignas(64) std::atomic<std::uint64_t> freed_{0};
    std::atomic<int> drawersWaiting_{0};
    alignas(64) std::atomic<bool> takerWaits_{false};
    std::atomic<bool> stopping_{false};
    // The taker's own count.
    std::uint64_t lastTaken_ = 0;
    std::vector<std::thread> drawers_;
};

}  // namespace pulsegram
