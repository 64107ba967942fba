#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "syslog/framing/stream_framer.h"
#include "syslog/id_exception.h"

namespace pulsegram {

// A stream that breaks its framing or a limit: the connection cannot be read on and is closed
// with this text.
class EStreamFraming : public EIdException {
public:
    using EIdException::EIdException;
};

inline constexpr std::size_t kDefaultMaxMessageBytes = 65536;

// Splits one connection's bytes into messages, the mirror of AppendFrame. A receiver counts
// millions of messages a second, so a message that arrives whole within one read is handed on as
// a view into that read, and only a frame cut between reads is copied, once. Memory is bounded by
// the limit: a peer's length is checked before anything is kept for it, and at most two frames'
// worth (the one completed in a read and the one begun) outlive a read.
//
// The framing is told by the connection's first byte, as RFC 6587 (3.4) suggests: a digit 1 to 9
// starts an octet count, anything else a message under LF framing, where an LF, a CR LF (the CR is
// no part of the message) or a NUL ends a message. An empty line carries no message and is
// skipped.
class StreamDeframer {
public:
    explicit StreamDeframer(std::size_t maxMessageBytes = kDefaultMaxMessageBytes);

    // Appends to messages each message that bytes completes. The views stay valid until the next
    // Feed or Finish and while bytes does. A stream that breaks the framing or the limit throws
    // EStreamFraming, with the messages completed before the fault already appended; the
    // deframer is of no further use.
    void Feed(std::string_view bytes, std::vector<std::string_view>& messages);

    // At the end of the stream: an LF-framed message that no trailer ended is the last message,
    // as rsyslog takes it. A frame cut short under octet counting, in its length or its message,
    // throws EStreamFraming saying how far it came; it is not delivered, since its length says it
    // is not whole.
    std::optional<std::string_view> Finish();

    // Known once the first byte has arrived.
    std::optional<Framing> DetectedFraming() const { return framing_; }

private:
    void FeedLines(std::string_view bytes, std::vector<std::string_view>& messages);
    void FeedCounted(std::string_view bytes, std::vector<std::string_view>& messages);
    // Moves the frame gathered in carry_ to delivered_, so that the next frame's bytes can be
    // gathered while the view of this one stays valid.
    std::string_view DeliverCarried();
    void CheckLineLength(std::size_t length) const;

    std::size_t max_;
    std::optional<Framing> framing_;
    // Octet counting: the length read so far and its digits, then whether its message is being read.
    std::size_t length_ = 0;
    std::size_t lengthDigits_ = 0;
    bool inMessage_ = false;
    std::string carry_;
    std::string delivered_;
};

}  // namespace pulsegram
