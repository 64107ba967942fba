#pragma once

#include <cstdint>
#include <optional>

#include "syslog/message/syslog_parser.h"

namespace pulsegram {

// The number a sender gave a message so that a receiver can find losses, doubles and reordering:
// the sequenceId of RFC 5424's meta element (7.3.1) when the message has one, else the first word
// of its text when that is a decimal number, as pulsegram-send --sequence writes it (in RFC 3164
// after the host name and a tag, since RFC 3164 itself would take a bare number there for the
// tag). A number without a leading zero that fits in 64 bits; a meta sequenceId outside the RFC's
// 1 to 2147483647 is no number, and then the text is not read either, since the sender meant the
// meta element to say it. A raw message has none.
std::optional<std::uint64_t> ReadSequenceNumber(const SyslogRecord& record);

}  // namespace pulsegram
