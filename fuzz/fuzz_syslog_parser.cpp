// ParseSyslog and ParseSyslogWithoutPri over any bytes: a message is never lost (a raw one keeps its whole text), every
// field is a piece of the message within its layout's characters and lengths, and a number read from the text is the
// text's first word. And over messages that Rfc5424Message built from any fields it accepts: every field reads back as
// it was set.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "strict_utf8.h"
#include "syslog/id_exception.h"
#include "syslog/message/rfc5424_message.h"
#include "syslog/message/syslog_parser.h"
#include "syslog/verify/sequence_number.h"

namespace {

using pulsegram::SyslogFormat;
using pulsegram::SyslogRecord;

void Check(bool condition) {
    if (!condition) std::abort();
}

bool Within(std::string_view part, std::string_view whole) {
    return part.empty() || (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

bool PrintableAscii(std::string_view text, std::size_t maxLength) {
    if (text.size() > maxLength) return false;
    for (const char c : text)
        if (c < 33 || c > 126) return false;
    return true;
}

void CheckAnyBytes(const std::string& text) {
    const SyslogRecord record = pulsegram::ParseSyslog(text);
    for (const std::string_view field :
         {record.timeStampText, record.hostname, record.appName, record.procId, record.msgId, record.msg})
        Check(Within(field, text));
    Check(record.timeStamp.has_value() == !record.timeStampText.empty());
    Check(PrintableAscii(record.hostname, 255) && PrintableAscii(record.appName, 48) &&
          PrintableAscii(record.procId, 128) && PrintableAscii(record.msgId, 32));
    if (record.format == SyslogFormat::Raw) {
        Check(record.msg.data() == text.data() && record.msg.size() == text.size());
        Check(!record.timeStamp && record.hostname.empty() && record.structuredData.empty());
    } else {
        Check(text[0] == '<');
        Check(static_cast<unsigned>(record.facility) < 24 && static_cast<unsigned>(record.severity) < 8);
        Check(record.msg.data() + record.msg.size() == text.data() + text.size());
    }
    if (record.bom) Check(IsValidUtf8(std::string(record.msg)));
    if (record.timeStamp) {
        const pulsegram::PreciseDateTime& t = record.timeStamp->moment;
        Check(t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31 && t.hour <= 23 && t.minute <= 59 &&
              t.second <= 59 && t.microsecond >= 0 && t.microsecond <= 999999);
        Check(record.timeStamp->fractionDigits >= 0 && record.timeStamp->fractionDigits <= 6);
        Check(pulsegram::UtcMicroseconds(*record.timeStamp).has_value() ==
              (record.timeStamp->hasYear && record.timeStamp->hasOffset));
    }
    // A first word is a number only when asked for, and then it is the text's first word.
    const std::optional<pulsegram::SequenceNumber> number = pulsegram::ReadSequenceNumber(record, true);
    if (number && number->mark == pulsegram::NumberMark::FirstWord) {
        const std::string digits = std::to_string(number->number);
        const std::string_view words =
            record.msg.substr(std::min(record.msg.find_first_not_of(' '), record.msg.size()));
        Check(words.substr(0, digits.size()) == digits &&
              (words.size() == digits.size() || words[digits.size()] == ' '));
        Check(!pulsegram::ReadSequenceNumber(record));
    }
    // A daemon's file line is the same header without the PRI: what it reads is of the line.
    if (const std::optional<SyslogRecord> line = pulsegram::ParseSyslogWithoutPri(text)) {
        Check(line->format == SyslogFormat::Rfc3164 && line->timeStamp && line->timeStampText.data() == text.data());
        for (const std::string_view field : {line->timeStampText, line->hostname, line->appName, line->msg})
            Check(Within(field, text));
        Check(line->msg.data() + line->msg.size() == text.data() + text.size());
    }
}

void CheckBuiltMessage(FuzzedDataProvider& input) {
    // Made once: a new message looks up the local host name, which takes longer than the rest.
    static const pulsegram::Rfc5424Message kFresh;
    pulsegram::Rfc5424Message message = kFresh;
    message.SetFacility(static_cast<pulsegram::TIdSyslogFacility>(input.ConsumeIntegralInRange(0, 23)));
    message.SetSeverity(static_cast<pulsegram::TIdSyslogSeverity>(input.ConsumeIntegralInRange(0, 7)));
    const bool offsetUnknown = input.ConsumeBool();
    const pulsegram::PreciseDateTime stamp{input.ConsumeIntegralInRange(0, 9999),
                                           input.ConsumeIntegralInRange(1, 12),
                                           input.ConsumeIntegralInRange(1, 28),
                                           input.ConsumeIntegralInRange(0, 23),
                                           input.ConsumeIntegralInRange(0, 59),
                                           input.ConsumeIntegralInRange(0, 59),
                                           input.ConsumeIntegralInRange(0, 999999),
                                           offsetUnknown ? 0 : input.ConsumeIntegralInRange(-1439, 1439),
                                           offsetUnknown};
    message.SetTimeStamp(stamp);
    const auto set = [&](void (pulsegram::Rfc5424Message::*setter)(std::string)) {
        try {
            (message.*setter)(input.ConsumeRandomLengthString(300));
        } catch (const pulsegram::EInvalidSyslogMessage&) {
        }
    };
    set(&pulsegram::Rfc5424Message::SetHostname);
    set(&pulsegram::Rfc5424Message::SetAppName);
    set(&pulsegram::Rfc5424Message::SetProcId);
    set(&pulsegram::Rfc5424Message::SetMsgId);
    set(&pulsegram::Rfc5424Message::SetStructuredData);
    const bool withBom = input.ConsumeBool();
    message.SetMsg(input.ConsumeRemainingBytesAsString());
    if (withBom && IsValidUtf8(message.Msg())) message.SetBom(true);

    const std::string packet = message.BuildPacket();
    const SyslogRecord record = pulsegram::ParseSyslog(packet);
    Check(record.format == SyslogFormat::Rfc5424);
    Check(record.facility == message.Facility() && record.severity == message.Severity());
    Check(record.timeStamp && record.timeStamp->moment == stamp && record.timeStamp->fractionDigits == 6);
    Check(record.hostname == message.Hostname() && record.appName == message.AppName() &&
          record.procId == message.ProcId() && record.msgId == message.MsgId());
    // A MSG that starts with the BOM's bytes reads the same with or without the BOM flag.
    const std::string bom = "\xEF\xBB\xBF";
    Check((record.bom ? bom : "") + std::string(record.msg) == (message.Bom() ? bom : "") + message.Msg());
    Check(!message.Bom() || record.bom);
    Check(record.structuredData.empty() == message.StructuredData().empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    if (input.ConsumeBool())
        CheckAnyBytes(input.ConsumeRemainingBytesAsString());
    else
        CheckBuiltMessage(input);
    return 0;
}
