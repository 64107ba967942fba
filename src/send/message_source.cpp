#include "send/message_source.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace pulsegram {

bool LineReader::Next(std::string& line) {
    line.clear();
    bool tooLong = false;
    while (true) {
        const char* const start = buffer_.data() + begin_;
        const char* const lineEnd = static_cast<const char*>(std::memchr(start, '\n', end_ - begin_));
        const std::size_t part = lineEnd != nullptr ? static_cast<std::size_t>(lineEnd - start) : end_ - begin_;
        // What is past the limit is read and dropped, so that memory stays bounded whatever the
        // input holds.
        if (!tooLong && part > longestLine_ - line.size()) {
            // The subtraction cannot wrap, as line never grows past the limit. With a limit of 10
            // and 8 bytes held, 2 more fit and 3 are too long.
            tooLong = true;
            line.clear();
        }
        if (!tooLong) line.append(start, part);
        if (lineEnd != nullptr) {
            begin_ += part + 1;
            break;
        }
        // Fill writes from the start of the buffer, so everything in it must be used by now.
        begin_ = end_ = 0;
        if (!Fill()) {
            // At the end of input, bytes without a line feed still make a last line; only nothing
            // at all means false.
            if (!tooLong && line.empty()) return false;
            break;
        }
    }
    if (tooLong)
        throw ELineTooLong("An input line longer than " + std::to_string(longestLine_) +
                           " bytes was refused, and its bytes up to the next line feed skipped.");
    return true;
}

bool LineReader::Fill() {
    while (!ended_) {
        const ssize_t got = read(descriptor_, buffer_.data(), buffer_.size());
        if (got > 0) {
            end_ = static_cast<std::size_t>(got);
            return true;
        }
        // The end is remembered, so the descriptor is not read again. An interrupted read is
        // simply repeated.
        if (got == 0) ended_ = true;
        if (got < 0 && errno != EINTR)
            throw EInputError(std::string("Cannot read the input: ") + std::strerror(errno) + ".");
    }
    return false;
}

bool LineReader::WouldWait() const {
    if (ended_ || std::memchr(buffer_.data() + begin_, '\n', end_ - begin_) != nullptr) return false;
    pollfd state{descriptor_, POLLIN, 0};
    // A zero timeout only asks. End of input counts as ready, so it gives false.
    return poll(&state, 1, 0) == 0;
}

MessageSource::MessageSource(std::string text, std::uint64_t count) : text_(std::move(text)), count_(count) {}

// Only a pointer is kept, so the reader must outlive this source; a null lines_ marks the fixed
// text.
MessageSource::MessageSource(LineReader& lines, std::uint64_t count, bool skipEmpty)
    : lines_(&lines), count_(count), skipEmpty_(skipEmpty) {}

void MessageSource::Give(std::string& text, const std::string& body) {
    ++produced_;
    text = body;
}

bool MessageSource::Next(std::string& text) {
    if (lines_ == nullptr) {
        if (produced_ >= count_) return false;
        Give(text, text_);
        return true;
    }
    while (!inputEnded_) {
        if (!lines_->Next(line_)) {
            inputEnded_ = true;
            round_ = 1;
            break;
        }
        if (skipEmpty_ && line_.empty()) continue;
        if (count_ > 1) kept_.push_back(line_);
        Give(text, line_);
        return true;
    }
    if (kept_.empty() || round_ >= count_) return false;
    givenRound_ = round_;
    Give(text, kept_[nextKept_]);
    if (++nextKept_ == kept_.size()) {
        nextKept_ = 0;
        ++round_;
    }
    return true;
}

bool MessageSource::WouldWait() const { return lines_ != nullptr && !inputEnded_ && lines_->WouldWait(); }

std::optional<std::uint64_t> MessageSource::Remaining() const {
    if (lines_ == nullptr) return count_ - produced_;
    if (!inputEnded_) return std::nullopt;
    if (kept_.empty() || round_ >= count_) return 0;
    // With 3 rounds of 4 lines, one round done and 1 line of the second given, 2 * 4 - 1 = 7
    // remain.
    return (count_ - round_) * kept_.size() - nextKept_;
}

}  // namespace pulsegram
