#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "syslog/message/date_time.h"
#include "syslog/message/syslog_message.h"

namespace pulsegram {

enum class SyslogFormat {
    Rfc5424,
    Rfc3164,
    // Neither layout: the text is kept whole in msg, so that a receiver still counts and shows it.
    Raw,
};

struct SdParam {
    std::string_view name;
    // Without the escapes of the wire.
    std::string value;
};

struct SdElement {
    std::string_view id;
    std::vector<SdParam> params;
};

// A message's time stamp with what it leaves out: RFC 3164's has no year (year stays 0, which
// lets a 29 February through) and no offset from UTC, and many have no fraction of a second.
struct SyslogTimeStamp {
    PreciseDateTime moment;
    bool hasYear = true;
    bool hasOffset = true;
    int fractionDigits = 0;

    bool operator==(const SyslogTimeStamp&) const = default;
};

// The stamp as microseconds since 1970 UTC, where it names its year and its offset (RFC 5424's and
// RFC 3339's do, RFC 3164's do not): what a receiver measures a message's latency from.
std::optional<std::int64_t> UtcMicroseconds(const SyslogTimeStamp& stamp);

// What a receiver read from one message. The texts are views into the message; an absent field
// (RFC 5424's "-", RFC 3164 without a host name or a tag) is empty.
struct SyslogRecord {
    SyslogFormat format = SyslogFormat::Raw;
    // Not read for a raw message.
    TIdSyslogFacility facility = TIdSyslogFacility::sfKernel;
    TIdSyslogSeverity severity = TIdSyslogSeverity::slEmergency;
    std::optional<SyslogTimeStamp> timeStamp;
    // The time stamp as the message writes it, from its first byte to its last (RFC 3164's month to
    // its seconds or fraction, a year between them included); empty without one.
    std::string_view timeStampText;
    std::string_view hostname;
    // RFC 3164: the TAG of "TAG:" or "TAG[PID]:", and the PID as procId.
    std::string_view appName;
    std::string_view procId;
    std::string_view msgId;
    std::vector<SdElement> structuredData;
    // After the BOM, the tag or the host name; a raw message's whole text.
    std::string_view msg;
    bool bom = false;
};

// Reads a message as RFC 5424, strictly: the header's fields in their characters and lengths,
// VERSION 1, a time stamp of RFC 3339 as RFC 5424 narrows it, every SD-ELEMENT by the grammar
// (the rules of registered names are left to senders: rsyslog's own origin element carries
// parameters IANA does not list); a MSG that starts with a BOM but is no UTF-8 after it is taken
// as a MSG of any bytes, BOM included, as a sender may write one. Failing that, as RFC 3164 in the
// forms devices send: "<PRI>Mmm dd hh:mm:ss" with a day padded by a space or a zero, a year
// after the day, a fraction of a second, or an RFC 3339 time stamp in its place (with or
// without its offset); then a host name unless the first word is a tag; then "TAG:" or
// "TAG[PID]:" if there is one. A valid PRI without a time stamp after it is RFC 3164 without
// a header, as 4.3.3 has it: no host name, a tag if the text starts with one. Failing that
// too (no PRI), the message is raw.
SyslogRecord ParseSyslog(std::string_view text);

// Reads a line as syslog daemons write messages to their files, the RFC 3164 header without its
// PRI: a time stamp in one of the forms ParseSyslog takes, then the host name unless the first
// word is a tag, then "TAG:" or "TAG[PID]:" if there is one, and the text. The record's facility
// and severity are not read; nullopt when the line does not start with such a header.
std::optional<SyslogRecord> ParseSyslogWithoutPri(std::string_view text);

}  // namespace pulsegram
