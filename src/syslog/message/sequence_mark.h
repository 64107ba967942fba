#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pulsegram {

// What a step of a rate ramp (pulsegram-ramp) offers, which its messages' marks carry after the
// send time as "/RATE/COUNT", so that a receiver alone knows how many to expect of the step and
// at what rate they went: the stream of such a mark is the step, from 1.
struct StepOffer {
    // Messages a second.
    std::uint64_t rate = 0;
    // The step's messages.
    std::uint64_t count = 0;

    bool operator==(const StepOffer&) const = default;
};

// What pulsegram-send --sequence writes at the start of a numbered message's text, so that a
// receiver behind any relay can count it: "17 pg:5f3a09c2:2:1765771234567890 ", the number
// (from 1), then "pg:", the run (8 lower-case hexadecimal digits, new for every run of the
// sender), the stream (the run's connection, from 1) and the send time in microseconds since
// 1970 UTC. Relays keep a message's text whether they forward RFC 3164 or RFC 5424, where
// structured data and the header's fraction of a second are lost, so the text carries it; and
// the shape is too strict for ordinary text to take.
struct SequenceMark {
    std::uint64_t number = 0;
    // The run and its stream as written, "5f3a09c2:2": what tells one sender's stream from every
    // other's, a later run of the same sender included.
    std::string_view stream;
    std::int64_t sentMicroseconds = 0;
    std::optional<StepOffer> offer;
};

inline constexpr std::size_t kRunIdLength = 8;
// The most connections a run has (--connections), and so the highest stream.
inline constexpr std::uint32_t kMostMarkedStreams = 10000;

// A run id from the system's random source.
std::string NewRunId();

// Appends the mark and the space after it; a step's offer, when there is one, after the send time.
void AppendSequenceMark(std::string& out, std::uint64_t number, std::string_view run, std::uint32_t stream,
                        std::int64_t sentMicroseconds, const StepOffer* offer = nullptr);

// The mark as one token, for a field inside a message's text that must stay valid for its format
// (a JSON string, a CEF extension, a key=value pair, a CSV column): "pg:5f3a09c2:2:17:1765771234567890",
// the run, the stream, the number and the send time, all of them characters that no such format
// has to escape.
void AppendEmbeddedSequenceMark(std::string& out, std::uint64_t number, std::string_view run, std::uint32_t stream,
                                std::int64_t sentMicroseconds, const StepOffer* offer = nullptr);
// The same written at out, which has room for kLongestEmbeddedMark bytes; returns its end.
char* WriteEmbeddedSequenceMark(char* out, std::uint64_t number, std::string_view run, std::uint32_t stream,
                                std::int64_t sentMicroseconds, const StepOffer* offer = nullptr);
inline constexpr std::size_t kLongestEmbeddedMark = 3 + kRunIdLength + 1 + 5 + 1 + 20 + 1 + 20 + 1 + 20 + 1 + 20;

// The first embedded mark anywhere in text that stands alone: no letter, digit or ':' just
// before or after it, so that a longer token which happens to hold one is not taken for it.
std::optional<SequenceMark> FindEmbeddedSequenceMark(std::string_view text);

// The mark at the start of text, after any spaces (rsyslog keeps the one after an RFC 3164 tag
// when it forwards the text as RFC 5424's MSG); nullopt when the text does not start with one.
std::optional<SequenceMark> ReadSequenceMark(std::string_view text);
// The mark's "pg:..." at the start of text, after any spaces, its number found elsewhere: a relay
// that reads an RFC 3164 message without a tag takes the number for one (rsyslog forwards it as
// RFC 5424's APP-NAME).
std::optional<SequenceMark> ReadSequenceMarkAfter(std::uint64_t number, std::string_view text);

}  // namespace pulsegram
