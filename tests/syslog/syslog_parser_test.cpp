#include "syslog/message/syslog_parser.h"

#include <gtest/gtest.h>

#include <string>

#include "syslog/message/rfc3339.h"
#include "syslog/message/rfc5424_message.h"
#include "syslog/message/syslog_message.h"
#include "syslog/verify/sequence_number.h"

namespace pulsegram {
namespace {

// A record as one line, so that a table states every field it expects.
std::string Describe(const SyslogRecord& r) {
    std::string out = r.format == SyslogFormat::Rfc5424 ? "5424" : r.format == SyslogFormat::Rfc3164 ? "3164" : "raw";
    if (r.format != SyslogFormat::Raw)
        out += " pri=" + std::to_string(static_cast<unsigned>(r.facility) * 8 + static_cast<unsigned>(r.severity));
    if (r.timeStamp) {
        out += " time=";
        AppendRfc3339(out, r.timeStamp->moment);
        out += "/" + std::to_string(r.timeStamp->fractionDigits);
        if (!r.timeStamp->hasYear) out += "/no-year";
        if (!r.timeStamp->hasOffset) out += "/no-offset";
    }
    for (const auto& [name, value] : {std::pair{" host=", r.hostname}, std::pair{" app=", r.appName},
                                      std::pair{" proc=", r.procId}, std::pair{" msgid=", r.msgId}})
        if (!value.empty()) out += name + std::string(value);
    for (const SdElement& element : r.structuredData) {
        out += " [" + std::string(element.id);
        for (const SdParam& param : element.params) out += " " + std::string(param.name) + "=<" + param.value + ">";
        out += "]";
    }
    if (r.bom) out += " bom";
    return out + " msg=<" + std::string(r.msg) + ">";
}

struct Case {
    std::string text;
    std::string expected;
};

template <std::size_t N>
void ExpectParsed(const Case (&cases)[N]) {
    for (const Case& c : cases) EXPECT_EQ(Describe(ParseSyslog(c.text)), c.expected) << c.text;
}

TEST(ParseSyslog, Rfc5424) {
    const Case cases[] = {
        {"<13>1 2026-12-14T09:03:07.123456+01:00 ws01 app 4242 ID47 - hello world",
         "5424 pri=13 time=2026-12-14T09:03:07.123456+01:00/6 host=ws01 app=app proc=4242 msgid=ID47 msg=<hello "
         "world>"},
        {"<0>1 - - - - - -", "5424 pri=0 msg=<>"},
        {"<191>1 2026-12-14T09:03:07Z - - - - - ", "5424 pri=191 time=2026-12-14T09:03:07.000000+00:00/0 msg=<>"},
        {"<13>1 2026-12-14T09:03:07.1-00:00 h - - - - x",
         "5424 pri=13 time=2026-12-14T09:03:07.100000-00:00/1 host=h msg=<x>"},
        {"<13>1 - - - - - [a@1 x=\"1\" y=\"q\\\"b\\\\s\\]\"][meta sequenceId=\"7\"] 7 x",
         "5424 pri=13 [a@1 x=<1> y=<q\"b\\s]>] [meta sequenceId=<7>] msg=<7 x>"},
        {"<13>1 - - - - - [a@1]", "5424 pri=13 [a@1] msg=<>"},
        // rsyslog's own origin element, with parameters IANA does not list.
        {"<46>1 - - rsyslogd - - [origin software=\"rsyslogd\" x-pid=\"12\"] start",
         "5424 pri=46 app=rsyslogd [origin software=<rsyslogd> x-pid=<12>] msg=<start>"},
        {"<13>1 - - - - - - \xEF\xBB\xBF"
         "caf\xC3\xA9",
         "5424 pri=13 bom msg=<caf\xC3\xA9>"},
        {"<13>1 - - - - - - \xEF\xBB\xBF", "5424 pri=13 bom msg=<>"},
        // Before bytes that are not UTF-8, the BOM's bytes are no BOM but part of a MSG of any bytes.
        {"<13>1 - - - - - - \xEF\xBB\xBF\xFF", "5424 pri=13 msg=<\xEF\xBB\xBF\xFF>"},
        // Without a BOM, MSG is any bytes.
        {"<13>1 - - - - - - \xFF\n\r", "5424 pri=13 msg=<\xFF\n\r>"},
        {"<13>1 - " + std::string(255, 'h') + " - - - - x", "5424 pri=13 host=" + std::string(255, 'h') + " msg=<x>"},
        {"<13>1 - - " + std::string(48, 'a') + " " + std::string(128, 'p') + " " + std::string(32, 'm') + " - x",
         "5424 pri=13 app=" + std::string(48, 'a') + " proc=" + std::string(128, 'p') +
             " msgid=" + std::string(32, 'm') + " msg=<x>"},
    };
    ExpectParsed(cases);
}

// Each a message that misses RFC 5424 or RFC 3164 by one rule: kept whole as raw text.
TEST(ParseSyslog, WhatIsNeitherLayoutStaysRawAndWhole) {
    const std::string texts[] = {
        "",
        "hello",
        "<13>",
        "<13>hello",
        "<192>1 - - - - - - x",
        "<013>1 - - - - - - x",
        "<00>1 - - - - - - x",
        "<1234>1 - - - - - - x",
        "<13 >1 - - - - - - x",
        "<13>2 - - - - - x",
        "<13>10 - - - - - x",
        "<13>1 2026-12-14T09:03:07.1234567Z - - - - x",
        "<13>1 2026-02-29T09:03:07Z - - - - x",
        "<13>1 2026-12-14 09:03:07Z - - - - x",
        "<13>1 - " + std::string(256, 'h') + " - - - - x",
        "<13>1 - - " + std::string(49, 'a') + " - - - x",
        "<13>1 - - - " + std::string(129, 'p') + " - - x",
        "<13>1 - - - - " + std::string(33, 'm') + " - x",
        "<13>1 - h\x7F - - - - x",
        "<13>1 - - - - -",
        "<13>1  - - - - - x",
        "<13>1 - - - - - -x",
        "<13>1 - - - - - [a@1]x",
        "<13>1 - - - - - [a@1 x=\"]\"] x",
        "<13>1 - - - - - [a@1 x=\"1\"][a@1] x",
        "<13>1 - - - - - [a@1 x=\"\xC3\"] x",
        "<13>1 - - - - - [a@1 x=1] x",
        "<13>Dek 14 09:03:07 h x",
        "<13>Dec 32 09:03:07 h x",
        "<13>Feb 30 09:03:07 h x",
        "<13>Dec 14 2026 24:00:00 h x",
        "<13>Dec 14 09:60:00 h x",
        "<13>Dec 14 09:03:07.1234567 h x",
        "<13>Dec 14 09:03 h x",
        "<13>Dec 14 09:03:07h x",
        "<13>Dec 14 09:03:07  x",
        "Dec 14 09:03:07 h x",
    };
    for (const std::string& text : texts) EXPECT_EQ(Describe(ParseSyslog(text)), "raw msg=<" + text + ">") << text;
}

TEST(ParseSyslog, Rfc3164InTheFormsDevicesSend) {
    const Case cases[] = {
        {"<13>Dec 14 09:03:07 ws01 hello world",
         "3164 pri=13 time=0000-12-14T09:03:07.000000+00:00/0/no-year/no-offset host=ws01 msg=<hello world>"},
        {"<13>Dec  4 09:03:07 ws01 x",
         "3164 pri=13 time=0000-12-04T09:03:07.000000+00:00/0/no-year/no-offset host=ws01 msg=<x>"},
        {"<13>Dec 04 09:03:07 ws01 x",
         "3164 pri=13 time=0000-12-04T09:03:07.000000+00:00/0/no-year/no-offset host=ws01 msg=<x>"},
        {"<13>Dec 4 09:03:07 ws01 x",
         "3164 pri=13 time=0000-12-04T09:03:07.000000+00:00/0/no-year/no-offset host=ws01 msg=<x>"},
        {"<13>Feb 29 09:03:07 ws01 x",
         "3164 pri=13 time=0000-02-29T09:03:07.000000+00:00/0/no-year/no-offset host=ws01 msg=<x>"},
        {"<34>Dec 14 09:03:07 ws01 sshd[4242]: Accepted key",
         "3164 pri=34 time=0000-12-14T09:03:07.000000+00:00/0/no-year/no-offset host=ws01 app=sshd proc=4242 "
         "msg=<Accepted key>"},
        {"<34>Dec 14 09:03:07 ws01 kernel: 7 x",
         "3164 pri=34 time=0000-12-14T09:03:07.000000+00:00/0/no-year/no-offset host=ws01 app=kernel msg=<7 x>"},
        // syslog(3) on a local socket: no host name.
        {"<13>Dec 14 09:03:07 app[42]: 7 x",
         "3164 pri=13 time=0000-12-14T09:03:07.000000+00:00/0/no-year/no-offset app=app proc=42 msg=<7 x>"},
        {"<13>Dec 14 09:03:07 app: x",
         "3164 pri=13 time=0000-12-14T09:03:07.000000+00:00/0/no-year/no-offset app=app msg=<x>"},
        {"<13>Dec 14 09:03:07 ws01 app:",
         "3164 pri=13 time=0000-12-14T09:03:07.000000+00:00/0/no-year/no-offset host=ws01 app=app msg=<>"},
        {"<13>Dec 14 09:03:07 ws01",
         "3164 pri=13 time=0000-12-14T09:03:07.000000+00:00/0/no-year/no-offset host=ws01 msg=<>"},
        {"<13>Dec 14 09:03:07", "3164 pri=13 time=0000-12-14T09:03:07.000000+00:00/0/no-year/no-offset msg=<>"},
        // Words that look like a tag but are none stay in the text.
        {"<13>Dec 14 09:03:07 ws01 a[1]b: x",
         "3164 pri=13 time=0000-12-14T09:03:07.000000+00:00/0/no-year/no-offset host=ws01 msg=<a[1]b: x>"},
        {"<13>Dec 14 09:03:07 ws01 app[]: x",
         "3164 pri=13 time=0000-12-14T09:03:07.000000+00:00/0/no-year/no-offset host=ws01 msg=<app[]: x>"},
        {"<13>Dec 14 09:03:07 ws01 ap\xFFp: x",
         "3164 pri=13 time=0000-12-14T09:03:07.000000+00:00/0/no-year/no-offset host=ws01 msg=<ap\xFFp: x>"},
        {"<13>Dec 14 09:03:07 ws01 : x",
         "3164 pri=13 time=0000-12-14T09:03:07.000000+00:00/0/no-year/no-offset host=ws01 msg=<: x>"},
        // Cisco's year and milliseconds.
        {"<187>Dec 14 2026 09:03:07.123 sw1 %LINK-3-UPDOWN: down",
         "3164 pri=187 time=2026-12-14T09:03:07.123000+00:00/3/no-offset host=sw1 app=%LINK-3-UPDOWN msg=<down>"},
        {"<13>Feb 29 2028 09:03:07 h x",
         "3164 pri=13 time=2028-02-29T09:03:07.000000+00:00/0/no-offset host=h msg=<x>"},
        // An RFC 3339 time stamp in the place of RFC 3164's.
        {"<13>2026-12-14T09:03:07.5+01:00 ws01 app[1]: x",
         "3164 pri=13 time=2026-12-14T09:03:07.500000+01:00/1 host=ws01 app=app proc=1 msg=<x>"},
    };
    ExpectParsed(cases);
    // Not in a leap year.
    EXPECT_EQ(ParseSyslog("<13>Feb 29 2026 09:03:07 h x").format, SyslogFormat::Raw);
}

TEST(ParseSyslog, ReadsBackWhatTheRfc5424BuilderWrote) {
    const PreciseDateTime stamps[] = {
        {2026, 12, 14, 9, 3, 7, 123456, 60},
        {1, 1, 1, 0, 0, 0, 0, 0, true},
        {9999, 12, 31, 23, 59, 59, 999999, -(23 * 60 + 59)},
    };
    const std::string structured[] = {"", "[a@32473 v=\"q\\\"b\\\\s\\]e\" w=\"\"][meta sequenceId=\"2147483647\"]"};
    for (const PreciseDateTime& stamp : stamps)
        for (const std::string& sd : structured)
            for (const bool bom : {false, true})
                for (const std::string& msg : {std::string(), std::string("7 caf\xC3\xA9 \n two")}) {
                    Rfc5424Message message;
                    message.SetFacility(TIdSyslogFacility::sfLocalUseSeven);
                    message.SetSeverity(TIdSyslogSeverity::slDebug);
                    message.SetTimeStamp(stamp);
                    message.SetHostname(sd.empty() ? "" : "ws01.example.com");
                    message.SetAppName(sd.empty() ? "" : "pulsegram");
                    message.SetProcId(sd.empty() ? "" : "4242");
                    message.SetMsgId(sd.empty() ? "" : "ID47");
                    message.SetStructuredData(sd);
                    message.SetMsg(msg);
                    message.SetBom(bom);
                    const std::string packet = message.BuildPacket();
                    const SyslogRecord record = ParseSyslog(packet);
                    SCOPED_TRACE(packet);
                    ASSERT_EQ(record.format, SyslogFormat::Rfc5424);
                    EXPECT_EQ(record.facility, message.Facility());
                    EXPECT_EQ(record.severity, message.Severity());
                    ASSERT_TRUE(record.timeStamp);
                    EXPECT_EQ(record.timeStamp->moment, stamp);
                    EXPECT_EQ(record.hostname, message.Hostname());
                    EXPECT_EQ(record.appName, message.AppName());
                    EXPECT_EQ(record.procId, message.ProcId());
                    EXPECT_EQ(record.msgId, message.MsgId());
                    EXPECT_EQ(record.bom, bom);
                    EXPECT_EQ(record.msg, msg);
                    if (sd.empty()) {
                        EXPECT_TRUE(record.structuredData.empty());
                    } else {
                        ASSERT_EQ(record.structuredData.size(), 2u);
                        EXPECT_EQ(record.structuredData[0].params[0].value, "q\"b\\s]e");
                        EXPECT_EQ(record.structuredData[0].params[1].value, "");
                        EXPECT_EQ(ReadSequenceNumber(record), 2147483647u);
                    }
                }
}

TEST(ParseSyslog, ReadsBackWhatTheWindowsRecordWrote) {
    const DateTime moments[] = {{2026, 12, 4, 9, 3, 7, 0}, {2026, 1, 31, 23, 59, 59, 999}};
    for (const DateTime& moment : moments)
        for (const std::string& text : {std::string("7 hello"), std::string("app[1]: x"), std::string()}) {
            TIdSysLogMessage record([&] { return moment; }, "ws01");
            record.SetFacility(TIdSyslogFacility::sfMailSystem);
            record.SetSeverity(TIdSyslogSeverity::slWarning);
            record.SetTimeStamp(moment);
            record.Msg().SetText(text);
            const std::string packet = record.BuildPacket();
            const SyslogRecord read = ParseSyslog(packet);
            SCOPED_TRACE(packet);
            ASSERT_EQ(read.format, SyslogFormat::Rfc3164);
            EXPECT_EQ(read.facility, record.Facility());
            EXPECT_EQ(read.severity, record.Severity());
            ASSERT_TRUE(read.timeStamp);
            const PreciseDateTime& t = read.timeStamp->moment;
            EXPECT_EQ((DateTime{moment.year, t.month, t.day, t.hour, t.minute, t.second, 0}),
                      (DateTime{moment.year, moment.month, moment.day, moment.hour, moment.minute, moment.second, 0}));
            EXPECT_EQ(read.hostname, "ws01");
            EXPECT_EQ(
                std::string(read.appName.empty() ? ""
                                                 : std::string(read.appName) + "[" + std::string(read.procId) + "]: ") +
                    std::string(read.msg),
                text);
        }
}

TEST(UtcMicroseconds, OfTheStampsThatNameTheirYearAndOffset) {
    const struct {
        std::string text;
        std::optional<std::int64_t> microseconds;
    } cases[] = {
        {"<13>1 1970-01-01T00:00:00Z - - - - -", 0},
        {"<13>1 2026-12-14T09:03:07.123456+01:00 - - - - -", 1797235387123456},
        {"<13>1 2026-12-14T08:03:07.123456-00:00 - - - - -", 1797235387123456},
        {"<13>1 1969-12-31T23:59:59.5Z - - - - -", -500000},
        {"<13>1 0001-01-01T00:00:00Z - - - - -", -62135596800000000},
        {"<13>1 9999-12-31T23:59:59.999999-23:59 - - - - -", 253402387139999999},
        {"<13>2026-12-14T09:03:07.123456+01:00 h x", 1797235387123456},
        // RFC 3164's local time says neither its year nor its offset, and with a year still not its offset.
        {"<13>Dec 14 09:03:07 h x", std::nullopt},
        {"<13>Dec 14 2026 09:03:07.123 h x", std::nullopt},
    };
    for (const auto& c : cases) {
        const SyslogRecord record = ParseSyslog(c.text);
        ASSERT_TRUE(record.timeStamp) << c.text;
        EXPECT_EQ(UtcMicroseconds(*record.timeStamp), c.microseconds) << c.text;
    }
}

TEST(ReadSequenceNumber, FromTheMetaElementElseTheFirstWord) {
    const struct {
        std::string text;
        std::optional<std::uint64_t> number;
    } cases[] = {
        {"<13>1 - - - - - - 42 hello", 42},
        {"<13>1 - - - - - - 42", 42},
        {"<13>1 - - - - - - \xEF\xBB\xBF"
         "42 x",
         42},
        {"<13>1 - - - - - [meta sequenceId=\"7\"] 42 hello", 7},
        {"<13>1 - - - - - [meta sysUpTime=\"1\" sequenceId=\"2147483647\"]", 2147483647},
        {"<13>1 - - - - - [x@1 sequenceId=\"7\"] 42", 42},
        // A meta sequenceId the RFC does not allow is no number, and the text is not asked.
        {"<13>1 - - - - - [meta sequenceId=\"2147483648\"] 42", std::nullopt},
        {"<13>1 - - - - - [meta sequenceId=\"0\"] 42", std::nullopt},
        {"<13>1 - - - - - [meta sequenceId=\"07\"] 42", std::nullopt},
        {"<13>1 - - - - - [meta sequenceId=\"x\"] 42", std::nullopt},
        {"<13>1 - - - - - - 18446744073709551615 x", 18446744073709551615u},
        {"<13>1 - - - - - - 18446744073709551616 x", std::nullopt},
        {"<13>1 - - - - - - 123456789012345678901234567890 x", std::nullopt},
        {"<13>1 - - - - - - 0 x", 0},
        {"<13>1 - - - - - - 042 x", std::nullopt},
        {"<13>1 - - - - - - 42x", std::nullopt},
        {"<13>1 - - - - - - -42", std::nullopt},
        {"<13>1 - - - - - - +42", std::nullopt},
        {"<13>1 - - - - - -  42", std::nullopt},
        {"<13>1 - - - - - -", std::nullopt},
        {"<13>Dec 14 09:03:07 ws01 42 hello", 42},
        {"<13>Dec 14 09:03:07 ws01 app[7]: 42 hello", 42},
        {"<13>Dec 14 09:03:07 ws01 app: 42", 42},
        {"<13>Dec 14 09:03:07 app[7]: 42 hello", 42},
        {"<13>Dec 14 09:03:07 ws01 app[7]: hello 42", std::nullopt},
        {"42 hello", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadSequenceNumber(ParseSyslog(c.text)), c.number) << c.text;
}

}  // namespace
}  // namespace pulsegram
