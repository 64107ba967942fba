#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "syslog/id_exception.h"

namespace pulsegram {

inline constexpr std::int32_t kRelpPort = 2514;

// Transaction numbers run from 1 to this and start over at 1; 0 is the receiver's own
// (serverclose).
inline constexpr std::uint32_t kLastRelpTxnr = 999'999'999;
constexpr std::uint32_t NextRelpTxnr(std::uint32_t txnr) { return txnr == kLastRelpTxnr ? 1 : txnr + 1; }

// A receiver answers with a code and a short text, plus its offers on open: anything longer is
// not a RELP receiver, and its announced length is refused before anything is kept for it.
inline constexpr std::size_t kLongestRelpData = 64 * 1024;

// What a receiver sent breaks the RELP protocol; the connection cannot go on.
class ERelpProtocolError : public EIdException {
public:
    explicit ERelpProtocolError(const std::string& fault)
        : EIdException("The receiver broke the RELP protocol: " + fault + ".") {}
};

// One frame as it arrived; the views point into the bytes it was taken from.
struct RelpFrame {
    std::uint32_t txnr = 0;
    std::string_view command;
    std::string_view data;
};

// A receiver's answer to a command: "200 OK", or another code with its reason.
struct RelpResponse {
    int code = 0;
    std::string_view text;
};

// Appends "TXNR SP COMMAND SP DATALEN [SP DATA] LF": the data is counted, so it may hold any
// byte.
void AppendRelpFrame(std::string& out, std::uint32_t txnr, std::string_view command, std::string_view data);

// The frame at the front of bytes and how many bytes it took, or nothing when bytes holds only
// its start. Anything that cannot begin a frame, or a length beyond kLongestRelpData, is an
// ERelpProtocolError.
std::optional<std::pair<RelpFrame, std::size_t>> TakeRelpFrame(std::string_view bytes);

// The data of an rsp frame: "CODE [SP TEXT] [LF OFFERS]".
RelpResponse ParseRelpResponse(std::string_view data);

}  // namespace pulsegram
