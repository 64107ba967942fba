#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "syslog/message/sequence_mark.h"
#include "syslog/message/syslog_parser.h"

namespace pulsegram {

// Who put a message's number there, which also says what its stream is.
enum class NumberMark {
    // pulsegram-send --sequence (syslog/sequence_mark): run, stream, number and send time, at the
    // start of the text or, from a template, as one token anywhere in it.
    Pulsegram,
    // RFC 5424's [meta sequenceId="N"] (7.3.1): the sending process's own counter, from 1.
    MetaSequenceId,
    // syslog-ng's loggen: "seq: NNNNNNNNNN, thread: NNNN, runid: N" at the start of the text,
    // counted from 0.
    Loggen,
    // rsyslog's tcpflood: "msgnum:NNNNNNNN:" at the start of the text, counted from 0.
    Tcpflood,
    // A bare decimal first word of the text, read only when asked for.
    FirstWord,
};

struct SequenceNumber {
    // From 1: a mark counted from 0 is moved up by one, so that every stream is checked alike.
    std::uint64_t number = 0;
    NumberMark mark = NumberMark::FirstWord;
    // The part of the text that names the stream, where the mark has one: the kit's
    // "5f3a09c2:2", loggen's "thread: 0000, runid: 1765771234".
    std::string_view stream;
    // The kit's send time, microseconds since 1970 UTC.
    std::optional<std::int64_t> sentMicroseconds;
    // What the step of a rate ramp whose message this is offered; the stream is the step.
    std::optional<StepOffer> offer;
};

// The number a sender put in a message so that a receiver can find losses, doubles and
// reordering, from the first of these marks it has: the kit's, a meta sequenceId, loggen's,
// tcpflood's, and with firstWord a decimal first word of the text. Ordinary text is never
// taken for a number: "404 Not Found" is none unless firstWord is asked for. The text's marks
// are read after any spaces it starts with, as relays forward it. A meta sequenceId outside
// the RFC's 1 to 2147483647 is no number, and then the text is not read either, since the
// sender meant the meta element to say it. A raw message has none.
std::optional<SequenceNumber> ReadSequenceNumber(const SyslogRecord& record, bool firstWord = false);

}  // namespace pulsegram
