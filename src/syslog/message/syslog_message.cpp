/*
 * Keeps a syslog record consistent and encodes it as one RFC 3164 datagram. The setters check a
 * value before storing it, and a change of priority, facility or severity ends in SetPri, which
 * derives the other two. BuildPacket takes the time stamp and host name from BuildHeader, puts the
 * priority in front, adds the message text and cuts the result to the size limit. Building may
 * replace the stored time stamp.
 */
#include "syslog/message/syslog_message.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "syslog/digits.h"
#include "syslog/id_exception.h"
#include "syslog/utf8_cut.h"

namespace pulsegram {

// AppendRfc3164Stamp copies exactly three bytes of a name, found at month - 1.
const char* const SyslogMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

namespace {

// 1 * 8 + 5, which is sfUserLevel with slNotice.
constexpr TIdSyslogPRI kDefaultPri = 13;
// The first value beyond the last facility and severity: 23 * 8 + 7 is 191.
constexpr unsigned kPriLimit = 192;

constexpr std::size_t kPriPartMaxBytes = 5;  // "<191>"

template <typename Enumeration>
[[noreturn]] void ThrowOutsideEnumeration(const char* field, Enumeration value) {
    throw EInvalidSyslogMessage(std::string("Invalid syslog message: incorrect ") + field + " \"" +
                                std::to_string(static_cast<unsigned>(value)) + "\"");
}

// The month is tested before DaysInMonth is called, so that function gets a month from 1 to 12.
bool IsPossible(const DateTime& moment) {
    return moment.year >= 1 && moment.year <= 9999 && moment.month >= 1 && moment.month <= 12 && moment.day >= 1 &&
           moment.day <= DaysInMonth(moment.year, moment.month) && moment.hour >= 0 && moment.hour <= 23 &&
           moment.minute >= 0 && moment.minute <= 59 && moment.second >= 0 && moment.second <= 59 &&
           moment.millisecond >= 0 && moment.millisecond <= 999;
}

}  // namespace

TIdSysLogMessage::TIdSysLogMessage(Clock clock) : TIdSysLogMessage(std::move(clock), LocalHost::Use()->Name()) {}

TIdSysLogMessage::TIdSysLogMessage(Clock clock, const std::string& hostname) : clock_(std::move(clock)) {
    // The members start at priority 0, so this call is not skipped as unchanged and sets all three
    // of them.
    SetPri(kDefaultPri);
    SetHostname(hostname);
}

void TIdSysLogMessage::SetPri(TIdSyslogPRI value) {
    if (value == pri_) return;
    // The refusal comes before the first assignment, so a failed call leaves the three members as
    // they were.
    if (value >= kPriLimit)
        throw EInvalidSyslogMessage("Invalid syslog message: incorrect PRI number \"" + std::to_string(value) + "\"");
    pri_ = value;
    // The low three bits are the severity and the rest the facility: 165 gives 20, sfLocalUseFour,
    // and 5, slNotice.
    facility_ = static_cast<TIdSyslogFacility>(value >> 3);
    severity_ = static_cast<TIdSyslogSeverity>(value & 7);
}

void TIdSysLogMessage::SetFacility(TIdSyslogFacility value) {
    if (value == facility_) return;
    if (value > TIdSyslogFacility::sfLocalUseSeven) ThrowOutsideEnumeration("facility", value);
    // Stored before RecomputePri, which reads the member. SetPri then derives the same facility
    // again from the new priority.
    facility_ = value;
    RecomputePri();
}

void TIdSysLogMessage::SetSeverity(TIdSyslogSeverity value) {
    if (value == severity_) return;
    if (value > TIdSyslogSeverity::slDebug) ThrowOutsideEnumeration("severity", value);
    severity_ = value;
    RecomputePri();
}

void TIdSysLogMessage::RecomputePri() { SetPri(PriOf(facility_, severity_)); }

void TIdSysLogMessage::SetTimeStamp(const DateTime& value) {
    if (!IsPossible(value)) {
        char text[64];
        // snprintf cuts the text to the buffer, however long the refused values print.
        std::snprintf(text, sizeof text, "%d-%02d-%02d %02d:%02d:%02d.%03d", value.year, value.month, value.day,
                      value.hour, value.minute, value.second, value.millisecond);
        throw EInvalidSyslogMessage(std::string("Invalid syslog message: impossible time stamp \"") + text + "\"");
    }
    timeStamp_ = value;
}

void TIdSysLogMessage::SetHostname(const std::string& value) {
    // A space ends HOSTNAME in the packet, so one inside the name would push its remainder into
    // the message.
    if (value.find(' ') != std::string::npos)
        throw EInvalidSyslogMessage("Invalid host name. A SYSLOG host name cannot contain any space (\"" + value +
                                    "\")+");
    hostname_ = value;
}

// The month must be from 1 to 12, since it is used as an index without a check.
void AppendRfc3164Stamp(std::string& out, const DateTime& moment) {
    char stamp[kRfc3164StampBytes];
    std::memcpy(stamp, SyslogMonthNames[moment.month - 1], 3);
    stamp[3] = ' ';
    PutDigits(stamp + 4, moment.day, 2);
    // Both digits are written first and a leading zero is then overwritten, so day 5 gives " 5"
    // and the stamp keeps its 15 bytes.
    if (moment.day < 10) stamp[4] = ' ';
    stamp[6] = ' ';
    PutDigits(stamp + 7, moment.hour, 2);
    stamp[9] = ':';
    PutDigits(stamp + 10, moment.minute, 2);
    stamp[12] = ':';
    PutDigits(stamp + 13, moment.second, 2);
    out.append(stamp, sizeof stamp);
}

std::string TIdSysLogMessage::BuildHeader() {
    const DateTime now = clock_();
    // The RFC 3164 stamp carries no year, so a receiver could not tell that a record is from
    // another one. The new stamp is stored, and TimeStamp() returns it from then on.
    if (now.year != timeStamp_.year) timeStamp_ = now;

    std::string header;
    // Room for the whole packet, so that BuildPacket adds the PRI part and the message in place.
    header.reserve(kPriPartMaxBytes + kRfc3164StampBytes + 1 + hostname_.size() + 1 +
                   std::min(msg_.Text().size(), kMaxSyslogPacketBytes));
    AppendRfc3164Stamp(header, timeStamp_);
    header.push_back(' ');
    header.append(hostname_);
    return header;
}

std::string TIdSysLogMessage::BuildPacket() {
    std::string packet = BuildHeader();
    char priPart[kPriPartMaxBytes];
    priPart[0] = '<';
    // The limit keeps the last byte free for ">": "191" fills bytes 1 to 3 and the bracket goes
    // into byte 4.
    char* const end = std::to_chars(priPart + 1, priPart + kPriPartMaxBytes - 1, static_cast<unsigned>(pri_)).ptr;
    *end = '>';
    packet.insert(0, priPart, static_cast<std::size_t>(end + 1 - priPart));
    packet.push_back(' ');
    packet.append(msg_.Text(), 0, kMaxSyslogPacketBytes);  // the rest would be cut anyway
    // The limit covers the whole packet. With "<13>" and the host name "host", 4 + 15 + 1 + 4 + 1
    // = 25 bytes come first, which leaves at most 999 for the message.
    packet.resize(Utf8SafeCutLength(packet, kMaxSyslogPacketBytes));
    return packet;
}

}  // namespace pulsegram
