/*
 * Cuts a byte stream into messages, whatever the pieces it arrives in. The first byte fed settles
 * the framing for the whole stream, and Feed then hands each piece to FeedCounted or FeedLines. A
 * message whole within a piece is given as a view into it; one that spans pieces gathers in carry_
 * and is given from delivered_. Finish is for the end of the stream, when what is left is either a
 * last line or a cut frame.
 */
#include "syslog/framing/stream_deframer.h"

#include <algorithm>
#include <cstring>

namespace pulsegram {
namespace {

// Enough for any limit a receiver sets, and few enough that a peer cannot send digits forever.
constexpr std::size_t kMaxLengthDigits = 10;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The code is taken unsigned, since a char above 127 may be negative and would index before kHex;
// a line feed becomes "the byte 0x0A".
std::string ByteName(char c) {
    if (c > 32 && c < 127) return std::string("\"") + c + "\"";
    static constexpr char kHex[] = "0123456789ABCDEF";
    const auto code = static_cast<unsigned char>(c);
    return std::string("the byte 0x") + kHex[code >> 4] + kHex[code & 15];
}

}  // namespace

StreamDeframer::StreamDeframer(std::size_t maxMessageBytes) : max_(maxMessageBytes) {}

void StreamDeframer::Feed(std::string_view bytes, std::vector<std::string_view>& messages) {
    if (bytes.empty()) return;
    // A length cannot start with 0, so a stream that begins with that digit is read as lines.
    if (!framing_) framing_ = bytes[0] >= '1' && bytes[0] <= '9' ? Framing::OctetCounting : Framing::NonTransparent;
    if (*framing_ == Framing::OctetCounting)
        FeedCounted(bytes, messages);
    else
        FeedLines(bytes, messages);
}

// Swapping lets carry_ start the next message while the view stays valid until the next call here.
// One Feed calls this at most once, for a message begun in an earlier piece, so the views it gives
// do not disturb each other.
std::string_view StreamDeframer::DeliverCarried() {
    delivered_.swap(carry_);
    carry_.clear();
    return delivered_;
}

void StreamDeframer::CheckLineLength(std::size_t length) const {
    if (length > max_)
        throw EStreamFraming("A message grew past the limit of " + std::to_string(max_) +
                             " bytes before a line feed ended it.");
}

void StreamDeframer::FeedLines(std::string_view bytes, std::vector<std::string_view>& messages) {
    const char* position = bytes.data();
    const char* const end = position + bytes.size();
    while (position < end) {
        const auto rest = static_cast<std::size_t>(end - position);
        const char* lineFeed = static_cast<const char*>(std::memchr(position, '\n', rest));
        // Searched only up to the line feed, so whichever trailer comes first ends the message.
        const char* const nul = static_cast<const char*>(
            std::memchr(position, '\0', lineFeed ? static_cast<std::size_t>(lineFeed - position) : rest));
        const char* const trailer = nul ? nul : lineFeed;
        if (!trailer) {
            // One byte more than the limit may still be the CR of a CR LF.
            CheckLineLength(carry_.size() + rest - 1);
            carry_.append(position, rest);
            return;
        }
        const auto length = static_cast<std::size_t>(trailer - position);
        std::string_view message;
        if (carry_.empty()) {
            message = std::string_view(position, length);
        } else {
            // carry_ is not empty here, so the subtraction cannot wrap. With a limit of 10, 11
            // bytes pass for now, and the check after the CR is removed decides.
            CheckLineLength(carry_.size() + length - 1);
            carry_.append(position, length);
            message = DeliverCarried();
        }
        if (*trailer == '\n' && !message.empty() && message.back() == '\r') message.remove_suffix(1);
        CheckLineLength(message.size());
        // Two trailers in a row, as in NUL LF, do not make an empty message.
        if (!message.empty()) messages.push_back(message);
        position = trailer + 1;
    }
}

void StreamDeframer::FeedCounted(std::string_view bytes, std::vector<std::string_view>& messages) {
    std::size_t position = 0;
    while (position < bytes.size()) {
        if (!inMessage_) {
            const char c = bytes[position];
            if (lengthDigits_ == 0 && c == '0')
                throw EStreamFraming(
                    "The sender announced a message length with a leading zero, which octet "
                    "counting does not allow.");
            if (lengthDigits_ == 0 && !IsDigit(c))
                throw EStreamFraming("A frame starts with " + ByteName(c) +
                                     " where octet counting puts the message's length.");
            if (IsDigit(c)) {
                if (lengthDigits_ == kMaxLengthDigits)
                    throw EStreamFraming("The sender announced a message length of more than " +
                                         std::to_string(kMaxLengthDigits) + " digits; the limit is " +
                                         std::to_string(max_) + " bytes.");
                // The digits may be split over pieces: "1" and then "2 " make 12.
                length_ = length_ * 10 + static_cast<std::size_t>(c - '0');
                ++lengthDigits_;
            } else if (c == ' ') {
                // Refused before any of the message is gathered, so carry_ never holds more than
                // max_ bytes in this framing.
                if (length_ > max_)
                    throw EStreamFraming("The sender announced a message of " + std::to_string(length_) +
                                         " bytes; the limit is " + std::to_string(max_) + ".");
                inMessage_ = true;
            } else {
                throw EStreamFraming("The message length " + std::to_string(length_) + " is followed by " +
                                     ByteName(c) + " where octet counting puts a space.");
            }
            ++position;
            continue;
        }
        const std::size_t available = bytes.size() - position;
        std::string_view message;
        if (carry_.empty() && available >= length_) {
            message = bytes.substr(position, length_);
            position += length_;
        } else {
            // With a length of 5 and 2 bytes carried, 3 are taken; what follows belongs to the
            // next frame.
            const std::size_t taken = std::min(length_ - carry_.size(), available);
            carry_.append(bytes.substr(position, taken));
            position += taken;
            if (carry_.size() < length_) return;
            message = DeliverCarried();
        }
        messages.push_back(message);
        length_ = 0;
        lengthDigits_ = 0;
        inMessage_ = false;
    }
}

std::optional<std::string_view> StreamDeframer::Finish() {
    if (framing_ == Framing::OctetCounting) {
        if (inMessage_)
            throw EStreamFraming("The stream ended inside a frame: " + std::to_string(carry_.size()) + " of its " +
                                 std::to_string(length_) + " bytes arrived.");
        if (lengthDigits_ > 0)
            throw EStreamFraming("The stream ended inside a frame's length, after \"" + std::to_string(length_) +
                                 "\".");
        return std::nullopt;
    }
    // Also the way out when nothing was ever fed, as framing_ is then unset.
    if (carry_.empty()) return std::nullopt;
    // carry_ holds at least one byte here, so the message has a last byte to look at; a lone CR
    // leaves nothing to give.
    std::string_view message = DeliverCarried();
    // The stream may have been cut between the CR and the LF of a CR LF.
    if (message.back() == '\r') message.remove_suffix(1);
    CheckLineLength(message.size());
    if (message.empty()) return std::nullopt;
    return message;
}

}  // namespace pulsegram
