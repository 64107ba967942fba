// TakeRelpFrame over any bytes a receiver may send: it refuses them with ERelpProtocolError,
// waits for more, or takes a frame within them whose data is at most kLongestRelpData; every
// shorter start of that frame waits for more rather than failing; written again by
// AppendRelpFrame it reads back the same. ParseRelpResponse of its data gives a three-digit
// code or refuses.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "syslog/framing/relp_frame.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::optional<std::pair<pulsegram::RelpFrame, std::size_t>> taken;
    try {
        taken = pulsegram::TakeRelpFrame(bytes);
    } catch (const pulsegram::ERelpProtocolError&) {
        return 0;
    }
    if (!taken) return 0;
    const auto& [frame, length] = *taken;
    Check(length <= size && frame.data.size() <= pulsegram::kLongestRelpData);
    Check(frame.txnr <= pulsegram::kLastRelpTxnr && !frame.command.empty());
    for (std::size_t start = 0; start < length; ++start) Check(!pulsegram::TakeRelpFrame(bytes.substr(0, start)));

    std::string again;
    pulsegram::AppendRelpFrame(again, frame.txnr, frame.command, frame.data);
    const auto reread = pulsegram::TakeRelpFrame(again);
    Check(reread && reread->second == again.size() && reread->first.txnr == frame.txnr &&
          reread->first.command == frame.command && reread->first.data == frame.data);

    try {
        const pulsegram::RelpResponse response = pulsegram::ParseRelpResponse(frame.data);
        Check(response.code >= 0 && response.code <= 999 && response.text.size() < frame.data.size());
    } catch (const pulsegram::ERelpProtocolError&) {
    }
    return 0;
}
