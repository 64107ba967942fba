#include "send/generated_ahead.h"

#include <algorithm>
#include <stdexcept>

namespace pulsegram {
namespace {

constexpr std::size_t kCacheLine = 64;
// How many messages ahead the taker asks for the memory it will read.
constexpr std::uint64_t kPrefetched = 8;

}  // namespace

GeneratedAhead::GeneratedAhead(std::size_t room, std::size_t drawers, Draw draw)
    : draw_(std::move(draw)), room_((room + kCacheLine - 1) / kCacheLine * kCacheLine) {
    // Two blocks a drawer at least, so that each has the next one to draw while one is taken.
    blocks_ = std::clamp<std::size_t>(kMostBytes / std::max(room_, kCacheLine) / kBlock, 2 * drawers, 16);
    slots_.resize(blocks_ * kBlock);
    texts_.resize(room_ * slots_.size());
    for (std::size_t i = 0; i < slots_.size(); ++i) slots_[i].texts = texts_.data() + i * room_;
    held_ = std::make_unique<Held[]>(blocks_);
    for (std::size_t drawer = 0; drawer < drawers; ++drawer)
        drawers_.emplace_back([this, drawer, drawers] { Run(drawer, drawers); });
}

GeneratedAhead::~GeneratedAhead() {
    stopping_ = true;
    // Room for every drawer, each of which then sees that it is to stop.
    freed_.store(UINT64_MAX / 2);
    freed_.notify_all();
    for (std::thread& drawer : drawers_) drawer.join();
}

void GeneratedAhead::Run(std::size_t drawer, std::size_t drawers) {
    for (std::uint64_t block = drawer;; block += drawers) {
        // The ring's block is free once the taker has wholly taken the block it held before.
        ++drawersWaiting_;
        for (std::uint64_t freed = freed_; block >= freed + blocks_ && !stopping_; freed = freed_) freed_.wait(freed);
        --drawersWaiting_;
        if (stopping_) return;
        const std::size_t at = static_cast<std::size_t>(block % blocks_) * kBlock;
        for (std::uint64_t i = 0; i < kBlock; ++i) {
            GeneratedAheadMessage& slot = slots_[at + i];
            try {
                draw_(drawer, block * kBlock + i + 1, slot);
                slot.failure = nullptr;
            } catch (...) {
                slot.failure = std::current_exception();
            }
        }
        Held& held = held_[block % blocks_];
        held.block = block + 1;
        if (takerWaits_) held.block.notify_one();
    }
}

const GeneratedAheadMessage& GeneratedAhead::Take(std::uint64_t number) {
    if (number != ++lastTaken_) throw std::logic_error("Messages drawn ahead are taken in the order of their numbers.");
    const std::uint64_t block = (number - 1) / kBlock;
    Held& held = held_[block % blocks_];
    if (held.block != block + 1) {
        takerWaits_ = true;
        for (std::uint64_t now = held.block; now != block + 1; now = held.block) held.block.wait(now);
        takerWaits_ = false;
    }
    // A block's first message: the one before was the last of the block before, now wholly taken.
    if ((number - 1) % kBlock == 0 && block > 0) {
        freed_ = block;
        if (drawersWaiting_ > 0) freed_.notify_all();
    }
    const GeneratedAheadMessage& slot = slots_[(number - 1) % slots_.size()];
    // The drawers wrote the next messages on other cores: they are asked for before they are read.
    const GeneratedAheadMessage& soon = slots_[(number + kPrefetched - 1) % slots_.size()];
    __builtin_prefetch(&soon);
    for (std::size_t line = 0; line < std::min<std::size_t>(room_, 8 * kCacheLine); line += kCacheLine)
        __builtin_prefetch(soon.texts + line);
    if (slot.failure) std::rethrow_exception(slot.failure);
    return slot;
}

}  // namespace pulsegram
