#pragma once

#include <mutex>

namespace pulsegram {

// One T for the whole process for as long as anything holds a Use of it: the first use makes it,
// the last one destroys it, and a use made after that makes a new one. T's constructor may be
// private if T befriends SharedInstance<T>.
template <typename T>
class SharedInstance {
public:
    class Use {
    public:
        Use() {
            std::lock_guard lock(mutex_);
            // Counted only once made: an instance that failed to be made leaves no count behind.
            if (count_ == 0) instance_ = new T();
            ++count_;
            held_ = instance_;
        }
        ~Use() {
            std::lock_guard lock(mutex_);
            if (--count_ == 0) {
                delete instance_;
                instance_ = nullptr;
            }
        }
        Use(const Use& other) : held_(other.held_) {
            std::lock_guard lock(mutex_);
            ++count_;
        }
        Use& operator=(const Use&) = default;

        T& operator*() const { return *held_; }
        T* operator->() const { return held_; }

    private:
        T* held_;
    };

private:
    static inline std::mutex mutex_;
    static inline T* instance_ = nullptr;
    static inline int count_ = 0;
};

}  // namespace pulsegram
