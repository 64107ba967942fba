#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "syslog/message/date_time.h"
#include "syslog/message/syslog_message.h"

namespace pulsegram {

// RFC 5424 (7.3.1) bounds the meta sequenceId; past it a sender starts again at 1.
constexpr std::uint32_t kLargestSequenceId = 2147483647;
// The longest HOSTNAME, APP-NAME, PROCID and MSGID that RFC 5424 allows, in characters.
inline constexpr std::size_t kRfc5424HostnameMax = 255;
inline constexpr std::size_t kRfc5424AppNameMax = 48;
inline constexpr std::size_t kRfc5424ProcIdMax = 128;
inline constexpr std::size_t kRfc5424MsgIdMax = 32;
// Opens a MSG that is UTF-8 and says so.
inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// One syslog message in the layout of RFC 5424:
//   <PRI>1 TIMESTAMP HOSTNAME APP-NAME PROCID MSGID STRUCTURED-DATA [SP MSG]
// Every field is checked when it is set, against the RFC's characters and lengths, so that a
// refused value is an EInvalidSyslogMessage naming the field and the rule, never a malformed
// message. An empty header field (or "-") is sent as the RFC's "-".
class Rfc5424Message {
public:
    // Facility user-level, severity notice, the local host name, stamped now.
    Rfc5424Message();

    TIdSyslogFacility Facility() const { return facility_; }
    void SetFacility(TIdSyslogFacility value);
    TIdSyslogSeverity Severity() const { return severity_; }
    void SetSeverity(TIdSyslogSeverity value);
    TIdSyslogPRI Pri() const { return PriOf(facility_, severity_); }

    // Written in RFC 3339 with microseconds and the UTC offset, as 2026-12-14T09:03:07.123456+01:00,
    // or -00:00 for UTC with the local offset unknown.
    const PreciseDateTime& TimeStamp() const { return timeStamp_; }
    void SetTimeStamp(const PreciseDateTime& value);

    // At most 255, 48, 128 and 32 printable US-ASCII characters (codes 33 to 126).
    const std::string& Hostname() const { return hostname_; }
    void SetHostname(std::string value);
    const std::string& AppName() const { return appName_; }
    void SetAppName(std::string value);
    const std::string& ProcId() const { return procId_; }
    void SetProcId(std::string value);
    const std::string& MsgId() const { return msgId_; }
    void SetMsgId(std::string value);
    // Whole SD-ELEMENTs as they go on the wire, such as [exampleSDID@32473 iut="3" eventID="1011"];
    // empty (or "-") for none.
    const std::string& StructuredData() const { return structuredData_; }
    void SetStructuredData(std::string value);
    // The number of RFC 5424's meta sequenceId (7.3.1), 1 to 2147483647, written as the element
    // [meta sequenceId="N"] after the structured data, so that a receiver can count the messages;
    // 0 for none. Structured data with a meta element of its own cannot take it.
    std::uint32_t SequenceId() const { return sequenceId_; }
    void SetSequenceId(std::uint32_t value);

    // The message text, any bytes; with the BOM it must be valid UTF-8, as the BOM announces.
    const std::string& Msg() const { return msg_; }
    void SetMsg(std::string value);
    bool Bom() const { return bom_; }
    void SetBom(bool value);

    // 0 for no limit; otherwise a longer message loses the end of MSG, cut without splitting a
    // UTF-8 character. A header that alone exceeds the limit is refused when built.
    std::size_t MaxSize() const { return maxSize_; }
    void SetMaxSize(std::size_t value) { maxSize_ = value; }

    // The message text, into packet (its storage is reused, so building into the same string
    // again allocates nothing).
    void BuildPacket(std::string& packet) const;
    std::string BuildPacket() const;

private:
    void SetHeaderField(std::string& field, std::string value, const char* name, std::size_t maxLength);
    void ComposeHeaderParts();

    TIdSyslogFacility facility_ = TIdSyslogFacility::sfUserLevel;
    TIdSyslogSeverity severity_ = TIdSyslogSeverity::slNotice;
    PreciseDateTime timeStamp_;
    std::string hostname_;
    std::string appName_;
    std::string procId_;
    std::string msgId_;
    std::string structuredData_;
    std::uint32_t sequenceId_ = 0;
    std::string msg_;
    bool bom_ = false;
    std::size_t maxSize_ = 0;
    // The parts that do not change from message to message: "<PRI>1 " and
    // " HOSTNAME APP-NAME PROCID MSGID ".
    std::string priPart_;
    std::string headerTail_;
};

// Checks text against the STRUCTURED-DATA syntax of RFC 5424: "-", or SD-ELEMENTs
// "[SD-ID *(SP PARAM-NAME=\"PARAM-VALUE\")]" whose names are 1 to 32 printable US-ASCII
// characters other than '=', ']' and '"', whose values are UTF-8 with '"', '\' and ']' escaped
// by a backslash, and whose SD-IDs differ; then, once the whole text has that syntax, against the
// rules of the names (syslog/structured_data_rules.h). A failure is an EInvalidSyslogMessage that
// names the byte and the rule.
void CheckStructuredData(std::string_view text);

}  // namespace pulsegram
