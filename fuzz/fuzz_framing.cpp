// AppendFrame over any message, after any bytes already in the output, with either framing:
// a message the framing cannot carry (empty; under LF framing one with an LF or a NUL) is
// refused with EMessageRefused and the output stays as it was; any other gains exactly its
// frame, "LEN SP MSG" with the decimal length for octet counting, "MSG LF" for LF framing.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "syslog/framing/stream_framer.h"
#include "syslog/id_exception.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const bool octetCounting = input.ConsumeBool();
    const std::string before = input.ConsumeRandomLengthString(32);
    const std::string message = input.ConsumeRemainingBytesAsString();

    const bool carried =
        !message.empty() && (octetCounting || message.find_first_of(std::string("\n\0", 2)) == std::string::npos);
    std::string out = before;
    try {
        pulsegram::AppendFrame(out, message,
                               octetCounting ? pulsegram::Framing::OctetCounting : pulsegram::Framing::NonTransparent);
    } catch (const pulsegram::EMessageRefused&) {
        Check(!carried && out == before);
        return 0;
    }
    Check(carried);
    Check(out == before + (octetCounting ? std::to_string(message.size()) + " " + message : message + "\n"));
    return 0;
}
