#pragma once

#include <cstdint>

namespace pulsegram {

// The random numbers of generated traffic: xoshiro256** seeded through SplitMix64, with bounded
// draws made by integer arithmetic alone, so that one seed gives the same numbers on every
// machine and with every standard library (whose distributions are left to each one).
class SeededRandom {
public:
    explicit SeededRandom(std::uint64_t seed);
    // The generator of one block of messages of one stream of a run (a connection), drawn from
    // the run's seed: every connection's messages differ, and each block can be made again alone,
    // whichever thread makes it and whatever was made before it.
    static SeededRandom OfBlock(std::uint64_t seed, std::uint32_t stream, std::uint64_t block);

    // Inline, as a load run draws several numbers for every message.
    std::uint64_t Next() {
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

    // Uniform in 0..bound-1; bound above 0. Lemire's multiply-and-shift, with the rejection that
    // makes it exactly uniform.
    std::uint64_t Below(std::uint64_t bound) {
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

private:
    // The full product of two 64-bit numbers; g++ and clang have the type, ISO C++ does not.
    __extension__ using Wide = unsigned __int128;

    static constexpr std::uint64_t RotateLeft(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

    std::uint64_t state_[4];
};

// A seed from the system's random source, for a run that was given none.
std::uint64_t NewSeed();

}  // namespace pulsegram
