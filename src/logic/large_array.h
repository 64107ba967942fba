#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

namespace pulsegram {

// Memory of the system for one large array (a sort's working arrays, the sorted order),
// given back when the array goes. It comes zeroed, in huge pages where the system has them:
// a sort of a million rows fills tens of megabytes of new memory, and a fault per 4 KiB page is
// then a good part of its time, most of it on a virtual machine; a huge page is one fault for
// 2 MiB. Only the pages written take memory, so an array may be made as large as it could need
// to be and then Truncated to what it holds.
class LargeMemory {
public:
    LargeMemory() = default;
    // hugePages false: in pages of 4 KiB, which take memory one at a time as they are written.
    explicit LargeMemory(std::size_t bytes, bool hugePages = true);
    LargeMemory(LargeMemory&& other) noexcept;
    LargeMemory& operator=(LargeMemory&& other) noexcept;
    ~LargeMemory();

    void* Bytes() const { return bytes_; }
    std::size_t Size() const { return size_; }

private:
    void* bytes_ = nullptr;
    std::size_t size_ = 0;
};

// An array of count zeroed elements in LargeMemory, for types that need no construction.
template <typename T>
class LargeArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    LargeArray() = default;
    explicit LargeArray(std::size_t count) : memory_(Bytes(count)), size_(count) {}
    LargeArray(LargeArray&& other) noexcept : memory_(std::move(other.memory_)), size_(std::exchange(other.size_, 0)) {}
    LargeArray& operator=(LargeArray&& other) noexcept {
        memory_ = std::move(other.memory_);
        size_ = std::exchange(other.size_, 0);
        return *this;
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T* data() { return static_cast<T*>(memory_.Bytes()); }
    const T* data() const { return static_cast<const T*>(memory_.Bytes()); }
    T& operator[](std::size_t i) { return data()[i]; }
    const T& operator[](std::size_t i) const { return data()[i]; }
    T* begin() { return data(); }
    T* end() { return data() + size_; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size_; }

    // Keeps the first count elements; the memory stays mapped, the pages never written free.
    void Truncate(std::size_t count) {
        if (count < size_) size_ = count;
    }
    // Bytes mapped for the array.
    std::size_t MappedBytes() const { return memory_.Size(); }

private:
    static std::size_t Bytes(std::size_t count) {
        if (count > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
        return count * sizeof(T);
    }

    LargeMemory memory_;
    std::size_t size_ = 0;
};

}  // namespace pulsegram
