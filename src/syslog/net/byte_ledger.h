#pragma once

#include <cstddef>
#include <vector>

namespace pulsegram {

// Tells what the first bytes of a buffer carry once they have been written: the buffer is made
// of pieces (frames, sealed records), each ending at an offset and carrying a count (messages,
// caller's bytes) with those before it. Whatever the channel, a piece counts only when it left
// whole.
class ByteLedger {
public:
    void Clear() {
        pieces_.clear();
        next_ = 0;
    }
    // The next piece ends at end and, with those before it, carries carried.
    void Record(std::size_t end, std::size_t carried) { pieces_.push_back({end, carried}); }
    // What the pieces within the first written bytes carry. Calls go forward: written never
    // shrinks between two calls without a Clear.
    std::size_t CarriedBy(std::size_t written) {
        while (next_ < pieces_.size() && pieces_[next_].end <= written) ++next_;
        return next_ == 0 ? 0 : pieces_[next_ - 1].carried;
    }
    // Where the pieces that CarriedBy counted end: bytes past it belong to a piece that did not
    // leave whole.
    std::size_t CountedEnd() const { return next_ == 0 ? 0 : pieces_[next_ - 1].end; }

private:
    struct Piece {
        std::size_t end;
        std::size_t carried;
    };
    std::vector<Piece> pieces_;
    std::size_t next_ = 0;
};

}  // namespace pulsegram
