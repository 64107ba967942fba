/*
 * Builds one syslog record as a packet of the form "<PRI>Mmm dd hh:mm:ss host text". The setters
 * keep three fields in step: the PRI number and the facility and severity it is made of, whichever
 * of them is set. BuildPacket puts the PRI before the result of BuildHeader, adds the message text
 * and cuts the whole to kMaxSyslogPacketBytes.
 */
#include "syslog_message.h"

#include "id_exception.h"
#include "utf8_cut.h"

namespace pulsegram {

const char* const SyslogMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

namespace {

constexpr TIdSyslogPRI kDefaultPri = 13;
constexpr unsigned kPriLimit = 192;

// Holds for 0 to 99 only: 7 gives "07", 42 gives "42".
void AppendTwoDigits(std::string& out, int value) {
    out.push_back(static_cast<char>('0' + value / 10));
    out.push_back(static_cast<char>('0' + value % 10));
}

}  // namespace

TIdSysLogMessage::TIdSysLogMessage(Clock clock) : clock_(std::move(clock)) {
    SetPri(kDefaultPri);
    SetHostname(Stack().LocalHostName());
}

// PRI is facility * 8 + severity, so 165 splits into facility 20 and severity 5. The largest value
// accepted is 191, facility 23 with severity 7. The check comes before the assignments, so a
// rejected value leaves the record as it was.
void TIdSysLogMessage::SetPri(TIdSyslogPRI value) {
    if (value == pri_) return;
    if (value >= kPriLimit)
        throw EInvalidSyslogMessage("Invalid syslog message: incorrect PRI number \"" +
                                    std::to_string(value) + "\"");
    pri_ = value;
    facility_ = static_cast<TIdSyslogFacility>(value >> 3);
    severity_ = static_cast<TIdSyslogSeverity>(value & 7);
}

void TIdSysLogMessage::SetFacility(TIdSyslogFacility value) {
    if (value == facility_) return;
    const TIdSyslogFacility previous = facility_;
    facility_ = value;
    try {
        RecomputePri();
    } catch (...) {
        facility_ = previous;  // only a value outside the enumeration gets here
        throw;
    }
}

void TIdSysLogMessage::SetSeverity(TIdSyslogSeverity value) {
    if (value == severity_) return;
    const TIdSyslogSeverity previous = severity_;
    severity_ = value;
    try {
        RecomputePri();
    } catch (...) {
        severity_ = previous;
        throw;
    }
}

// Goes through SetPri for its range check; SetPri then derives both parts again from the sum.
void TIdSysLogMessage::RecomputePri() {
    SetPri(static_cast<TIdSyslogPRI>(static_cast<unsigned>(facility_) * 8 + static_cast<unsigned>(severity_)));
}

// A space ends the host field in the header, so one inside the name would push its remainder into
// the message text. An empty name is accepted.
void TIdSysLogMessage::SetHostname(const std::string& value) {
    if (value.find(' ') != std::string::npos)
        throw EInvalidSyslogMessage("Invalid host name. A SYSLOG host name cannot contain any space (\"" +
                                    value + "\")+");
    hostname_ = value;
}

std::string TIdSysLogMessage::BuildHeader() {
    const DateTime now = clock_();
    // The header has no year, so a stamp from a year other than the clock's is replaced by the
    // current time, and the record keeps the new stamp.
    if (now.year != timeStamp_.year) timeStamp_ = now;

    std::string header;
    // 16 is the stamp's 15 characters and the space before the host.
    header.reserve(16 + hostname_.size());
    header.append(SyslogMonthNames[timeStamp_.month - 1]);
    header.push_back(' ');
    // The day always takes two columns, padded with a space and not a zero: " 5", "15".
    if (timeStamp_.day < 10) {
        header.push_back(' ');
        header.push_back(static_cast<char>('0' + timeStamp_.day));
    } else {
        AppendTwoDigits(header, timeStamp_.day);
    }
    header.push_back(' ');
    AppendTwoDigits(header, timeStamp_.hour);
    header.push_back(':');
    AppendTwoDigits(header, timeStamp_.minute);
    header.push_back(':');
    AppendTwoDigits(header, timeStamp_.second);
    header.push_back(' ');
    header.append(hostname_);
    return header;
}

std::string TIdSysLogMessage::BuildPacket() {
    const std::string header = BuildHeader();
    const std::string& text = msg_.Text();
    std::string packet;
    // 6 covers the longest PRI part, such as "<191>", and the space after the header.
    packet.reserve(6 + header.size() + text.size());
    packet.push_back('<');
    packet.append(std::to_string(pri_));
    packet.push_back('>');
    packet.append(header);
    packet.push_back(' ');
    packet.append(text, 0, kMaxSyslogPacketBytes);  // the rest would be cut anyway
    packet.resize(Utf8SafeCutLength(packet, kMaxSyslogPacketBytes));
    return packet;
}

}  // namespace pulsegram
