// StreamDeframer over any bytes cut into any pieces: what a connection delivers (its messages, and
// the fault that ends it) does not depend on the pieces, no message exceeds the limit, and the
// frames AppendFrame writes come back as exactly the messages written.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "syslog/framing/stream_deframer.h"
#include "syslog/framing/stream_framer.h"
#include "syslog/id_exception.h"

namespace {

using pulsegram::Framing;
using pulsegram::StreamDeframer;

void Check(bool condition) {
    if (!condition) std::abort();
}

struct Outcome {
    std::vector<std::string> messages;
    std::string error;

    bool operator==(const Outcome&) const = default;
};

Outcome Deframe(const std::string& bytes, const std::vector<std::size_t>& pieces, std::size_t limit) {
    StreamDeframer deframer(limit);
    Outcome outcome;
    std::vector<std::string_view> messages;
    std::string read;
    std::size_t start = 0;
    try {
        for (std::size_t i = 0; start < bytes.size(); ++i) {
            const std::size_t length = i < pieces.size() ? pieces[i] : bytes.size() - start;
            read.assign(bytes, start, length);
            start += read.size();
            messages.clear();
            try {
                deframer.Feed(read, messages);
            } catch (const pulsegram::EStreamFraming&) {
                for (const std::string_view message : messages) outcome.messages.emplace_back(message);
                throw;
            }
            for (const std::string_view message : messages) outcome.messages.emplace_back(message);
            // The next read lands in the same buffer.
            read.assign(read.size(), '#');
        }
        if (const std::optional<std::string_view> last = deframer.Finish()) outcome.messages.emplace_back(*last);
    } catch (const pulsegram::EStreamFraming& error) {
        outcome.error = error.what();
        Check(!outcome.error.empty());
    }
    for (const std::string& message : outcome.messages) Check(!message.empty() && message.size() <= limit);
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::size_t limit = input.ConsumeIntegralInRange<std::size_t>(1, 300);
    std::vector<std::size_t> pieces(input.ConsumeIntegralInRange<std::size_t>(0, 16));
    for (std::size_t& piece : pieces) piece = input.ConsumeIntegralInRange<std::size_t>(1, 40);

    if (input.ConsumeBool()) {
        const std::string bytes = input.ConsumeRemainingBytesAsString();
        Check(Deframe(bytes, pieces, limit) == Deframe(bytes, {}, limit));
        return 0;
    }

    const Framing framing = input.ConsumeBool() ? Framing::OctetCounting : Framing::NonTransparent;
    std::string stream;
    std::vector<std::string> written;
    while (input.remaining_bytes() > 0) {
        std::string message = input.ConsumeRandomLengthString(limit);
        // A trailing CR would join the LF as a CR LF trailer; a first digit would make the stream
        // read as octet counting.
        if (framing == Framing::NonTransparent &&
            ((!message.empty() && message.back() == '\r') ||
             (written.empty() && !message.empty() && message[0] >= '1' && message[0] <= '9')))
            continue;
        try {
            pulsegram::AppendFrame(stream, message, framing);
        } catch (const pulsegram::EMessageRefused&) {
            continue;
        }
        written.push_back(message);
    }
    Check(Deframe(stream, pieces, limit) == Outcome{written, ""});
    return 0;
}
