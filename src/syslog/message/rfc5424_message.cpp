/*
 * Holds the fields of one RFC 5424 message and builds its packet. Checked setters test a value
 * before storing it, so a refused one throws and leaves the earlier value in place. A change to
 * the priority or a header field also recomposes two cached strings, which building joins with the
 * stamp, the structured data, the sequence element and the text. Rules that bind two fields,
 * structured data with the sequence number and the text with the BOM, are tested from both
 * setters, so they hold in whichever order the fields are set.
 */
#include "syslog/message/rfc5424_message.h"

#include <algorithm>
#include <charconv>

#include "syslog/ascii.h"
#include "syslog/host_name.h"
#include "syslog/id_exception.h"
#include "syslog/message/rfc3339.h"
#include "syslog/message/structured_data_reader.h"
#include "syslog/utf8_cut.h"

namespace pulsegram {
namespace {

constexpr std::string_view kNil = "-";
// The meta element as any number makes it, to check against the structured data it joins.
constexpr std::string_view kSequenceIdProbe = "[meta sequenceId=\"1\"]";

std::string Number(std::size_t value) { return std::to_string(value); }

std::string Bytes(std::size_t count) { return Number(count) + (count == 1 ? " byte" : " bytes"); }

[[noreturn]] void Refuse(const std::string& text) { throw EInvalidSyslogMessage(text); }

void CheckRange(const char* part, int value, int low, int high) {
    if (value < low || value > high)
        Refuse("Invalid TIMESTAMP: " + std::string(part) + " " + std::to_string(value) + " is outside " +
               std::to_string(low) + " to " + std::to_string(high) + ".");
}

}  // namespace

// The nil value passes before the test for empty text, since only "-" stands for no structured
// data here. SetStructuredData keeps that case as an empty string instead and does not call this
// for it. Positions are counted from 0 and reported from 1, so a break at 0 is named byte 1.
void CheckStructuredData(std::string_view text) {
    if (text == kNil) return;
    if (text.empty()) Refuse("Invalid STRUCTURED-DATA: it is empty; \"-\" stands for no structured data.");
    // The names' rules only once the whole text has the syntax: a syntax error is the first
    // thing to mend, wherever it stands.
    for (const SdElementText& element : ReadSdElements(text, true).elements)
        if (const std::optional<SdRuleBreak> broken = FindSdRuleBreak(element))
            Refuse("Invalid STRUCTURED-DATA at byte " + Number(broken->at + 1) + ": " + broken->rule + ".");
}

// Both ways through the host name end in SetHeaderField, which composes the cached header parts,
// so a new message can be built without any other setter being called.
Rfc5424Message::Rfc5424Message() {
    // A machine whose name is no valid HOSTNAME is named by the nil value, as RFC 5424 (6.2.4)
    // allows when the sender does not know a name to give.
    try {
        // The temporary Use lasts until the end of this statement. SetHostname takes its argument
        // by value, so the message keeps its own copy of the name.
        SetHostname(LocalHost::Use()->Name());
    } catch (const EInvalidSyslogMessage&) {
        SetHostname("");
    }
    SetTimeStamp(CurrentPreciseLocalDateTime());
}

// As unsigned, a negative value turns into a large one, so a single comparison refuses both ends.
void Rfc5424Message::SetFacility(TIdSyslogFacility value) {
    if (static_cast<unsigned>(value) > static_cast<unsigned>(TIdSyslogFacility::sfLocalUseSeven))
        Refuse("Invalid facility " + std::to_string(static_cast<unsigned>(value)) + ": it is outside 0 to 23.");
    facility_ = value;
    ComposeHeaderParts();
}

void Rfc5424Message::SetSeverity(TIdSyslogSeverity value) {
    if (static_cast<unsigned>(value) > static_cast<unsigned>(TIdSyslogSeverity::slDebug))
        Refuse("Invalid severity " + std::to_string(static_cast<unsigned>(value)) + ": it is outside 0 to 7.");
    severity_ = value;
    ComposeHeaderParts();
}

void Rfc5424Message::SetTimeStamp(const PreciseDateTime& value) {
    CheckRange("year", value.year, 0, 9999);
    CheckRange("month", value.month, 1, 12);
    // Must follow the month's check, since DaysInMonth indexes a table with month - 1. 29 February
    // 2023 is refused here, as that month has 28 days.
    CheckRange("day", value.day, 1, DaysInMonth(value.year, value.month));
    CheckRange("hour", value.hour, 0, 23);
    CheckRange("minute", value.minute, 0, 59);
    CheckRange("second", value.second, 0, 59);
    CheckRange("microsecond", value.microsecond, 0, 999999);
    // The limit is 1439 minutes, 23:59, the largest offset that ParseRfc3339 accepts too.
    CheckRange("UTC offset in minutes", value.utcOffsetMinutes, -(23 * 60 + 59), 23 * 60 + 59);
    if (value.offsetUnknown && value.utcOffsetMinutes != 0)
        Refuse(
            "Invalid TIMESTAMP: a time with an unknown local offset is UTC and written with -00:00, but its UTC "
            "offset is " +
            std::to_string(value.utcOffsetMinutes) + " minutes.");
    timeStamp_ = value;
}

// Shared by the four header fields. The nil value is stored as an empty string, and
// ComposeHeaderParts turns it back into "-". The field is assigned only after both checks have
// passed.
void Rfc5424Message::SetHeaderField(std::string& field, std::string value, const char* name, std::size_t maxLength) {
    if (value == kNil) value.clear();
    if (value.size() > maxLength)
        Refuse(std::string("Invalid ") + name + ": it has " + Number(value.size()) + " characters, at most " +
               Number(maxLength) + " are allowed.");
    // A space is refused as well, because it separates the header fields: "web 1" fails at
    // character 4 with code 32.
    const auto bad = std::find_if_not(value.begin(), value.end(), IsPrintUsAscii);
    if (bad != value.end())
        Refuse(std::string("Invalid ") + name + ": character " +
               Number(static_cast<std::size_t>(bad - value.begin()) + 1) + " has the code " +
               std::to_string(static_cast<unsigned char>(*bad)) +
               "; only printable US-ASCII (codes 33 to 126) is allowed.");
    field = std::move(value);
    ComposeHeaderParts();
}

void Rfc5424Message::SetHostname(std::string value) {
    SetHeaderField(hostname_, std::move(value), "HOSTNAME", kRfc5424HostnameMax);
}
void Rfc5424Message::SetAppName(std::string value) {
    SetHeaderField(appName_, std::move(value), "APP-NAME", kRfc5424AppNameMax);
}
void Rfc5424Message::SetProcId(std::string value) {
    SetHeaderField(procId_, std::move(value), "PROCID", kRfc5424ProcIdMax);
}
void Rfc5424Message::SetMsgId(std::string value) {
    SetHeaderField(msgId_, std::move(value), "MSGID", kRfc5424MsgIdMax);
}

void Rfc5424Message::SetStructuredData(std::string value) {
    if (value == kNil) value.clear();
    // With a sequence number set, the data is checked together with the probe element, so a meta
    // element of its own shows up as a repeated SD-ID. Any number would do in the probe, since
    // only the name can clash.
    if (!value.empty()) CheckStructuredData(sequenceId_ == 0 ? value : value + std::string(kSequenceIdProbe));
    structuredData_ = std::move(value);
    ComposeHeaderParts();
}

namespace {
void CheckUtf8Msg(std::string_view msg) {
    const std::size_t valid = Utf8ValidPrefixLength(msg);
    if (valid != msg.size())
        Refuse("Invalid MSG: byte " + Number(valid + 1) + " is not valid UTF-8, which the BOM announces.");
}
}  // namespace

// Without the BOM any bytes are taken. Switching it on later makes SetBom check the text already
// held.
void Rfc5424Message::SetMsg(std::string value) {
    if (bom_) CheckUtf8Msg(value);
    msg_ = std::move(value);
}

void Rfc5424Message::SetBom(bool value) {
    if (value) CheckUtf8Msg(msg_);
    bom_ = value;
}

void Rfc5424Message::SetSequenceId(std::uint32_t value) {
    if (value > kLargestSequenceId)
        Refuse("Invalid sequenceId " + std::to_string(value) + ": it is outside 1 to 2147483647.");
    // The element is checked once with the structured data it joins; its number is only digits.
    if (sequenceId_ == 0 && value != 0 && !structuredData_.empty())
        CheckStructuredData(structuredData_ + std::string(kSequenceIdProbe));
    // The cached parts need no recomposing, because the number is written only when the packet is
    // built.
    sequenceId_ = value;
}

// Must run after any change to the facility, the severity or the four fields, or packets would go
// out with old values. With only the host name "web1" set, the tail is " web1 - - - ", whose last
// space leads into the structured data.
void Rfc5424Message::ComposeHeaderParts() {
    priPart_ = "<" + std::to_string(Pri()) + ">1 ";
    headerTail_.clear();
    for (const std::string* field : {&hostname_, &appName_, &procId_, &msgId_}) {
        headerTail_.push_back(' ');
        headerTail_.append(field->empty() ? kNil : std::string_view(*field));
    }
    headerTail_.push_back(' ');
}

void Rfc5424Message::BuildPacket(std::string& packet) const {
    packet.clear();
    packet.append(priPart_);
    AppendRfc3339(packet, timeStamp_);
    packet.append(headerTail_);
    // The nil value stands only when there is neither structured data nor a sequence number.
    // Otherwise the elements follow each other with no space between them.
    if (structuredData_.empty() && sequenceId_ == 0) packet.append(kNil);
    packet.append(structuredData_);
    if (sequenceId_ != 0) {
        // Large enough for the 10 digits of kLargestSequenceId.
        char digits[16];
        const char* const end = std::to_chars(digits, digits + sizeof digits, sequenceId_).ptr;
        packet.append("[meta sequenceId=\"").append(digits, static_cast<std::size_t>(end - digits)).append("\"]");
    }
    // Only MSG may be cut, so everything before it has to fit whole; a header of exactly the
    // maximum size passes. When this throws, packet already holds the header and must not be sent.
    const std::size_t headerBytes = packet.size();
    if (maxSize_ != 0 && headerBytes > maxSize_)
        throw EInvalidSyslogMessage("The RFC 5424 header (" + Bytes(headerBytes) +
                                    " up to the structured data) does not fit in the maximum size of " +
                                    Bytes(maxSize_) + ".");
    // Without text or BOM the packet ends at the structured data, with no trailing space. With the
    // BOM set, an empty text still sends the BOM.
    if (!bom_ && msg_.empty()) return;
    packet.push_back(' ');
    if (bom_) packet.append(kUtf8Bom);
    packet.append(msg_);
    // The limit covers the whole packet, not just MSG. The result can be shorter than the limit:
    // at 100, a two-byte character on bytes 100 and 101 is dropped whole, leaving 99.
    if (maxSize_ != 0) packet.resize(Utf8SafeCutLength(packet, maxSize_));
}

std::string Rfc5424Message::BuildPacket() const {
    std::string packet;
    BuildPacket(packet);
    return packet;
}

}  // namespace pulsegram
