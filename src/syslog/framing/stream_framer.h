#pragma once

#include <string>
#include <string_view>

namespace pulsegram {

// How messages are delimited on a stream (RFC 6587).
enum class Framing {
    // Each message followed by LF. It cannot carry a message that holds an LF itself, nor a NUL,
    // which receivers also take for a message's end.
    NonTransparent,
    // Each message preceded by its length in bytes and a space: "LEN SP MSG" (also RFC 5425).
    OctetCounting,
};

// Appends message as one frame to out. A message that the framing cannot carry (an empty one,
// or one with an LF or a NUL under non-transparent framing) is refused with an EMessageRefused, and out
// is left as it was.
void AppendFrame(std::string& out, std::string_view message, Framing framing);

}  // namespace pulsegram
