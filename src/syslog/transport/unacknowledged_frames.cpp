#include "syslog/transport/unacknowledged_frames.h"

#include <linux/sockios.h>
#include <sys/ioctl.h>

#include <algorithm>

namespace pulsegram {

void UnacknowledgedFrames::Written(std::string_view bytes, std::span<const std::size_t> ends) {
    const std::uint64_t start = base_ + bytes_.size();
    bytes_.append(bytes);
    for (const std::size_t end : ends) ends_.push_back(start + end);
}

std::uint64_t UnacknowledgedFrames::AcknowledgedEnd(int socket) const {
    const std::uint64_t written = base_ + bytes_.size();
    int queued = 0;
    // Without an answer nothing counts as acknowledged: a frame sent again is better than one lost.
    if (ioctl(socket, SIOCOUTQ, &queued) != 0 || queued < 0) return base_;
    return written - std::min<std::uint64_t>(static_cast<std::uint64_t>(queued), written);
}

void UnacknowledgedFrames::Acknowledged(int socket) {
    const std::uint64_t acknowledged = AcknowledgedEnd(socket);
    while (!ends_.empty() && ends_.front() <= acknowledged) {
        firstFrame_ = ends_.front();
        ends_.pop_front();
    }
    // The copy's front is erased once it is half of what is held, so that each byte is moved
    // about once.
    const std::size_t dropped = static_cast<std::size_t>(firstFrame_ - base_);
    if (dropped > 0 && dropped * 2 >= bytes_.size()) {
        bytes_.erase(0, dropped);
        base_ = firstFrame_;
    }
}

std::size_t UnacknowledgedFrames::TakeUnacknowledged(int socket, std::string& bytes, std::vector<std::size_t>& ends) {
    Acknowledged(socket);
    const std::uint64_t acknowledged = AcknowledgedEnd(socket);
    std::size_t taken = 0;
    std::uint64_t frameStart = firstFrame_;
    for (const std::uint64_t end : ends_) {
        if (end > acknowledged) {
            bytes.append(bytes_, static_cast<std::size_t>(frameStart - base_),
                         static_cast<std::size_t>(end - frameStart));
            ends.push_back(bytes.size());
            ++taken;
        }
        frameStart = end;
    }
    Clear();
    return taken;
}

void UnacknowledgedFrames::Clear() {
    bytes_.clear();
    base_ = 0;
    firstFrame_ = 0;
    ends_.clear();
}

}  // namespace pulsegram
