/*
 * Expands a 64-bit seed into the four words of a generator's state, first mixing in a stream and
 * block number where a block asks for its own.
 */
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

}  // namespace

SeededRandom::SeededRandom(std::uint64_t seed) {
    for (std::uint64_t& word : state_) word = SplitMix64(seed);
}

SeededRandom SeededRandom::OfBlock(std::uint64_t seed, std::uint32_t stream, std::uint64_t block) {
    std::uint64_t state = seed;
    // The mixed output replaces state, so the stream is scrambled before the block joins it.
    state = SplitMix64(state) ^ (std::uint64_t{stream} * 0x9e3779b97f4a7c15);
    state = SplitMix64(state) ^ (block * 0xbf58476d1ce4e5b9);
    return SeededRandom(SplitMix64(state));
}

std::uint64_t NewSeed() {
    std::random_device device;
    return (std::uint64_t{device()} << 32) | device();
}

}  // namespace pulsegram
