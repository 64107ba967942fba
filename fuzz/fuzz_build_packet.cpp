// BuildPacket over any priority, host name and message bytes: the packet is the uncut
// "<PRI>Mmm dd hh:mm:ss HOST MSG" text (written here with snprintf) or its first 1024 bytes,
// backed off to a character boundary when the text is valid UTF-8.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "strict_utf8.h"
#include "syslog/id_exception.h"
#include "syslog/message/syslog_message.h"
#include "syslog/net/socket_layer.h"

namespace {

using pulsegram::DateTime;
using pulsegram::DaysInMonth;

constexpr std::size_t kLimit = 1024;

const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Records read the local host name from the socket layer; one start serves every input.
    static const pulsegram::SocketLayer::Use socketLayer;
    FuzzedDataProvider input(data, size);

    const DateTime now{2030,
                       input.ConsumeIntegralInRange(1, 12),
                       input.ConsumeIntegralInRange(1, 28),
                       input.ConsumeIntegralInRange(0, 23),
                       input.ConsumeIntegralInRange(0, 59),
                       input.ConsumeIntegralInRange(0, 59),
                       0};
    DateTime stamp{input.ConsumeBool() ? now.year : now.year - 1,
                   input.ConsumeIntegralInRange(1, 12),
                   1,
                   input.ConsumeIntegralInRange(0, 23),
                   input.ConsumeIntegralInRange(0, 59),
                   input.ConsumeIntegralInRange(0, 59),
                   input.ConsumeIntegralInRange(0, 999)};
    stamp.day = input.ConsumeIntegralInRange(1, DaysInMonth(stamp.year, stamp.month));
    pulsegram::TIdSysLogMessage record([now] { return now; });

    // Any priority byte: 192 and above are refused and leave the record as it was.
    const auto pri = input.ConsumeIntegral<std::uint8_t>();
    const pulsegram::TIdSyslogPRI before = record.Pri();
    try {
        record.SetPri(pri);
        Check(pri < 192);
    } catch (const pulsegram::EInvalidSyslogMessage& error) {
        Check(pri >= 192 && record.Pri() == before);
        Check(error.what() == "Invalid syslog message: incorrect PRI number \"" + std::to_string(pri) + "\"");
    }
    Check(record.Pri() == static_cast<unsigned>(record.Facility()) * 8 + static_cast<unsigned>(record.Severity()));

    std::string host = input.ConsumeRandomLengthString(1100);
    if (host.find(' ') != std::string::npos) {
        const std::string previous = record.Hostname();
        try {
            record.SetHostname(host);
            Check(false);
        } catch (const pulsegram::EInvalidSyslogMessage&) {
            Check(record.Hostname() == previous);
        }
        for (char& c : host)
            if (c == ' ') c = '_';
    }
    record.SetHostname(host);
    // One field of the time stamp pushed past its range is refused and leaves the stamp as it was.
    DateTime impossible = stamp;
    int* const fields[] = {&impossible.month,  &impossible.day,    &impossible.hour,
                           &impossible.minute, &impossible.second, &impossible.millisecond};
    const int limits[] = {12, DaysInMonth(stamp.year, stamp.month), 23, 59, 59, 999};
    const auto field = input.ConsumeIntegralInRange<std::size_t>(0, std::size(fields) - 1);
    *fields[field] = input.ConsumeBool() ? limits[field] + input.ConsumeIntegralInRange(1, 1000)
                                         : -input.ConsumeIntegralInRange(field < 2 ? 0 : 1, 1000);
    try {
        record.SetTimeStamp(impossible);
        Check(false);
    } catch (const pulsegram::EInvalidSyslogMessage&) {
        Check(record.TimeStamp() == DateTime{});
    }

    record.Msg().SetText(input.ConsumeRemainingBytesAsString());
    record.SetTimeStamp(stamp);

    const std::string packet = record.BuildPacket();

    if (stamp.year != now.year) stamp = now;
    Check(record.TimeStamp() == stamp);
    char head[64];
    const int headLength = std::snprintf(head, sizeof head, "<%u>%s %2d %02d:%02d:%02d ", unsigned{record.Pri()},
                                         kMonths[stamp.month - 1], stamp.day, stamp.hour, stamp.minute, stamp.second);
    const std::string uncut =
        std::string(head, static_cast<std::size_t>(headLength)) + host + " " + record.Msg().Text();

    Check(packet.size() <= kLimit);
    Check(uncut.compare(0, packet.size(), packet) == 0);
    if (uncut.size() <= kLimit) {
        Check(packet.size() == uncut.size());
    } else {
        // A cut backs off over at most the three leading bytes of the character it would split.
        Check(packet.size() + 3 >= kLimit);
        if (IsValidUtf8(uncut)) {
            Check(!IsContinuation(static_cast<unsigned char>(uncut[packet.size()])));
            for (std::size_t boundary = packet.size() + 1; boundary <= kLimit; ++boundary)
                Check(IsContinuation(static_cast<unsigned char>(uncut[boundary])));
        }
    }
    return 0;
}
