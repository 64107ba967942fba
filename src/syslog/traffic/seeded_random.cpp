#include "syslog/traffic/seeded_random.h"

#include <random>

namespace pulsegram {
namespace {

std::uint64_t SplitMix64(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
    z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
    return z ^ (z >> 31);
}

// The full product of two 64-bit numbers; g++ and clang have the type, ISO C++ does not.
__extension__ using Wide = unsigned __int128;

constexpr std::uint64_t RotateLeft(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

SeededRandom::SeededRandom(std::uint64_t seed) {
    for (std::uint64_t& word : state_) word = SplitMix64(seed);
}

SeededRandom SeededRandom::OfStream(std::uint64_t seed, std::uint32_t stream) {
    // Stream 1 is the seed's own, so that a run of one connection is the seed's sequence.
    std::uint64_t mixed = seed;
    for (std::uint32_t i = 1; i < stream; ++i) mixed = SplitMix64(mixed);
    return SeededRandom(mixed);
}

std::uint64_t SeededRandom::Next() {
    const std::uint64_t result = RotateLeft(state_[1] * 5, 7) * 9;
    const std::uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = RotateLeft(state_[3], 45);
    return result;
}

std::uint64_t SeededRandom::Below(std::uint64_t bound) {
    // Lemire's multiply-and-shift, with the rejection that makes it exactly uniform.
    Wide product = static_cast<Wide>(Next()) * bound;
    auto low = static_cast<std::uint64_t>(product);
    if (low < bound) {
        const std::uint64_t threshold = (0 - bound) % bound;
        while (low < threshold) {
            product = static_cast<Wide>(Next()) * bound;
            low = static_cast<std::uint64_t>(product);
        }
    }
    return static_cast<std::uint64_t>(product >> 64);
}

std::uint64_t NewSeed() {
    std::random_device device;
    return (std::uint64_t{device()} << 32) | device();
}

}  // namespace pulsegram
