/*
 * Writes and reads RELP frames as text fields with a counted data part. TakeRelpFrame drives one
 * FrameReader over the bytes from field to field: a step that runs out of bytes makes the whole
 * result empty, and one that meets a wrong byte throws. No progress is kept between calls, so a
 * later call with more bytes starts again at the front of the frame. ParseRelpResponse splits the
 * data of a response taken that way.
 */
#include "syslog/framing/relp_frame.h"

#include <charconv>

namespace pulsegram {
namespace {

constexpr std::size_t kLongestNumber = 9;
constexpr std::size_t kLongestCommand = 32;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Reads a frame's fields in turn from bytes that may end anywhere: each step gives nothing when
// the bytes end before it could be told whether the frame is whole and sound.
class FrameReader {
public:
    explicit FrameReader(std::string_view bytes) : bytes_(bytes) {}

    // Digits that reach the end of the bytes give nothing, since more may follow: "12" is
    // undecided, "12 " gives 12. The byte after the number stays for the next step.
    std::optional<std::uint32_t> Number(const char* what) {
        std::uint32_t value = 0;
        const std::size_t start = at_;
        for (; at_ < bytes_.size() && IsDigit(bytes_[at_]); ++at_) {
            // Thrown at the tenth digit, before it is added, so value stays at or below 999999999
            // and cannot overflow 32 bits.
            if (at_ - start == kLongestNumber) throw ERelpProtocolError(std::string(what) + " has more than 9 digits");
            value = value * 10 + static_cast<std::uint32_t>(bytes_[at_] - '0');
        }
        if (at_ == bytes_.size()) return std::nullopt;
        if (at_ == start) throw ERelpProtocolError(std::string(what) + " is not a number");
        return value;
    }

    std::optional<std::string_view> Word() {
        const std::size_t start = at_;
        for (; at_ < bytes_.size() && IsLetter(bytes_[at_]); ++at_)
            if (at_ - start == kLongestCommand) throw ERelpProtocolError("a command is longer than 32 letters");
        if (at_ == bytes_.size()) return std::nullopt;
        if (at_ == start) throw ERelpProtocolError("a command is not a word");
        return bytes_.substr(start, at_ - start);
    }

    // Takes the next byte if it is expected; false when the bytes end before it.
    bool Take(char expected, const char* fault) {
        if (at_ == bytes_.size()) return false;
        if (bytes_[at_] != expected) throw ERelpProtocolError(fault);
        ++at_;
        return true;
    }

    bool Ahead(char next) const { return at_ < bytes_.size() && bytes_[at_] == next; }

    std::optional<std::string_view> Bytes(std::size_t length) {
        if (bytes_.size() - at_ < length) return std::nullopt;
        at_ += length;
        return bytes_.substr(at_ - length, length);
    }

    std::size_t Taken() const { return at_; }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

}  // namespace

// Transaction 7 with the command syslog and the data hi becomes "7 syslog 2 hi" and a line feed;
// empty data ends after the 0, without a space.
void AppendRelpFrame(std::string& out, std::uint32_t txnr, std::string_view command, std::string_view data) {
    char number[16];
    out.append(number, static_cast<std::size_t>(std::to_chars(number, number + sizeof number, txnr).ptr - number));
    out.push_back(' ');
    out.append(command);
    out.push_back(' ');
    out.append(number,
               static_cast<std::size_t>(std::to_chars(number, number + sizeof number, data.size()).ptr - number));
    if (!data.empty()) {
        out.push_back(' ');
        out.append(data);
    }
    out.push_back('\n');
}

std::optional<std::pair<RelpFrame, std::size_t>> TakeRelpFrame(std::string_view bytes) {
    FrameReader reader(bytes);
    RelpFrame frame;
    const auto txnr = reader.Number("a transaction number");
    if (!txnr || !reader.Take(' ', "a transaction number is not followed by a space")) return std::nullopt;
    if (*txnr > kLastRelpTxnr) throw ERelpProtocolError("a transaction number is beyond 999999999");
    frame.txnr = *txnr;
    const auto command = reader.Word();
    if (!command || !reader.Take(' ', "a command is not followed by a space")) return std::nullopt;
    frame.command = *command;
    const auto length = reader.Number("a data length");
    if (!length) return std::nullopt;
    // Checked before the data is waited for, so a caller does not gather bytes for a frame that
    // will be refused; 65536 passes, 65537 does not.
    if (*length > kLongestRelpData)
        throw ERelpProtocolError("a frame announces " + std::to_string(*length) + " bytes of data, more than " +
                                 std::to_string(kLongestRelpData));
    // Without data the space before it may be left out.
    if (*length > 0 || !reader.Ahead('\n')) {
        // A length of 0 may still be followed by a space; Bytes then gives an empty view, which is
        // not the same as nothing.
        if (!reader.Take(' ', "a data length is not followed by a space")) return std::nullopt;
        const auto data = reader.Bytes(*length);
        if (!data) return std::nullopt;
        frame.data = *data;
    }
    if (!reader.Take('\n', "a frame does not end with a line feed after its data")) return std::nullopt;
    // "12 rsp 6 200 OK" and its line feed take 16 bytes; a frame behind them is left alone.
    return std::pair(frame, reader.Taken());
}

// "200 OK" gives code 200 and text OK, "200" alone leaves the text empty, and "2000" throws. The
// text is a view into data and lasts only as long as that does.
RelpResponse ParseRelpResponse(std::string_view data) {
    RelpResponse response;
    if (data.size() < 3 || !IsDigit(data[0]) || !IsDigit(data[1]) || !IsDigit(data[2]) ||
        (data.size() > 3 && data[3] != ' ' && data[3] != '\n'))
        throw ERelpProtocolError("a response does not begin with a three-digit code");
    response.code = (data[0] - '0') * 100 + (data[1] - '0') * 10 + (data[2] - '0');
    if (data.size() > 3 && data[3] == ' ') {
        const std::string_view rest = data.substr(4);
        response.text = rest.substr(0, rest.find('\n'));
    }
    return response;
}

}  // namespace pulsegram
