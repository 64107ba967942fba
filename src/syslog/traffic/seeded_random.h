#pragma once

#include <cstdint>

namespace pulsegram {

// The random numbers of generated traffic: xoshiro256** seeded through SplitMix64, with bounded
// draws made by integer arithmetic alone, so that one seed gives the same numbers on every
// machine and with every standard library (whose distributions are left to each one).
class SeededRandom {
public:
    explicit SeededRandom(std::uint64_t seed);
    // The generator of one stream of a run (a connection), drawn from the run's seed, so that
    // every connection's messages differ and each can be made again alone.
    static SeededRandom OfStream(std::uint64_t seed, std::uint32_t stream);

    std::uint64_t Next();
    // Uniform in 0..bound-1; bound above 0.
    std::uint64_t Below(std::uint64_t bound);

private:
    std::uint64_t state_[4];
};

// A seed from the system's random source, for a run that was given none.
std::uint64_t NewSeed();

}  // namespace pulsegram
