#include "syslog/framing/stream_framer.h"

#include <charconv>

#include "syslog/id_exception.h"

namespace pulsegram {

void AppendFrame(std::string& out, std::string_view message, Framing framing) {
    // A receiver would take an empty frame for no message at all, and octet counting has no
    // length 0.
    if (message.empty()) throw EMessageRefused("An empty message cannot be sent on a stream.");
    if (framing == Framing::NonTransparent) {
        if (message.find('\n') != std::string_view::npos)
            throw EMessageRefused(
                "A message with a line feed cannot be sent with LF framing, where the line feed ends the message; "
                "use octet counting.");
        // syslog-ng and others end a message at a NUL byte as well (RFC 6587 3.4.2).
        if (message.find('\0') != std::string_view::npos)
            throw EMessageRefused(
                "A message with a NUL byte cannot be sent with LF framing, where receivers take the NUL for the end "
                "of the message; use octet counting.");
        out.append(message);
        out.push_back('\n');
        return;
    }
    char length[24];
    char* const end = std::to_chars(length, length + sizeof length, message.size()).ptr;
    *end = ' ';
    out.append(length, static_cast<std::size_t>(end + 1 - length));
    out.append(message);
}

}  // namespace pulsegram
