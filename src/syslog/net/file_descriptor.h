#pragma once

#include <utility>

namespace pulsegram {

// Owns one file descriptor and closes it when it goes, so that no failure path can leak it.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
    ~FileDescriptor() { Reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            Reset();
            descriptor_ = std::exchange(other.descriptor_, -1);
        }
        return *this;
    }

    int Get() const { return descriptor_; }
    bool Valid() const { return descriptor_ >= 0; }
    // Closes the descriptor held, if any.
    void Reset();

private:
    int descriptor_ = -1;
};

}  // namespace pulsegram
