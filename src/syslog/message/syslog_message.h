#pragma once

#include <cstdint>
#include <string>

#include "syslog/host_name.h"
#include "syslog/message/date_time.h"

namespace pulsegram {

enum class TIdSyslogFacility : std::uint8_t {
    sfKernel,
    sfUserLevel,
    sfMailSystem,
    sfSystemDaemon,
    sfSecurityOne,
    sfSysLogInternal,
    sfLPR,
    sfNNTP,
    sfUUCP,
    sfClockDaemonOne,
    sfSecurityTwo,
    sfFTPDaemon,
    sfNTP,
    sfLogAudit,
    sfLogAlert,
    sfClockDaemonTwo,
    sfLocalUseZero,
    sfLocalUseOne,
    sfLocalUseTwo,
    sfLocalUseThree,
    sfLocalUseFour,
    sfLocalUseFive,
    sfLocalUseSix,
    sfLocalUseSeven,
};

enum class TIdSyslogSeverity : std::uint8_t {
    slEmergency,
    slAlert,
    slCritical,
    slError,
    slWarning,
    slNotice,
    slInformational,
    slDebug,
};

// Facility × 8 + severity; 0..191 are valid.
using TIdSyslogPRI = std::uint8_t;

constexpr TIdSyslogPRI PriOf(TIdSyslogFacility facility, TIdSyslogSeverity severity) {
    return static_cast<TIdSyslogPRI>(static_cast<unsigned>(facility) * 8 + static_cast<unsigned>(severity));
}

inline constexpr std::size_t kMaxSyslogPacketBytes = 1024;

extern const char* const SyslogMonthNames[12];

// The MSG part of a record: the message text, carried unchanged.
class TIdSysLogMsgPart {
public:
    const std::string& Text() const { return text_; }
    void SetText(std::string text) { text_ = std::move(text); }

private:
    std::string text_;
};

// "Mmm dd hh:mm:ss" of RFC 3164 (4.1.2), the day's leading zero written as a blank.
inline constexpr std::size_t kRfc3164StampBytes = 15;
void AppendRfc3164Stamp(std::string& out, const DateTime& moment);

// One syslog message and its encoding into the text of one RFC 3164 datagram.
// Invariant: Pri() == Facility() * 8 + Severity() after every operation, refused ones too. A
// facility or severity outside its enumeration, which C++ lets a caller make, is refused rather
// than wrapped into a valid-looking priority.
class TIdSysLogMessage {
public:
    explicit TIdSysLogMessage(Clock clock = CurrentLocalDateTime);
    // A record with its host name given, so that the system's own is neither read nor checked.
    TIdSysLogMessage(Clock clock, const std::string& hostname);
    virtual ~TIdSysLogMessage() = default;

    TIdSyslogPRI Pri() const { return pri_; }
    void SetPri(TIdSyslogPRI value);
    TIdSyslogFacility Facility() const { return facility_; }
    void SetFacility(TIdSyslogFacility value);
    TIdSyslogSeverity Severity() const { return severity_; }
    void SetSeverity(TIdSyslogSeverity value);
    const std::string& Hostname() const { return hostname_; }
    void SetHostname(const std::string& value);
    const DateTime& TimeStamp() const { return timeStamp_; }
    // Refuses a date that the calendar does not have or a time outside 00:00:00.000 to
    // 23:59:59.999; the zero date-time is accepted.
    void SetTimeStamp(const DateTime& value);
    TIdSysLogMsgPart& Msg() { return msg_; }
    const TIdSysLogMsgPart& Msg() const { return msg_; }

    // The datagram text: "<" PRI ">" TIMESTAMP " " HOSTNAME " " MSG, at most 1024 bytes, cut
    // on a character boundary. Restamps a record whose time stamp is not of the current year.
    virtual std::string BuildPacket();

protected:
    virtual void RecomputePri();
    std::string BuildHeader();

private:
    Clock clock_;
    TIdSysLogMsgPart msg_;
    TIdSyslogFacility facility_ = TIdSyslogFacility::sfKernel;
    TIdSyslogSeverity severity_ = TIdSyslogSeverity::slEmergency;
    std::string hostname_;
    DateTime timeStamp_;
    TIdSyslogPRI pri_ = 0;
};

}  // namespace pulsegram
