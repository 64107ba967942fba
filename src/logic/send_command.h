#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "logic/log_table.h"
#include "syslog/transport/syslog_sender.h"

namespace pulsegram {

inline constexpr std::string_view kStatusMessageSent = "SysLog message sent.";
inline constexpr std::string_view kStatusSendErrorPrefix = "Sending SysLog Error : ";

// The status of a message that was sent while the log table held its most rows, limit, and
// took no row for it: the window says so rather than fail.
std::string StatusSentLogFull(std::size_t limit);

// The five message fields of the window as they stand when a send starts, in 8-bit form.
struct MessageFields {
    std::string destination;
    std::string port;
    std::string facility;
    std::string severity;
    std::string message;
};

struct SendOutcome {
    std::optional<LogRow> row;  // present exactly when the message was sent
    std::string statusText;
};

// Sends the message the fields describe through sender and reports the outcome: the new log
// row and "SysLog message sent.", or no row and "Sending SysLog Error : " with the failure's
// message. No failure escapes.
SendOutcome SendCurrentMessage(const MessageFields& fields, TIdSysLog& sender,
                               const Clock& clock = CurrentLocalDateTime);

}  // namespace pulsegram
