/*
 * Sends one message built from the window's field texts and returns the result as a value: a
 * filled log row or a failure text, with the log table itself left untouched.
 */
#include "logic/send_command.h"

#include <exception>
#include <string>

#include "logic/date_time_text.h"
#include "logic/integer_text.h"
#include "logic/name_tables.h"

namespace pulsegram {

std::string StatusSentLogFull(std::size_t limit) {
    // A limit of 500 gives "SysLog message sent. Log full at 500 rows: Clear it to log more."
    return std::string(kStatusMessageSent) + " Log full at " + std::to_string(limit) + " rows: Clear it to log more.";
}

SendOutcome SendCurrentMessage(const MessageFields& fields, TIdSysLog& sender, const Clock& clock) {
    const TIdSyslogFacility facility = FacilityFromName(fields.facility);
    const TIdSyslogSeverity severity = SeverityFromName(fields.severity);
    try {
        sender.SetActive(true);
        sender.SetHost(fields.destination);
        // Converted inside the try, so an exception over the port text becomes the status and
        // nothing is sent.
        sender.SetPort(IntegerFromText(fields.port));
        sender.SendText(fields.message, facility, severity);
        LogRow row;
        // The clock is read only after SendText returns, so a failed send gets no time.
        row[LogColumn::DateTime] = DateTimeText(clock());
        row[LogColumn::Ip] = fields.destination;
        row[LogColumn::Message] = fields.message;
        row[LogColumn::Facility] = fields.facility;
        row[LogColumn::Severity] = fields.severity;
        return SendOutcome{std::move(row), std::string(kStatusMessageSent)};
    } catch (const std::exception& error) {
        return SendOutcome{std::nullopt, std::string(kStatusSendErrorPrefix) + error.what()};
    }
}

}  // namespace pulsegram
