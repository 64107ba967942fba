// An RFC 5424 message from any field values: each setter refuses exactly the values outside
// the field's characters, lengths or ranges and keeps the previous one; the packet is the
// fields in order with "-" for empty ones and "-00:00" for a UTC time of unknown local offset,
// and a maximum size cuts only MSG, never through a UTF-8 character of a valid text, and
// refuses a header longer than itself.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "strict_utf8.h"
#include "syslog/id_exception.h"
#include "syslog/message/rfc5424_message.h"

namespace {

using pulsegram::EInvalidSyslogMessage;
using pulsegram::PreciseDateTime;
using pulsegram::Rfc5424Message;

void Check(bool condition) {
    if (!condition) std::abort();
}

// Calls set and checks that it refused exactly when valid is false.
void Expect(bool valid, const std::function<void()>& set) {
    try {
        set();
        // A failed check aborts instead of throwing, so the catch below cannot mistake it for a
        // refusal.
        Check(valid);
    } catch (const EInvalidSyslogMessage&) {
        Check(!valid);
    }
}

// An empty text passes, and a space, being 32, does not. Bytes from 128 up fail whether char is
// signed (below 33) or unsigned (above 126).
bool PrintableAscii(const std::string& text, std::size_t maxLength) {
    if (text.size() > maxLength) return false;
    for (const char c : text)
        if (c < 33 || c > 126) return false;
    return true;
}

// A month outside 1 to 12 gives 31, so callers must test the month as well.
int DaysIn(int year, int month) {
    if (month == 2) return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 29 : 28;
    return month == 4 || month == 6 || month == 9 || month == 11 ? 30 : 31;
}

std::string Field(const std::string& value) { return value.empty() || value == "-" ? "-" : value; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    Rfc5424Message message;
    message.SetHostname("host");

    // The range runs past the last valid facility, 23, so that refusals are met too.
    const auto facility = input.ConsumeIntegralInRange<unsigned>(0, 30);
    Expect(facility < 24, [&] { message.SetFacility(static_cast<pulsegram::TIdSyslogFacility>(facility)); });
    const auto severity = input.ConsumeIntegralInRange<unsigned>(0, 10);
    Expect(severity < 8, [&] { message.SetSeverity(static_cast<pulsegram::TIdSyslogSeverity>(severity)); });
    // Holds whether the setters accepted or refused: facility 3 with severity 4 gives 28.
    Check(message.Pri() == static_cast<unsigned>(message.Facility()) * 8 + static_cast<unsigned>(message.Severity()));

    const PreciseDateTime before = message.TimeStamp();
    // Each number can fall just outside its valid range at either end, which exercises both
    // limits. Braces evaluate their items left to right, so the input bytes are used in a fixed
    // order.
    PreciseDateTime stamp{input.ConsumeIntegralInRange(-1, 10000),
                          input.ConsumeIntegralInRange(0, 13),
                          input.ConsumeIntegralInRange(0, 32),
                          input.ConsumeIntegralInRange(-1, 24),
                          input.ConsumeIntegralInRange(-1, 60),
                          input.ConsumeIntegralInRange(-1, 60),
                          input.ConsumeIntegralInRange(-1, 1000000),
                          input.ConsumeIntegralInRange(-1440, 1440),
                          input.ConsumeBool()};
    // The offset limits are exclusive, since 1440 minutes would be written as 24:00. An unknown
    // offset is valid only together with an offset of zero.
    const bool stampValid = stamp.year >= 0 && stamp.year <= 9999 && stamp.month >= 1 && stamp.month <= 12 &&
                            stamp.day >= 1 && stamp.day <= DaysIn(stamp.year, stamp.month) && stamp.hour >= 0 &&
                            stamp.hour <= 23 && stamp.minute >= 0 && stamp.minute <= 59 && stamp.second >= 0 &&
                            stamp.second <= 59 && stamp.microsecond >= 0 && stamp.microsecond <= 999999 &&
                            stamp.utcOffsetMinutes > -1440 && stamp.utcOffsetMinutes < 1440 &&
                            (!stamp.offsetUnknown || stamp.utcOffsetMinutes == 0);
    Expect(stampValid, [&] { message.SetTimeStamp(stamp); });
    if (!stampValid) {
        Check(message.TimeStamp() == before);
        // The packet must then carry the stamp the message kept, so the expected header is built
        // from that one.
        stamp = before;
    }

    // Pointers to the setters and getters let one loop put all four text fields through the same
    // test, each with its own length limit.
    const struct {
        void (Rfc5424Message::*set)(std::string);
        const std::string& (Rfc5424Message::*get)() const;
        std::size_t maxLength;
    } fields[] = {
        {&Rfc5424Message::SetHostname, &Rfc5424Message::Hostname, 255},
        {&Rfc5424Message::SetAppName, &Rfc5424Message::AppName, 48},
        {&Rfc5424Message::SetProcId, &Rfc5424Message::ProcId, 128},
        {&Rfc5424Message::SetMsgId, &Rfc5424Message::MsgId, 32},
    };
    for (const auto& field : fields) {
        // Up to 300 bytes, which is more than the longest limit of 255, so every field can be
        // given a text that is too long.
        const std::string value = input.ConsumeRandomLengthString(300);
        const std::string previous = (message.*field.get)();
        Expect(PrintableAscii(value, field.maxLength), [&] { (message.*field.set)(value); });
        if (!PrintableAscii(value, field.maxLength)) Check((message.*field.get)() == previous);
    }

    std::string structuredData = input.ConsumeRandomLengthString(200);
    // No verdict of its own is worked out here: accepted data must appear in the header as given,
    // and refused data must leave the field empty, which is written as "-".
    try {
        message.SetStructuredData(structuredData);
    } catch (const EInvalidSyslogMessage&) {
        Check(message.StructuredData().empty());
        structuredData = "-";
    }

    const bool bom = input.ConsumeBool();
    // Zero stands for no limit.
    const std::size_t maxSize = input.ConsumeBool() ? 0 : input.ConsumeIntegralInRange<std::size_t>(1, 600);
    const std::string msg = input.ConsumeRemainingBytesAsString();
    message.SetMsg(msg);
    // The text is set first because the byte order mark is judged against it: a text that is not
    // valid UTF-8 refuses the mark, and the packet is then expected without one.
    Expect(!bom || IsValidUtf8(msg), [&] { message.SetBom(bom); });
    const bool withBom = bom && IsValidUtf8(msg);
    message.SetMaxSize(maxSize);

    char head[96];
    // The sign is written apart from the digits, because dividing a small negative offset would
    // lose it: -30 becomes 30 and prints as "-00:30".
    const int offset = stamp.utcOffsetMinutes < 0 ? -stamp.utcOffsetMinutes : stamp.utcOffsetMinutes;
    const int headLength =
        std::snprintf(head, sizeof head, "<%u>1 %04d-%02d-%02dT%02d:%02d:%02d.%06d%c%02d:%02d", unsigned{message.Pri()},
                      stamp.year, stamp.month, stamp.day, stamp.hour, stamp.minute, stamp.second, stamp.microsecond,
                      stamp.utcOffsetMinutes < 0 || stamp.offsetUnknown ? '-' : '+', offset / 60, offset % 60);
    const std::string header = std::string(head, static_cast<std::size_t>(headLength)) + " " +
                               Field(message.Hostname()) + " " + Field(message.AppName()) + " " +
                               Field(message.ProcId()) + " " + Field(message.MsgId()) + " " + Field(structuredData);
    // With no text and no mark the packet ends at the structured data, without a trailing space; a
    // mark alone still counts as a message.
    const std::string uncut =
        header + (withBom || !msg.empty() ? " " + std::string(withBom ? "\xEF\xBB\xBF" : "") + msg : "");

    std::string packet;
    try {
        packet = message.BuildPacket();
        // A built packet means the header fitted; the catch below checks the opposite case, so a
        // header exactly as long as the limit must be accepted.
        Check(maxSize == 0 || header.size() <= maxSize);
    } catch (const EInvalidSyslogMessage&) {
        Check(maxSize != 0 && header.size() > maxSize);
        return 0;
    }
    if (maxSize == 0 || uncut.size() <= maxSize) {
        Check(packet == uncut);
        return 0;
    }
    // A UTF-8 character has at most four bytes, so backing off drops at most three: a limit of 100
    // gives 97 to 100 bytes. The header is never cut.
    Check(packet.size() <= maxSize && packet.size() + 3 >= maxSize && packet.size() >= header.size());
    Check(uncut.compare(0, packet.size(), packet) == 0);
    // Only a message with the mark is held to character boundaries here. The index is within
    // uncut, which is longer than maxSize at this point.
    if (withBom) {
        Check(!IsContinuation(static_cast<unsigned char>(uncut[packet.size()])));
        // The cut must be the last boundary that fits. With a limit of 100 and a three-byte
        // character at 98 to 100, the packet has 98 bytes, and bytes 99 and 100 must be
        // continuations.
        for (std::size_t boundary = packet.size() + 1; boundary <= maxSize; ++boundary)
            Check(IsContinuation(static_cast<unsigned char>(uncut[boundary])));
    }
    return 0;
}
