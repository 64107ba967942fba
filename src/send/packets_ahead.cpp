#include "send/packets_ahead.h"

#include <stdexcept>

namespace pulsegram {

PacketsAhead::PacketsAhead(std::size_t makers, Make make)
    : make_(std::move(make)), slots_(kBlocks * kBlock), held_(std::make_unique<Held[]>(kBlocks)) {
    for (std::size_t maker = 0; maker < makers; ++maker)
        makers_.emplace_back([this, maker, makers] { Run(maker, makers); });
}

PacketsAhead::~PacketsAhead() {
    stopping_ = true;
    // Room for every maker, each of which then sees that it is to stop.
    freed_.store(UINT64_MAX / 2);
    freed_.notify_all();
    for (std::thread& maker : makers_) maker.join();
}

void PacketsAhead::Run(std::size_t maker, std::size_t makers) {
    for (std::uint64_t block = maker;; block += makers) {
        // The ring's block is free once the taker has wholly taken the block it held before.
        ++makersWaiting_;
        for (std::uint64_t freed = freed_; block >= freed + kBlocks && !stopping_; freed = freed_) freed_.wait(freed);
        --makersWaiting_;
        if (stopping_) return;
        Slot* const first = &slots_[static_cast<std::size_t>(block % kBlocks) * kBlock];
        for (std::uint64_t i = 0; i < kBlock; ++i) {
            Slot& slot = first[i];
            try {
                make_(maker, block * kBlock + i + 1, slot.packet);
                slot.failure = nullptr;
            } catch (...) {
                slot.failure = std::current_exception();
            }
        }
        Held& held = held_[block % kBlocks];
        held.block = block + 1;
        if (takerWaits_) held.block.notify_one();
    }
}

void PacketsAhead::Take(std::uint64_t number, std::string& packet) {
    if (number != ++lastTaken_) throw std::logic_error("Packets made ahead are taken in the order of their numbers.");
    const std::uint64_t block = (number - 1) / kBlock;
    Held& held = held_[block % kBlocks];
    if (held.block != block + 1) {
        takerWaits_ = true;
        for (std::uint64_t now = held.block; now != block + 1; now = held.block) held.block.wait(now);
        takerWaits_ = false;
    }
    // A block's first packet: the packets of the block before are all taken, and each went back.
    if ((number - 1) % kBlock == 0 && block > 0) {
        freed_ = block;
        if (makersWaiting_ > 0) freed_.notify_all();
    }
    const Slot& slot = slots_[(number - 1) % slots_.size()];
    if (slot.failure) std::rethrow_exception(slot.failure);
    // A copy, not a swap: a slot's storage stays with the one maker that fills it (every turn of
    // the ring gives it the same), as memory that one thread allocates and another frees costs
    // both the allocator's lock.
    packet.assign(slot.packet);
}

}  // namespace pulsegram
