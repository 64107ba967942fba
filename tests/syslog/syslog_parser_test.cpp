/*
 * Feeds syslog messages to the parser and to the code that reads sequence numbers out of parsed
 * records, and compares what comes back with written tables. Most tables go through one path: a
 * text is parsed, the record is flattened into one line by Describe or DescribeNumber, and that
 * line is compared with the expected one. Two tests run the other way round, building packets with
 * the message classes and checking that parsing returns the fields that were set. The last test
 * writes sequence marks and reads them back, up to the largest numbers. No state is shared between
 * tests, so they can run in any order.
 */
#include "syslog/message/syslog_parser.h"

#include <gtest/gtest.h>

#include <string>

#include "syslog/message/rfc3339.h"
#include "syslog/message/rfc5424_message.h"
#include "syslog/message/sequence_mark.h"
#include "syslog/message/syslog_message.h"
#include "syslog/verify/sequence_number.h"

namespace pulsegram {
namespace {

// A record as one line, so that a table states every field it expects.
std::string Describe(const SyslogRecord& r) {
    // The format comes first so that a message read under the wrong layout fails on its first
    // word, even where the remaining fields happen to agree.
    std::string out = r.format == SyslogFormat::Rfc5424 ? "5424" : r.format == SyslogFormat::Rfc3164 ? "3164" : "raw";
    // A raw record has no PRI to show. Otherwise the two halves are joined again as facility * 8 +
    // severity, so 187 in a table stands for facility 23 and severity 3, since 23 * 8 + 3 = 187.
    if (r.format != SyslogFormat::Raw)
        out += " pri=" + std::to_string(static_cast<unsigned>(r.facility) * 8 + static_cast<unsigned>(r.severity));
    if (r.timeStamp) {
        out += " time=";
        // The moment is written with six fraction digits whatever the sender wrote, so the count
        // after the slash is what tells the forms apart: 09:03:07Z gives 07.000000 and /0, while
        // 09:03:07.5 gives 07.500000 and /1.
        AppendRfc3339(out, r.timeStamp->moment);
        out += "/" + std::to_string(r.timeStamp->fractionDigits);
        // Without these two marks a missing year would show just as year 0000 and a missing offset
        // as +00:00, which a reader could not tell from a stamp that really says so.
        if (!r.timeStamp->hasYear) out += "/no-year";
        if (!r.timeStamp->hasOffset) out += "/no-offset";
    }
    // An empty field is left out, so a field sent as "-" and one the layout lacks look the same in
    // a table. The order of the pairs is the order the expected strings must use.
    for (const auto& [name, value] : {std::pair{" host=", r.hostname}, std::pair{" app=", r.appName},
                                      std::pair{" proc=", r.procId}, std::pair{" msgid=", r.msgId}})
        if (!value.empty()) out += name + std::string(value);
    // Elements and parameters are written in the order the record holds them, so the tables check
    // order as well. Values stand between < and >, which makes an empty value or a space at either
    // end visible.
    for (const SdElement& element : r.structuredData) {
        out += " [" + std::string(element.id);
        for (const SdParam& param : element.params) out += " " + std::string(param.name) + "=<" + param.value + ">";
        out += "]";
    }
    if (r.bom) out += " bom";
    // The text is written even when it is empty, as msg=<>, so every expected line ends with it.
    // Its brackets are not escaped, which does no harm because the line is compared and not
    // parsed.
    return out + " msg=<" + std::string(r.msg) + ">";
}

// One row of a table: the message as received, and the line Describe must give for its record.
// Both are std::string, so rows can be put together with std::string(255, 'h') for the fields that
// test a length limit.
struct Case {
    std::string text;
    std::string expected;
};

// Taking the array by reference lets the compiler deduce N, so a row can be added to a table
// without keeping a count beside it.
template <std::size_t N>
void ExpectParsed(const Case (&cases)[N]) {
    // EXPECT_EQ and not ASSERT_EQ, so a failing row does not hide those after it. The message is
    // streamed behind it because the two described lines alone do not show which input they came
    // from.
    for (const Case& c : cases) EXPECT_EQ(Describe(ParseSyslog(c.text)), c.expected) << c.text;
}

// The accepted side of RFC 5424: nil fields, escapes, the byte order mark and the longest allowed
// fields. PRI is taken at both ends, 0 and 191, the latter being facility 23 and severity 7.
TEST(ParseSyslog, Rfc5424) {
    // The longest fields accepted here are 255, 48, 128 and 32 characters, and the table of
    // refused headers holds the same fields one character longer. The BOM literals are split
    // before "caf" because a hex escape takes every hex digit that follows: \xBFcaf would be read
    // as one oversized escape. The expected value of y shows its escapes undone, q\"b\\s\]
    // becoming q"b\s].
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
TEST(ParseSyslog, WhatHasNoPriStaysRawAndWhole) {
    // The PRI fails in a different way in several rows: no closing bracket, 192 as the first value
    // above 191, leading zeros in 013 and 00, four digits, and a space before the bracket. The
    // last row is a well-formed RFC 3164 header, which still stays raw because ParseSyslog does
    // not look for a header without a PRI.
    const std::string texts[] = {
        "",
        "hello",
        "<13",
        "<192>1 - - - - - - x",
        "<013>1 - - - - - - x",
        "<00>1 - - - - - - x",
        "<1234>1 - - - - - - x",
        "<13 >1 - - - - - - x",
        "Dec 14 09:03:07 h x",
    };
    // The expected line is built from the input itself, so a single byte lost or changed at either
    // end fails the row. It also rules out fields read before the parser gave up, as Describe
    // would print them.
    for (const std::string& text : texts) EXPECT_EQ(Describe(ParseSyslog(text)), "raw msg=<" + text + ">") << text;
}

// RFC 3164 4.3.3: after a valid PRI, what is no header of either layout is all content, as a
// relay reads it: no time stamp and no host name.
TEST(ParseSyslog, APriWithoutAValidHeaderIsRfc3164Content) {
    // Rows that begin with a version break the RFC 5424 header at one point: another version,
    // seven fraction digits, 29 February in 2026, a field one character too long, a missing field
    // or a doubled space. Those that begin with a month break the older layout, as with day 32 or
    // hour 24. Near the end of the first group the structured data is at fault, by an unescaped
    // bracket, a repeated element id, a byte that is not UTF-8 or a value without quotes.
    const std::string contents[] = {
        "",
        "hello",
        "2 - - - - - x",
        "10 - - - - - x",
        "1 2026-12-14T09:03:07.1234567Z - - - - x",
        "1 2026-02-29T09:03:07Z - - - - x",
        "1 2026-12-14 09:03:07Z - - - - x",
        "1 - " + std::string(256, 'h') + " - - - - x",
        "1 - - " + std::string(49, 'a') + " - - - x",
        "1 - - - " + std::string(129, 'p') + " - - x",
        "1 - - - - " + std::string(33, 'm') + " - x",
        "1 - h\x7F - - - - x",
        "1 - - - - -",
        "1  - - - - - x",
        "1 - - - - - -x",
        "1 - - - - - [a@1]x",
        "1 - - - - - [a@1 x=\"]\"] x",
        "1 - - - - - [a@1 x=\"1\"][a@1] x",
        "1 - - - - - [a@1 x=\"\xC3\"] x",
        "1 - - - - - [a@1 x=1] x",
        "Dek 14 09:03:07 h x",
        "Dec 32 09:03:07 h x",
        "Feb 30 09:03:07 h x",
        "Feb 29 2026 09:03:07 h x",
        "Dec 14 2026 24:00:00 h x",
        "Dec 14 09:60:00 h x",
        "Dec 14 09:03:07.1234567 h x",
        "Dec 14 09:03 h x",
        "Dec 14 09:03:07h x",
        "Dec 14 09:03:07  x",
        "2026-12-14T09:03:07+01:00x h x",
    };
    // The valid PRI is added here, so the rows differ only in what follows it. An expected line
    // without time and host means that a header which fails halfway must leave none of its earlier
    // fields in the record: for "1 - h\x7F - - - - x" the version and the nil stamp were already
    // readable.
    for (const std::string& content : contents)
        EXPECT_EQ(Describe(ParseSyslog("<13>" + content)), "3164 pri=13 msg=<" + content + ">") << content;
    // A missing header does not stop the tag from being read. "backup[42]: disk full" is split at
    // the bracket and the colon into app, proc and text, while "disk full" has no word that ends
    // as a tag and stays whole.
    const Case cases[] = {
        // Python's logging.handlers.SysLogHandler, without and with a tag in its format.
        {"<12>disk full", "3164 pri=12 msg=<disk full>"},
        {"<12>backup: disk full", "3164 pri=12 app=backup msg=<disk full>"},
        {"<12>backup[42]: disk full", "3164 pri=12 app=backup proc=42 msg=<disk full>"},
    };
    ExpectParsed(cases);
}

// Covers the looser layout, where the parser has to decide from the shape of the words what is a
// host, a tag or text. The tables fix those decisions, so a change that helps one device's form
// shows here if it breaks another's.
TEST(ParseSyslog, Rfc3164InTheFormsDevicesSend) {
    // Day 4 is accepted padded with a space, padded with a zero or not padded. 29 February passes
    // without a year, since no year says it is wrong, and with 2028, a leap year. The first word
    // after the stamp is the host unless it has the form of a tag: "app: x" gives app and no host,
    // "ws01 app:" gives both. A word that only resembles a tag, such as "app[]:", stays in the
    // text with its brackets and colon.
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
        // An RFC 3339 time stamp in the place of RFC 3164's, also without its offset as syslog-ng's
        // loggen writes it.
        {"<13>2026-12-14T09:03:07.5+01:00 ws01 app[1]: x",
         "3164 pri=13 time=2026-12-14T09:03:07.500000+01:00/1 host=ws01 app=app proc=1 msg=<x>"},
        {"<38>2026-12-14T09:03:07 localhost prg00000[1234]: seq: 0000000000, thread: 0000",
         "3164 pri=38 time=2026-12-14T09:03:07.000000+00:00/0/no-offset host=localhost app=prg00000 proc=1234 "
         "msg=<seq: 0000000000, thread: 0000>"},
        {"<38>2026-12-14T09:03:07.250 h x",
         "3164 pri=38 time=2026-12-14T09:03:07.250000+00:00/3/no-offset host=h msg=<x>"},
    };
    ExpectParsed(cases);
}

// Runs 3 stamps, 2 kinds of structured data, the BOM off and on, and 2 texts against each other,
// 24 packets in all. Builder and parser are thereby held to the same reading of the layout,
// including the places where a field is empty.
TEST(ParseSyslog, ReadsBackWhatTheRfc5424BuilderWrote) {
    // The eighth value is the offset in minutes, so 60 is +01:00 and -(23 * 60 + 59) = -1439 is
    // -23:59. The second and third stamps are the ends of the calendar, where years must be
    // written with four digits and the fraction must not round up.
    const PreciseDateTime stamps[] = {
        {2026, 12, 14, 9, 3, 7, 123456, 60},
        {1, 1, 1, 0, 0, 0, 0, 0, true},
        {9999, 12, 31, 23, 59, 59, 999999, -(23 * 60 + 59)},
    };
    // The structured data is given in its escaped wire form, and the checks below compare it with
    // the unescaped value. The empty w makes sure that a parameter without content is kept and not
    // dropped.
    const std::string structured[] = {"", "[a@32473 v=\"q\\\"b\\\\s\\]e\" w=\"\"][meta sequenceId=\"2147483647\"]"};
    for (const PreciseDateTime& stamp : stamps)
        for (const std::string& sd : structured)
            for (const bool bom : {false, true})
                for (const std::string& msg : {std::string(), std::string("7 caf\xC3\xA9 \n two")}) {
                    // A new message for each combination, so nothing set for the last one, such as
                    // its structured data, can leak into this one.
                    Rfc5424Message message;
                    message.SetFacility(TIdSyslogFacility::sfLocalUseSeven);
                    message.SetSeverity(TIdSyslogSeverity::slDebug);
                    message.SetTimeStamp(stamp);
                    // The structured data doubles as the switch for the header fields: when it is
                    // empty, host, app, proc and message id are empty too. That gives one packet
                    // shape with every one of these fields missing and one with all of them
                    // present.
                    message.SetHostname(sd.empty() ? "" : "ws01.example.com");
                    message.SetAppName(sd.empty() ? "" : "pulsegram");
                    message.SetProcId(sd.empty() ? "" : "4242");
                    message.SetMsgId(sd.empty() ? "" : "ID47");
                    message.SetStructuredData(sd);
                    message.SetMsg(msg);
                    message.SetBom(bom);
                    // The packet is kept in a variable for the whole body because the record
                    // refers to its bytes. Parsing the temporary that BuildPacket returns would
                    // leave the record's views without the memory they point to.
                    const std::string packet = message.BuildPacket();
                    const SyslogRecord record = ParseSyslog(packet);
                    SCOPED_TRACE(packet);
                    // ASSERT here, as the remaining checks mean little for a record of another
                    // layout. A failed ASSERT leaves the whole test, so later combinations are not
                    // run; the trace set just above names the packet that stopped it.
                    ASSERT_EQ(record.format, SyslogFormat::Rfc5424);
                    EXPECT_EQ(record.facility, message.Facility());
                    EXPECT_EQ(record.severity, message.Severity());
                    // Must come before the next line, which dereferences the optional.
                    ASSERT_TRUE(record.timeStamp);
                    EXPECT_EQ(record.timeStamp->moment, stamp);
                    EXPECT_EQ(record.hostname, message.Hostname());
                    EXPECT_EQ(record.appName, message.AppName());
                    EXPECT_EQ(record.procId, message.ProcId());
                    EXPECT_EQ(record.msgId, message.MsgId());
                    EXPECT_EQ(record.bom, bom);
                    EXPECT_EQ(record.msg, msg);
                    if (sd.empty()) {
                        // An empty setting must come back as no elements, not as one element with
                        // an empty id.
                        EXPECT_TRUE(record.structuredData.empty());
                    } else {
                        // The size is asserted first because the following lines index into the
                        // vector, and an index past its end is undefined.
                        ASSERT_EQ(record.structuredData.size(), 2u);
                        // The wire form q\"b\\s\]e comes back as q"b\s]e: three escapes undone,
                        // and the plain s after the escaped backslash left alone.
                        EXPECT_EQ(record.structuredData[0].params[0].value, "q\"b\\s]e");
                        EXPECT_EQ(record.structuredData[0].params[1].value, "");
                        // Half of these packets have a text that starts with "7 ", so this also
                        // shows that the sequenceId of the meta element is used and not the
                        // leading number. 2147483647 is the largest value that element may carry.
                        EXPECT_EQ(ReadSequenceNumber(record)->number, 2147483647u);
                    }
                }
}

// Does the same round trip for the RFC 3164 record, whose layout cannot carry everything that was
// set. The checks therefore compare only what survives it: not the year, not the milliseconds, and
// the tag only when put together again.
TEST(ParseSyslog, ReadsBackWhatTheWindowsRecordWrote) {
    // One day of a single digit, which the layout pads, and one moment a millisecond before the
    // month ends, where rounding up instead of cutting off would change the date.
    const DateTime moments[] = {{2026, 12, 4, 9, 3, 7, 0}, {2026, 1, 31, 23, 59, 59, 999}};
    for (const DateTime& moment : moments)
        for (const std::string& text : {std::string("7 hello"), std::string("app[1]: x"), std::string()}) {
            // The first argument is a clock that returns the moment under test, so the packet does
            // not depend on the machine's time. The lambda refers to the loop variable, which
            // outlives the record.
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
            // The parsed stamp has no year, so the year is copied from the moment that was
            // written, and the milliseconds are set to 0 on both sides. For the second moment
            // 23:59:59.999 is compared as 23:59:59.
            EXPECT_EQ((DateTime{moment.year, t.month, t.day, t.hour, t.minute, t.second, 0}),
                      (DateTime{moment.year, moment.month, moment.day, moment.hour, moment.minute, moment.second, 0}));
            EXPECT_EQ(read.hostname, "ws01");
            // A text that starts like a tag cannot be told from a real tag once it is on the wire:
            // "app[1]: x" is read as app "app", proc "1" and text "x". Joining them as app + "[" +
            // proc + "]: " + text must give back what was set, which shows that the split lost no
            // byte.
            EXPECT_EQ(
                std::string(read.appName.empty() ? ""
                                                 : std::string(read.appName) + "[" + std::string(read.procId) + "]: ") +
                    std::string(read.msg),
                text);
        }
}

// The stamp as written is a view of the message's own bytes, whatever its form; a PRI whose
// header did not read has none.
TEST(ParseSyslog, TheTimeStampAsWritten) {
    // An empty stamp in a row means that none may be reported. "Dec 14 09:03:07  x" belongs to
    // those rows although its time is well formed: the doubled space spoils the header, and with
    // it the stamp.
    const struct {
        std::string text;
        std::string stamp;
    } cases[] = {
        {"<13>1 2026-12-14T09:03:07.123456+01:00 ws01 - - - - x", "2026-12-14T09:03:07.123456+01:00"},
        {"<13>1 2026-12-14T09:03:07Z - - - - -", "2026-12-14T09:03:07Z"},
        {"<13>1 - ws01 - - - - x", ""},
        {"<13>Dec 14 09:03:07 ws01 x", "Dec 14 09:03:07"},
        {"<13>Dec  4 09:03:07 ws01 x", "Dec  4 09:03:07"},
        {"<13>Dec 04 09:03:07 ws01 x", "Dec 04 09:03:07"},
        {"<187>Dec 14 2026 09:03:07.123 sw1 %LINK-3-UPDOWN: down", "Dec 14 2026 09:03:07.123"},
        {"<13>Dec 14 09:03:07", "Dec 14 09:03:07"},
        {"<38>2026-12-14T09:03:07.250 h x", "2026-12-14T09:03:07.250"},
        {"<13>2026-12-14T09:03:07.5+01:00 ws01 app[1]: x", "2026-12-14T09:03:07.5+01:00"},
        {"<13>Dec 14 09:03:07  x", ""},
        {"<13>hello", ""},
        {"Dec 14 09:03:07 h x", ""},
    };
    for (const auto& c : cases) {
        const SyslogRecord record = ParseSyslog(c.text);
        EXPECT_EQ(record.timeStampText, c.stamp) << c.text;
        // The parsed time and its text must be present or absent together, so a caller may test
        // either one.
        EXPECT_EQ(record.timeStamp.has_value(), !c.stamp.empty()) << c.text;
        if (!c.stamp.empty()) {
            // Compares addresses and not characters, which proves that the text is a view into the
            // input and not a copy. For "<13>Dec 14 09:03:07" the stamp must begin 4 bytes in,
            // right after the PRI. The record therefore must not be used after the message is
            // gone.
            EXPECT_EQ(record.timeStampText.data(), c.text.data() + c.text.find(c.stamp)) << c.text;
        }
    }
}

// The lines of a daemon's file: an RFC 3164 header without its PRI, read as ParseSyslog reads it
// after one; a line that does not start with a time stamp is none.
TEST(ParseSyslogWithoutPri, TheLinesOfADaemonsFile) {
    // The expected lines say pri=0 although no PRI was sent: Describe prints the number for any
    // record that is not raw, and facility and severity are both zero here. It must not be taken
    // for a PRI of 0 that a sender wrote.
    const Case cases[] = {
        {"Dec 15 02:41:00 vm sshd[42]: Accepted key",
         "3164 pri=0 time=0000-12-15T02:41:00.000000+00:00/0/no-year/no-offset host=vm app=sshd proc=42 "
         "msg=<Accepted key>"},
        {"Dec  5 02:41:00 vm kernel: x",
         "3164 pri=0 time=0000-12-05T02:41:00.000000+00:00/0/no-year/no-offset host=vm app=kernel msg=<x>"},
        {"2026-12-15T02:41:00.123456+00:00 vm sshd[42]: x",
         "3164 pri=0 time=2026-12-15T02:41:00.123456+00:00/6 host=vm app=sshd proc=42 msg=<x>"},
        {"2026-12-15T02:41:00 vm x", "3164 pri=0 time=2026-12-15T02:41:00.000000+00:00/0/no-offset host=vm msg=<x>"},
        // A tag first: no host name.
        {"Dec 15 02:41:00 sshd[42]: x",
         "3164 pri=0 time=0000-12-15T02:41:00.000000+00:00/0/no-year/no-offset app=sshd proc=42 msg=<x>"},
    };
    // This loop stands in for ExpectParsed, which calls ParseSyslog and would give raw records for
    // these lines.
    for (const Case& c : cases) {
        const std::optional<SyslogRecord> record = ParseSyslogWithoutPri(c.text);
        // The result is optional, so it is asserted before it is dereferenced.
        ASSERT_TRUE(record) << c.text;
        EXPECT_EQ(Describe(*record), c.expected) << c.text;
        // The stamp must be the very beginning of the line. Comparing it with a prefix of its own
        // length checks that without listing the stamps a second time.
        EXPECT_EQ(record->timeStampText, std::string_view(c.text).substr(0, record->timeStampText.size()));
    }
    // A line that does have a PRI is refused too, so the two entry points do not stand in for each
    // other. The other rows spoil the stamp or the space after it: no seconds, a doubled space, a
    // blank in place of the T, an unknown month.
    for (const std::string text : {"", "hello world", "<13>Dec 15 02:41:00 vm x", "Dec 15 02:41 vm x",
                                   "Dec 15 02:41:00  x", "2026-12-15 02:41:00 vm x", "Dek 15 02:41:00 vm x"})
        EXPECT_FALSE(ParseSyslogWithoutPri(text)) << text;
}

// Checks the conversion to microseconds since 1970 in UTC, which gives a value only when the stamp
// fixes one instant.
TEST(UtcMicroseconds, OfTheStampsThatNameTheirYearAndOffset) {
    // The offset is subtracted from the local time, so 09:03:07 at +01:00 and 08:03:07 at -00:00
    // give the same number. Half a second before 1970 is -500000, which fails if the fraction is
    // counted away from zero. The last moment of 9999 at -23:59 lies 86340 seconds later in UTC,
    // giving 253402387139 whole seconds, still well inside 64 bits.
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
        // Both sides are optionals: nullopt equals nullopt, but not 0, so the first row and the
        // two without an offset cannot be mistaken for each other.
        EXPECT_EQ(UtcMicroseconds(*record.timeStamp), c.microseconds) << c.text;
    }
}

// A number as one line: "7 pg 5f3a09c2:2 sent 1765771234567890", "0 first-word".
std::string DescribeNumber(const std::optional<SequenceNumber>& read) {
    // No number is a result of its own, written as "none", because 0 is a number that a first word
    // can give.
    if (!read) return "none";
    // Indexed by the numeric value of the mark, so the names must stand in the order of its
    // enumerators. A new kind of mark needs a name at its place here, or the index runs past the
    // end of the array.
    static constexpr const char* kMarkNames[] = {"pg", "meta", "loggen", "tcpflood", "first-word"};
    std::string out = std::to_string(read->number) + " " + kMarkNames[static_cast<int>(read->mark)];
    if (!read->stream.empty()) out += " " + std::string(read->stream);
    if (read->sentMicroseconds) out += " sent " + std::to_string(*read->sentMicroseconds);
    // An offer is printed as rate and count, so a mark ending in /5000/25000 shows "offer 5000/s
    // of 25000", and swapping the two fails the row.
    if (read->offer)
        out += " offer " + std::to_string(read->offer->rate) + "/s of " + std::to_string(read->offer->count);
    return out;
}

// Numbers come only from marks a sender put there, found where relays leave them; ordinary text
// that starts with digits is none unless a first word is asked for.
TEST(ReadSequenceNumber, OnlyFromMarksASenderPutThere) {
    // Each row holds two answers: marks with the default arguments, firstWord when a bare leading
    // number may count as well. The rows also fix which source wins. A mark at the start of the
    // text beats one inside it and the meta sequenceId; a sequenceId beats a first word; and a
    // sequenceId out of range gives none even when the text starts with a usable 42.
    const struct {
        std::string text;
        std::string marks;
        std::string firstWord;
    } cases[] = {
        // The kit's mark, in either layout, after the space rsyslog keeps before forwarded text.
        {"<13>1 - h - - - - 17 pg:5f3a09c2:2:1765771234567890 x", "17 pg 5f3a09c2:2 sent 1765771234567890",
         "17 pg 5f3a09c2:2 sent 1765771234567890"},
        {"<13>1 - h - - - - 17 pg:5f3a09c2:2:1765771234567890", "17 pg 5f3a09c2:2 sent 1765771234567890",
         "17 pg 5f3a09c2:2 sent 1765771234567890"},
        {"<13>1 - h app - - -  17 pg:5f3a09c2:10000:1 x", "17 pg 5f3a09c2:10000 sent 1", "17 pg 5f3a09c2:10000 sent 1"},
        {"<13>Dec 14 09:03:07 ws01 app: 3 pg:0123abcd:1:1765771234567890 x", "3 pg 0123abcd:1 sent 1765771234567890",
         "3 pg 0123abcd:1 sent 1765771234567890"},
        {"<13>1 - - - - - [meta sequenceId=\"9\"] 3 pg:0123abcd:1:5 x", "3 pg 0123abcd:1 sent 5",
         "3 pg 0123abcd:1 sent 5"},
        // After RFC 5424's BOM, which a relay that forwards the MSG as RFC 3164 keeps in the text.
        {"<13>Dec 14 09:03:07 ws01 app[77]: \xEF\xBB\xBF"
         "4 pg:0123abcd:1:5 x",
         "4 pg 0123abcd:1 sent 5", "4 pg 0123abcd:1 sent 5"},
        {"<13>Dec 14 09:03:07 router app[77] \xEF\xBB\xBF"
         "4 pg:0123abcd:1:5 x",
         "4 pg 0123abcd:1 sent 5", "4 pg 0123abcd:1 sent 5"},
        // After a tag without its colon, as rsyslog forwards RFC 5424's APP-NAME in RFC 3164.
        {"<13>Dec 14 09:03:07 origin pipeline[7] 3 pg:0123abcd:1:5 x", "3 pg 0123abcd:1 sent 5",
         "3 pg 0123abcd:1 sent 5"},
        {"<13>Dec 14 09:03:07 origin pipeline x 3 pg:0123abcd:1:5", "none", "none"},
        // A message without a tag whose number a relay took for one.
        {"<13>1 - origin 17 - - -  pg:5f3a09c2:2:1765771234567890 x", "17 pg 5f3a09c2:2 sent 1765771234567890",
         "17 pg 5f3a09c2:2 sent 1765771234567890"},
        {"<13>1 - origin app - - -  pg:5f3a09c2:2:1765771234567890 x", "none", "none"},
        // Near misses of the mark are ordinary text.
        {"<13>1 - - - - - - 3 pg:0123ABCD:1:5 x", "none", "3 first-word"},
        {"<13>1 - - - - - - 3 pg:0123abc:1:5 x", "none", "3 first-word"},
        {"<13>1 - - - - - - 3 pg:0123abcd:0:5 x", "none", "3 first-word"},
        {"<13>1 - - - - - - 3 pg:0123abcd:10001:5 x", "none", "3 first-word"},
        {"<13>1 - - - - - - 3 pg:0123abcd:1:5x", "none", "3 first-word"},
        {"<13>1 - - - - - - 3 pg:0123abcd:1: x", "none", "3 first-word"},
        {"<13>1 - - - - - - 03 pg:0123abcd:1:5 x", "none", "none"},
        {"<13>1 - - - - - - 18446744073709551616 pg:0123abcd:1:5 x", "none", "none"},
        {"<13>1 - - - - - - x y 3 pg:0123abcd:1:5", "none", "none"},
        // The kit's mark as one token where a template put it: a JSON value, a CEF extension, the
        // last column of a CSV line; standing alone, never inside a longer token.
        {"<134>Jan  4 08:18:58 app-07 inventory[25654]: "
         "{\"a\":\"b\",\"pg_mark\":\"pg:8e2e73f9:1:17:1799050738215893\"}",
         "17 pg 8e2e73f9:1 sent 1799050738215893", "17 pg 8e2e73f9:1 sent 1799050738215893"},
        {"<14>Jan  4 08:18:58 fw-01 CEF:0|V|P|1|100|n|5|src=10.1.2.3 cs6=pg:8e2e73f9:3:5:1 cs6Label=pgmark",
         "5 pg 8e2e73f9:3 sent 1", "5 pg 8e2e73f9:3 sent 1"},
        {"<14>Jan  4 08:18:58 fw-01 1,2027/01/04,TRAFFIC,pg:8e2e73f9:3:5:1", "5 pg 8e2e73f9:3 sent 1",
         "5 pg 8e2e73f9:3 sent 1"},
        {"<14>Jan  4 08:18:58 fw-01 x=1 y=pg:0123abcd:1:5:7", "5 pg 0123abcd:1 sent 7", "5 pg 0123abcd:1 sent 7"},
        {"<14>Jan  4 08:18:58 fw-01 x=1 y=xpg:0123abcd:1:5:7", "none", "none"},
        {"<14>Jan  4 08:18:58 fw-01 x=1 y=pg:0123abcd:1:5:7:8", "none", "none"},
        {"<14>Jan  4 08:18:58 fw-01 x=1 y=pg:0123abcd:1:5:7z", "none", "none"},
        {"<14>Jan  4 08:18:58 fw-01 x=1 y=pg:0123abcd:1:05:7", "none", "none"},
        {"<14>Jan  4 08:18:58 fw-01 x=1 y=pg:0123abcd:0:5:7", "none", "none"},
        {"<14>Jan  4 08:18:58 fw-01 app: 3 pg:0123abcd:1:9 y=pg:0123abcd:1:5:7", "3 pg 0123abcd:1 sent 9",
         "3 pg 0123abcd:1 sent 9"},
        // A ramp step's offer after the send time, in either layout; one cut short is no mark.
        {"<13>1 - h - - - - 17 pg:5f3a09c2:3:1765771234567890/5000/25000 x",
         "17 pg 5f3a09c2:3 sent 1765771234567890 offer 5000/s of 25000",
         "17 pg 5f3a09c2:3 sent 1765771234567890 offer 5000/s of 25000"},
        {"<14>Jan  4 08:18:58 fw-01 x=1 y=pg:0123abcd:2:5:7/100/500", "5 pg 0123abcd:2 sent 7 offer 100/s of 500",
         "5 pg 0123abcd:2 sent 7 offer 100/s of 500"},
        {"<14>Jan  4 08:18:58 fw-01 {\"m\":\"pg:0123abcd:2:5:7/100/500\"}", "5 pg 0123abcd:2 sent 7 offer 100/s of 500",
         "5 pg 0123abcd:2 sent 7 offer 100/s of 500"},
        {"<13>1 - h - - - - 17 pg:5f3a09c2:3:1765771234567890/5000 x", "none", "17 first-word"},
        {"<13>1 - h - - - - 17 pg:5f3a09c2:3:1765771234567890/5000/ x", "none", "17 first-word"},
        {"<13>1 - h - - - - 17 pg:5f3a09c2:3:1765771234567890/5000/2x x", "none", "17 first-word"},
        {"<14>Jan  4 08:18:58 fw-01 x=1 y=pg:0123abcd:2:5:7/100", "none", "none"},
        {"<14>Jan  4 08:18:58 fw-01 x=1 y=pg:0123abcd:2:5:7/100/", "none", "none"},
        {"<14>Jan  4 08:18:58 fw-01 x=1 y=pg:0123abcd:2:5:7/100/5z", "none", "none"},
        // RFC 5424's meta sequenceId, only in its range; out of it the text is not asked.
        {"<13>1 - - - - - [meta sequenceId=\"7\"] 42 hello", "7 meta", "7 meta"},
        {"<13>1 - - - - - [meta sysUpTime=\"1\" sequenceId=\"2147483647\"]", "2147483647 meta", "2147483647 meta"},
        {"<13>1 - - - - - [x@1 sequenceId=\"7\"] 42", "none", "42 first-word"},
        {"<13>1 - - - - - [meta sequenceId=\"2147483648\"] 42", "none", "none"},
        {"<13>1 - - - - - [meta sequenceId=\"0\"] 42", "none", "none"},
        {"<13>1 - - - - - [meta sequenceId=\"07\"] 42", "none", "none"},
        {"<13>1 - - - - - [meta sequenceId=\"x\"] 42", "none", "none"},
        // loggen's and tcpflood's, counted from 0.
        {"<38>2026-12-14T09:03:07 localhost prg00000[1234]: seq: 0000000000, thread: 0003, runid: 1765771234, "
         "stamp: 2026-12-14T09:03:07 PADD",
         "1 loggen thread: 0003, runid: 1765771234", "1 loggen thread: 0003, runid: 1765771234"},
        {"<38>2026-12-14T09:03:07 localhost prg00000[1234]: seq: 0000000041", "42 loggen", "42 loggen"},
        {"<38>2026-12-14T09:03:07 localhost prg00000[1234]: seq: 000000004, x", "none", "none"},
        {"<167>Mar  1 01:00:00 127.0.0.1 tag msgnum:00000000:", "1 tcpflood", "1 tcpflood"},
        {"<167>Mar  1 01:00:00 127.0.0.1 tag: msgnum:00001234:", "1235 tcpflood", "1235 tcpflood"},
        {"<167>Mar  1 01:00:00 127.0.0.1 tag msgnum:0000123:", "none", "none"},
        // Ordinary text: an nginx status, a number past 64 bits, a number inside the text.
        {"<13>Dec 14 09:03:07 web nginx: 404 GET /x", "none", "404 first-word"},
        {"<13>Dec 14 09:03:07 web nginx: 18446744073709551615 x", "none", "18446744073709551615 first-word"},
        {"<13>1 - - - - - - 18446744073709551616 x", "none", "none"},
        {"<13>1 - - - - - - 0 x", "none", "0 first-word"},
        {"<13>1 - - - - - - 042 x", "none", "none"},
        {"<13>1 - - - - - - 42x", "none", "none"},
        {"<13>1 - - - - - - -42", "none", "none"},
        {"<13>1 - - - - - -  42", "none", "42 first-word"},
        {"<13>Dec 14 09:03:07 ws01 app[7]: hello 42", "none", "none"},
        {"42 hello", "none", "none"},
    };
    for (const auto& c : cases) {
        const SyslogRecord record = ParseSyslog(c.text);
        // Here a leading number alone is not enough, so "404 GET /x" gives none. The loggen and
        // tcpflood counters start at 0 and are reported one higher, seq: 0000000041 as 42. Their
        // width matters: ten digits for the one and eight for the other, and a shorter number is
        // ordinary text.
        EXPECT_EQ(DescribeNumber(ReadSequenceNumber(record)), c.marks) << c.text;
        // With true the same record may fall back to its first word, so 404 becomes a number. The
        // fallback still refuses leading zeros, signs, a letter stuck to the digits and values
        // above 18446744073709551615. Where a real mark exists the answer is the same as in the
        // line above.
        EXPECT_EQ(DescribeNumber(ReadSequenceNumber(record, true)), c.firstWord) << c.text;
    }
}

// What the sender writes, the receiver reads back, from the smallest to the largest number.
TEST(SequenceMark, ReadsBackWhatItWrote) {
    // A new id is made at run time, so the expected strings below are built from it and not
    // written out.
    const std::string run = NewRunId();
    ASSERT_EQ(run.size(), kRunIdLength);
    // Lower-case hex is required because the reader refuses upper case: 0123ABCD is one of the
    // near misses in the table above.
    EXPECT_EQ(run.find_first_not_of("0123456789abcdef"), std::string::npos) << run;
    for (const std::uint64_t number : {std::uint64_t{1}, std::uint64_t{999}, UINT64_MAX}) {
        std::string text;
        AppendSequenceMark(text, number, run, kMostMarkedStreams, 1765771234567890);
        // The mark ends in a space, so that the message's own text can follow directly. The stream
        // number is the largest allowed, 10000; the reader refuses 10001.
        EXPECT_EQ(text, std::to_string(number) + " pg:" + run + ":10000:1765771234567890 ");
        const std::string message = text + "rest";
        const std::optional<SequenceMark> mark = ReadSequenceMark(message);
        ASSERT_TRUE(mark) << text;
        EXPECT_EQ(mark->number, number);
        EXPECT_EQ(mark->stream, run + ":10000");
        EXPECT_EQ(mark->sentMicroseconds, 1765771234567890);

        // The embedded form is one token without spaces, and its number comes after the stream
        // instead of before the mark. That lets it stand inside a JSON string, where the quotes on
        // both sides end the token.
        std::string embedded = "{\"pg_mark\":\"";
        AppendEmbeddedSequenceMark(embedded, number, run, kMostMarkedStreams, 1765771234567890);
        embedded += "\"}";
        EXPECT_EQ(embedded, "{\"pg_mark\":\"pg:" + run + ":10000:" + std::to_string(number) + ":1765771234567890\"}");
        const std::optional<SequenceMark> found = FindEmbeddedSequenceMark(embedded);
        ASSERT_TRUE(found) << embedded;
        EXPECT_EQ(found->number, number);
        EXPECT_EQ(found->stream, run + ":10000");
        EXPECT_EQ(found->sentMicroseconds, 1765771234567890);
        EXPECT_FALSE(found->offer);
    }
    // The longest mark a ramp writes fits the room the writer is given.
    const StepOffer largest{UINT64_MAX, UINT64_MAX};
    std::string text;
    AppendSequenceMark(text, UINT64_MAX, run, kMostMarkedStreams, INT64_MAX, &largest);
    const std::optional<SequenceMark> mark = ReadSequenceMark(text);
    // The mark and its offer are tested in one condition, since the offer may only be looked at
    // when there is a mark.
    ASSERT_TRUE(mark && mark->offer) << text;
    EXPECT_EQ(*mark->offer, largest);
    char room[kLongestEmbeddedMark];
    const char* end = WriteEmbeddedSequenceMark(room, UINT64_MAX, run, kMostMarkedStreams, INT64_MAX, &largest);
    EXPECT_LE(end - room, static_cast<std::ptrdiff_t>(kLongestEmbeddedMark));
    // The view is made from the end pointer that the writer returned, so the reader sees just the
    // bytes written and no terminating zero is needed.
    const std::optional<SequenceMark> found =
        FindEmbeddedSequenceMark(std::string_view(room, static_cast<std::size_t>(end - room)));
    ASSERT_TRUE(found && found->offer);
    EXPECT_EQ(*found->offer, largest);
}

}  // namespace
}  // namespace pulsegram
