/*
 * Maps private anonymous memory straight from the system and unmaps it when its owner goes. Small
 * requests, and those that want no huge pages, are rounded up to 4 KiB; the others to 2 MiB, with
 * an aligned start. bytes_ and size_ hold exactly what munmap needs, null and zero when nothing is
 * owned.
 */
#include "logic/large_array.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>
#include <utility>

namespace pulsegram {
namespace {

constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;
constexpr std::size_t kPageBytes = 4096;

}  // namespace

LargeMemory::LargeMemory(std::size_t bytes, bool hugePages) {
    if (bytes == 0) return;
    // Rounding up and the spare huge page add less than this margin, so the sums below cannot
    // wrap.
    if (bytes > SIZE_MAX - 2 * kHugePageBytes) throw std::bad_alloc();
    if (bytes < kHugePageBytes || !hugePages) {
        size_ = (bytes + kPageBytes - 1) & ~(kPageBytes - 1);
        bytes_ = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (bytes_ == MAP_FAILED) {
            bytes_ = nullptr;
            size_ = 0;
            throw std::bad_alloc();
        }
        return;
    }
    // One huge page more is mapped than needed, so that the array can start on a huge page; the
    // rest is unmapped again.
    const std::size_t size = (bytes + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
    void* const area = mmap(nullptr, size + kHugePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(area);
    // A start of 0x201000 gives 0x400000: 0x1FF000 bytes are unmapped before the array and 0x1000
    // after it.
    const std::uintptr_t aligned = (start + kHugePageBytes - 1) & ~std::uintptr_t{kHugePageBytes - 1};
    if (aligned != start) munmap(area, aligned - start);
    const std::uintptr_t end = start + size + kHugePageBytes;
    if (end != aligned + size) munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
    bytes_ = reinterpret_cast<void*>(aligned);
    size_ = size;
    madvise(bytes_, size_, MADV_HUGEPAGE);
}

LargeMemory::LargeMemory(LargeMemory&& other) noexcept
    : bytes_(std::exchange(other.bytes_, nullptr)), size_(std::exchange(other.size_, 0)) {}

LargeMemory& LargeMemory::operator=(LargeMemory&& other) noexcept {
    if (this != &other) {
        // The old mapping goes first, as its address is overwritten next.
        if (bytes_ != nullptr) munmap(bytes_, size_);
        bytes_ = std::exchange(other.bytes_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

LargeMemory::~LargeMemory() {
    if (bytes_ != nullptr) munmap(bytes_, size_);
}

}  // namespace pulsegram
