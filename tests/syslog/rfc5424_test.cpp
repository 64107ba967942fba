/*
 * Tests how Rfc5424Message checks its fields and builds a packet, and how CheckStructuredData
 * judges structured data on its own. The packet tests start from Known, change a field or two and
 * compare the full bytes. The refusal tests run a change through Refusal and compare the exact
 * error text, so a reworded error needs a change here too. Structured data is checked in two
 * stages: first the grammar of the whole text, then the rules for names and registered parameters.
 * Positions in the error texts count from 1.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "support/failure_of.h"
#include "support/udp_receiver.h"
#include "syslog/id_exception.h"
#include "syslog/message/rfc5424_message.h"

namespace pulsegram {
namespace {

using F = TIdSyslogFacility;
using S = TIdSyslogSeverity;

// The eighth value is the UTC offset in minutes, so 60 is written as +01:00. The ninth, which
// marks an unknown local offset, is left out and stays false.
constexpr PreciseDateTime kStamp{2026, 12, 14, 9, 3, 7, 123456, 60};
const std::string kBom = "\xEF\xBB\xBF";
// One character of three bytes, for the cases where a cut may not split a character or where a
// limit counts characters and not bytes.
const std::string kEuro = "\xE2\x82\xAC";

// A message with every field at a known value, which each case then changes.
Rfc5424Message Known() {
    // The facility and severity keep their defaults, hence the "<13>" in the expected packets. The
    // size test counts on the exact lengths of these values: one more byte in any header field
    // moves its 78 bytes and the sizes built on them.
    Rfc5424Message message;
    message.SetTimeStamp(kStamp);
    message.SetHostname("ws01.example.com");
    message.SetAppName("pulsegram");
    message.SetProcId("4242");
    message.SetMsgId("ID47");
    message.SetMsg("hello");
    return message;
}

// Gives the text of the EInvalidSyslogMessage that the change throws, so that a test can compare
// the wording and not just the type.
std::string Refusal(const std::function<void()>& change) { return testing::FailureOf<EInvalidSyslogMessage>(change); }

TEST(Rfc5424Message, StartsAsUserNoticeFromThisHostStampedNowWithNilFields) {
    const Rfc5424Message message;
    // PRI is facility * 8 + severity; user is 1 and notice is 5, so 1 * 8 + 5 = 13.
    EXPECT_EQ(message.Pri(), 13);
    EXPECT_EQ(message.Hostname(), testing::SystemHostName());
    // The clock is read twice, at two moments, so only the year is compared.
    EXPECT_EQ(message.TimeStamp().year, CurrentPreciseLocalDateTime().year);
    EXPECT_FALSE(message.Bom());
    // Zero means no limit, as the case of 70000 bytes in the packet test shows.
    EXPECT_EQ(message.MaxSize(), 0u);
    // The host name and the time differ by machine and by run, so both are fixed before the bytes
    // are compared. The five dashes are the host name, the three other header fields left unset
    // and the structured data; with no message nothing follows, not even a space.
    Rfc5424Message nil;
    nil.SetHostname("");
    nil.SetTimeStamp(kStamp);
    EXPECT_EQ(nil.BuildPacket(), "<13>1 2026-12-14T09:03:07.123456+01:00 - - - - -");
}

TEST(Rfc5424Message, PacketBytes) {
    const struct {
        const char* name;
        std::function<void(Rfc5424Message&)> change;
        // A std::string and not a C string, because one case has a NUL inside its message. That
        // message is built with its length of 8 given, or it would end at the NUL.
        std::string expected;
    } cases[] = {
        {"all fields", [](Rfc5424Message&) {},
         "<13>1 2026-12-14T09:03:07.123456+01:00 ws01.example.com pulsegram 4242 ID47 - hello"},
        {"pri 0",
         [](Rfc5424Message& m) {
             // Both are 0, the lowest PRI, which is written as a single digit without padding.
             m.SetFacility(F::sfKernel);
             m.SetSeverity(S::slEmergency);
         },
         "<0>1 2026-12-14T09:03:07.123456+01:00 ws01.example.com pulsegram 4242 ID47 - hello"},
        {"pri 191",
         [](Rfc5424Message& m) {
             // The highest PRI: 23 * 8 + 7 = 191.
             m.SetFacility(F::sfLocalUseSeven);
             m.SetSeverity(S::slDebug);
         },
         "<191>1 2026-12-14T09:03:07.123456+01:00 ws01.example.com pulsegram 4242 ID47 - hello"},
        {"small values zero-padded, negative offset",
         [](Rfc5424Message& m) {
             // The offset is -570 minutes, written -09:30. The sign stands apart from the padded
             // digits, so hours and minutes must both be taken from the absolute value.
             m.SetTimeStamp({987, 1, 2, 3, 4, 5, 6, -(9 * 60 + 30)});
         },
         "<13>1 0987-01-02T03:04:05.000006-09:30 ws01.example.com pulsegram 4242 ID47 - hello"},
        {"UTC written as an offset",
         [](Rfc5424Message& m) {
             // A known offset of zero is written +00:00, not as "Z".
             m.SetTimeStamp({2026, 2, 28, 23, 59, 59, 999999, 0});
         },
         "<13>1 2026-02-28T23:59:59.999999+00:00 ws01.example.com pulsegram 4242 ID47 - hello"},
        {"UTC with an unknown local offset",
         [](Rfc5424Message& m) {
             // The ninth value alone turns +00:00 into -00:00; the time itself is the same as in
             // the case before.
             m.SetTimeStamp({2026, 2, 28, 23, 59, 59, 999999, 0, true});
         },
         "<13>1 2026-02-28T23:59:59.999999-00:00 ws01.example.com pulsegram 4242 ID47 - hello"},
        {"29 February of a leap year",
         [](Rfc5424Message& m) {
             m.SetTimeStamp({2028, 2, 29, 0, 0, 0, 0, 14 * 60});
         },
         "<13>1 2028-02-29T00:00:00.000000+14:00 ws01.example.com pulsegram 4242 ID47 - hello"},
        {"nil fields from empty texts and from \"-\"",
         [](Rfc5424Message& m) {
             // An empty text and "-" mean the same to the setters, so both end up as a single
             // dash.
             m.SetHostname("");
             m.SetAppName("-");
             m.SetProcId("");
             m.SetMsgId("-");
             m.SetStructuredData("-");
         },
         "<13>1 2026-12-14T09:03:07.123456+01:00 - - - - - hello"},
        {"structured data",
         [](Rfc5424Message& m) {
             // Structured data goes into the packet as given. The caller does the escaping, and
             // the setter only checks it.
             m.SetStructuredData(R"([exampleSDID@32473 iut="3" eventSource="Application"][meta sequenceId="1"])");
         },
         R"(<13>1 2026-12-14T09:03:07.123456+01:00 ws01.example.com pulsegram 4242 ID47 [exampleSDID@32473 iut="3" eventSource="Application"][meta sequenceId="1"] hello)"},
        {"empty message: no space after the structured data", [](Rfc5424Message& m) { m.SetMsg(""); },
         "<13>1 2026-12-14T09:03:07.123456+01:00 ws01.example.com pulsegram 4242 ID47 -"},
        {"BOM before the message",
         [](Rfc5424Message& m) {
             m.SetBom(true);
             m.SetMsg("caf\xC3\xA9");
         },
         "<13>1 2026-12-14T09:03:07.123456+01:00 ws01.example.com pulsegram 4242 ID47 - " + kBom + "caf\xC3\xA9"},
        {"BOM before an empty message",
         [](Rfc5424Message& m) {
             // With the BOM on, the space and the three bytes are written even though the text is
             // empty. Without the BOM an empty message ends the packet right after the structured
             // data.
             m.SetMsg("");
             m.SetBom(true);
         },
         "<13>1 2026-12-14T09:03:07.123456+01:00 ws01.example.com pulsegram 4242 ID47 - " + kBom},
        {"any bytes without the BOM", [](Rfc5424Message& m) { m.SetMsg(std::string("a\r\nb\0\xFF%s", 8)); },
         "<13>1 2026-12-14T09:03:07.123456+01:00 ws01.example.com pulsegram 4242 ID47 - " +
             std::string("a\r\nb\0\xFF%s", 8)},
        {"longest fields",
         [](Rfc5424Message& m) {
             // These are the largest lengths accepted: 255, 48, 128 and 32. The refusal test below
             // takes one more of each.
             m.SetHostname(std::string(255, 'h'));
             m.SetAppName(std::string(48, 'a'));
             m.SetProcId(std::string(128, 'p'));
             m.SetMsgId(std::string(32, 'm'));
         },
         "<13>1 2026-12-14T09:03:07.123456+01:00 " + std::string(255, 'h') + " " + std::string(48, 'a') + " " +
             std::string(128, 'p') + " " + std::string(32, 'm') + " - hello"},
        {"printable US-ASCII edges", [](Rfc5424Message& m) { m.SetAppName("!~\"[]="); },
         "<13>1 2026-12-14T09:03:07.123456+01:00 ws01.example.com !~\"[]= 4242 ID47 - hello"},
        {"a long message is whole without a maximum size", [](Rfc5424Message& m) { m.SetMsg(std::string(70000, 'x')); },
         "<13>1 2026-12-14T09:03:07.123456+01:00 ws01.example.com pulsegram 4242 ID47 - " + std::string(70000, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so that no change carries over into the next.
        Rfc5424Message message = Known();
        c.change(message);
        EXPECT_EQ(message.BuildPacket(), c.expected);
    }
}

TEST(Rfc5424Message, MaximumSizeCutsTheMessageOnACharacterBoundary) {
    // The header and the space before MSG are 78 bytes.
    const std::string head = "<13>1 2026-12-14T09:03:07.123456+01:00 ws01.example.com pulsegram 4242 ID47 - ";
    ASSERT_EQ(head.size(), 78u);
    // The limit covers the whole packet, so 88 leaves 88 - 78 = 10 bytes for the message and 87
    // leaves 9. Eight digits and the euro sign need 11: at 88 only two bytes of the sign would
    // fit, so it is dropped whole and the packet has 86 bytes. With the BOM, 83 leaves 5 bytes,
    // three for the BOM and two for "he". At 77 the space before the message goes as well.
    const struct {
        std::size_t maxSize;
        bool bom;
        std::string msg;
        std::string expected;
    } cases[] = {
        {88, false, "0123456789", head + "0123456789"},
        {87, false, "0123456789", head + "012345678"},
        {88, false, "01234567" + kEuro, head + "01234567"},
        {89, false, "01234567" + kEuro, head + "01234567" + kEuro},
        {78, false, "hello", head},
        {77, false, "hello", head.substr(0, 77)},
        {80, true, "hello", head},  // the cut would split the BOM
        {83, true, "hello", head + kBom + "he"},
    };
    for (const auto& c : cases) {
        Rfc5424Message message = Known();
        message.SetBom(c.bom);
        message.SetMsg(c.msg);
        // The limit is applied when the packet is built, so setting it after the message still
        // cuts it.
        message.SetMaxSize(c.maxSize);
        EXPECT_EQ(message.BuildPacket(), c.expected) << c.maxSize;
    }
    Rfc5424Message message = Known();
    // The header up to the structured data is never cut. It has 77 bytes, one less than the head
    // above, which includes the space before the message, so 76 is the first size that fails. The
    // setter takes the value, and the refusal comes from BuildPacket.
    message.SetMaxSize(76);
    EXPECT_EQ(Refusal([&] { message.BuildPacket(); }),
              "The RFC 5424 header (77 bytes up to the structured data) does not fit in the maximum size of 76 bytes.");
}

TEST(Rfc5424Message, RefusesFieldsOutsideTheirCharactersAndLengthsAndKeepsThePreviousValue) {
    const auto nothing = [](Rfc5424Message&) {};
    // Characters and bytes are named by position from 1 and by unsigned value: in "caf\xC3\xA9"
    // the fourth has the code 195, which is 0xC3, where a signed char would give -61. The casts to
    // 24 and 8 make enum values one past the last valid facility and severity.
    const struct {
        std::function<void(Rfc5424Message&)> change;
        std::string error;
        // Only the two BOM cases need this. The BOM promises valid UTF-8, so whichever of SetBom
        // and SetMsg comes second has to check the pair; one case prepares the BOM and then sets a
        // bad message, the other does the reverse.
        std::function<void(Rfc5424Message&)> prepare = nullptr;
    } cases[] = {
        {[](Rfc5424Message& m) { m.SetHostname(std::string(256, 'h')); },
         "Invalid HOSTNAME: it has 256 characters, at most 255 are allowed."},
        {[](Rfc5424Message& m) { m.SetAppName(std::string(49, 'a')); },
         "Invalid APP-NAME: it has 49 characters, at most 48 are allowed."},
        {[](Rfc5424Message& m) { m.SetProcId(std::string(129, 'p')); },
         "Invalid PROCID: it has 129 characters, at most 128 are allowed."},
        {[](Rfc5424Message& m) { m.SetMsgId(std::string(33, 'm')); },
         "Invalid MSGID: it has 33 characters, at most 32 are allowed."},
        {[](Rfc5424Message& m) { m.SetHostname("ws 01"); },
         "Invalid HOSTNAME: character 3 has the code 32; only printable US-ASCII (codes 33 to 126) is allowed."},
        {[](Rfc5424Message& m) { m.SetAppName("app\x7F"); },
         "Invalid APP-NAME: character 4 has the code 127; only printable US-ASCII (codes 33 to 126) is allowed."},
        {[](Rfc5424Message& m) { m.SetProcId("\t1"); },
         "Invalid PROCID: character 1 has the code 9; only printable US-ASCII (codes 33 to 126) is allowed."},
        {[](Rfc5424Message& m) { m.SetMsgId("caf\xC3\xA9"); },
         "Invalid MSGID: character 4 has the code 195; only printable US-ASCII (codes 33 to 126) is allowed."},
        {[](Rfc5424Message& m) { m.SetFacility(static_cast<F>(24)); }, "Invalid facility 24: it is outside 0 to 23."},
        {[](Rfc5424Message& m) { m.SetSeverity(static_cast<S>(8)); }, "Invalid severity 8: it is outside 0 to 7."},
        {[](Rfc5424Message& m) {
             m.SetTimeStamp({10000, 1, 1, 0, 0, 0, 0, 0});
         },
         "Invalid TIMESTAMP: year 10000 is outside 0 to 9999."},
        {[](Rfc5424Message& m) {
             m.SetTimeStamp({2026, 13, 1, 0, 0, 0, 0, 0});
         },
         "Invalid TIMESTAMP: month 13 is outside 1 to 12."},
        {[](Rfc5424Message& m) {
             // The upper limit for the day depends on the month, so the error names 30 for April.
             m.SetTimeStamp({2026, 4, 31, 0, 0, 0, 0, 0});
         },
         "Invalid TIMESTAMP: day 31 is outside 1 to 30."},
        {[](Rfc5424Message& m) {
             // 2026 is not a leap year, so the limit is 28; the same day in 2028 is accepted in
             // the packet test.
             m.SetTimeStamp({2026, 2, 29, 0, 0, 0, 0, 0});
         },
         "Invalid TIMESTAMP: day 29 is outside 1 to 28."},
        {[](Rfc5424Message& m) {
             m.SetTimeStamp({2026, 1, 1, 24, 0, 0, 0, 0});
         },
         "Invalid TIMESTAMP: hour 24 is outside 0 to 23."},
        {[](Rfc5424Message& m) {
             // A leap second is refused here just as ParseRfc3339 refuses it.
             m.SetTimeStamp({2026, 1, 1, 0, 0, 60, 0, 0});
         },
         "Invalid TIMESTAMP: second 60 is outside 0 to 59."},
        {[](Rfc5424Message& m) {
             m.SetTimeStamp({2026, 1, 1, 0, 0, 0, 1000000, 0});
         },
         "Invalid TIMESTAMP: microsecond 1000000 is outside 0 to 999999."},
        {[](Rfc5424Message& m) {
             // 24 * 60 = 1440 is one minute past the largest offset that can be written, 23:59 or
             // 1439 minutes.
             m.SetTimeStamp({2026, 1, 1, 0, 0, 0, 0, 24 * 60});
         },
         "Invalid TIMESTAMP: UTC offset in minutes 1440 is outside -1439 to 1439."},
        {[](Rfc5424Message& m) {
             // An unknown local offset can only be written as -00:00, so the flag together with
             // any other offset contradicts itself.
             m.SetTimeStamp({2026, 1, 1, 0, 0, 0, 0, 60, true});
         },
         "Invalid TIMESTAMP: a time with an unknown local offset is UTC and written with -00:00, but its UTC offset "
         "is 60 minutes."},
        {[](Rfc5424Message& m) { m.SetMsg("ok \xC3"); },
         "Invalid MSG: byte 4 is not valid UTF-8, which the BOM announces.", [](Rfc5424Message& m) { m.SetBom(true); }},
        {[](Rfc5424Message& m) { m.SetBom(true); }, "Invalid MSG: byte 1 is not valid UTF-8, which the BOM announces.",
         [](Rfc5424Message& m) { m.SetMsg("\xFF"); }},
        {[](Rfc5424Message& m) { m.SetStructuredData("[a b]"); },
         "Invalid STRUCTURED-DATA at byte 5: expected \"=\" after the PARAM-NAME."},
    };
    for (const auto& c : cases) {
        Rfc5424Message message = Known();
        (c.prepare ? c.prepare : nothing)(message);
        // Taken after the preparation and before the refused change. A setter that stored the
        // value first and checked it afterwards would throw the right error but fail the second
        // comparison.
        const std::string before = message.BuildPacket();
        EXPECT_EQ(Refusal([&] { c.change(message); }), c.error);
        EXPECT_EQ(message.BuildPacket(), before) << c.error;
    }
}

TEST(CheckStructuredData, AcceptsTheSyntaxOfRfc5424) {
    // The longest names have 32 characters, and for an SD-ID this includes the "@" and the number:
    // 26 + 1 + 5. An SD-ID takes one "@" as its separator, while a PARAM-NAME may hold it like any
    // other printable character.
    for (const char* text : {
             "-",
             "[a@32473]",
             "[timeQuality tzKnown=\"1\" isSynced=\"1\"]",
             "[exampleSDID@32473 iut=\"3\" eventSource=\"Application\" eventID=\"1011\"][examplePriority@32473 "
             "class=\"high\"]",
             "[x@32473 v=\"\"]",
             "[x@32473 v=\"escaped \\\" \\\\ \\] and = [ and spaces\"]",
             "[x@32473 v=\"caf\xC3\xA9 \xE2\x82\xAC\"]",
             "[x@32473 a=\"1\" a=\"2\"]",  // a PARAM-NAME may repeat
             "[12345678901234567890123456@32473 12345678901234567890123456789012=\"v\"]",
             "[!#$%&'()*+,-./:;<>?[\\^_`{|}~@1 !#$%&'()*+,-./:;<>?@[\\^_`{|}~=\"v\"]",
         })
        EXPECT_NO_THROW(CheckStructuredData(text)) << text;
}

TEST(CheckStructuredData, NamesTheByteAndTheRuleOfARefusal) {
    // The byte named is where the offending part starts: a name that is too long is reported at
    // its first byte, and broken UTF-8 at the first byte of the bad sequence. In the last case the
    // first element takes bytes 1 to 9 and "[b]" 10 to 12, so the repeated "a" is byte 14. A text
    // that ends too early has no such byte, so its error gives none. The bytes ED A0 80 encode a
    // surrogate, which UTF-8 does not allow.
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"", "Invalid STRUCTURED-DATA: it is empty; \"-\" stands for no structured data."},
        {"--", "Invalid STRUCTURED-DATA at byte 1: an SD-ELEMENT starts with \"[\"."},
        {"[a] ", "Invalid STRUCTURED-DATA at byte 4: an SD-ELEMENT starts with \"[\"."},
        {"[a][b] [c]", "Invalid STRUCTURED-DATA at byte 7: an SD-ELEMENT starts with \"[\"."},
        {"[]",
         "Invalid STRUCTURED-DATA at byte 2: expected an SD-ID: 1 to 32 printable US-ASCII characters other than '=', "
         "']', '\"' and space."},
        {"[ a]",
         "Invalid STRUCTURED-DATA at byte 2: expected an SD-ID: 1 to 32 printable US-ASCII characters other than '=', "
         "']', '\"' and space."},
        {"[a",
         "Invalid STRUCTURED-DATA: it ends too early; expected a space before the next SD-PARAM, or \"]\" to end the "
         "SD-ELEMENT."},
        {"[123456789012345678901234567890123]",
         "Invalid STRUCTURED-DATA at byte 2: the SD-ID has 33 characters, at most 32 are allowed."},
        {"[a 123456789012345678901234567890123=\"v\"]",
         "Invalid STRUCTURED-DATA at byte 4: the PARAM-NAME has 33 characters, at most 32 are allowed."},
        {"[a\x7F]",
         "Invalid STRUCTURED-DATA at byte 3: expected a space before the next SD-PARAM, or \"]\" to end the "
         "SD-ELEMENT."},
        {"[a  b=\"1\"]",
         "Invalid STRUCTURED-DATA at byte 4: expected a PARAM-NAME: 1 to 32 printable US-ASCII characters other than "
         "'=', ']', '\"' and space."},
        {"[a b=1]", "Invalid STRUCTURED-DATA at byte 6: a PARAM-VALUE starts with '\"'."},
        {"[a b=\"1\"c=\"2\"]",
         "Invalid STRUCTURED-DATA at byte 9: expected a space before the next SD-PARAM, or \"]\" to end the "
         "SD-ELEMENT."},
        {"[a b=\"1]\"]", "Invalid STRUCTURED-DATA at byte 8: \"]\" in a PARAM-VALUE must be escaped as \"\\]\"."},
        {"[a b=\"C:\\temp\"]",
         "Invalid STRUCTURED-DATA at byte 9: a backslash in a PARAM-VALUE must be escaped as \"\\\\\"."},
        {"[a b=\"end\\",
         "Invalid STRUCTURED-DATA at byte 10: a backslash in a PARAM-VALUE must be escaped as \"\\\\\"."},
        {"[a b=\"open",
         "Invalid STRUCTURED-DATA: it ends too early; the PARAM-VALUE that starts at byte 7 has no "
         "closing '\"'."},
        {"[a b=\"ok \xC3\"]", "Invalid STRUCTURED-DATA at byte 10: a PARAM-VALUE must be valid UTF-8."},
        {"[a b=\"\xED\xA0\x80\"]", "Invalid STRUCTURED-DATA at byte 7: a PARAM-VALUE must be valid UTF-8."},
        {"[a x=\"1\"][b][a]", "Invalid STRUCTURED-DATA at byte 14: the SD-ID \"a\" is already used in this message."},
    };
    for (const auto& c : cases) {
        try {
            CheckStructuredData(c.text);
            // Reached only if nothing was thrown; without it a text that is wrongly accepted would
            // pass unnoticed.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const EInvalidSyslogMessage& error) {
            EXPECT_EQ(std::string(error.what()), c.error) << c.text;
        }
    }
}

TEST(CheckStructuredData, AcceptsPrivateAndRegisteredSdIdsByTheirRules) {
    // Parameters of a private SD-ID may have any name and value, while those of the registered
    // ones follow fixed rules. The software value below is 47 letters and an escaped quote, 48
    // characters in 49 bytes; the swVersion is a euro sign and 31 letters, 32 characters in 34
    // bytes. Counting bytes would refuse both.
    const std::string texts[] = {
        "[x@0]",
        "[x@32473.1.2 anything=\"at all\"]",
        "[timeQuality]",
        "[timeQuality tzKnown=\"0\" isSynced=\"1\" syncAccuracy=\"0\"]",
        "[timeQuality isSynced=\"1\" syncAccuracy=\"60000000\" isSynced=\"1\"]",
        "[timeQuality syncAccuracy=\"100\"]",  // only an isSynced of "0" excludes it
        "[origin ip=\"192.0.2.1\" ip=\"2001:db8::1\" enterpriseId=\"32473\" software=\"pulsegram\" "
        "swVersion=\"2.0.0.0\"]",
        "[origin enterpriseId=\"32473.1.2\" software=\"" + std::string(47, 's') + "\\\"\" swVersion=\"" + kEuro +
            std::string(31, 'v') + "\"]",  // characters, not bytes, and an escape is one
        "[meta sequenceId=\"1\" sysUpTime=\"0\" language=\"en\"]",
        "[meta sequenceId=\"2147483647\" sysUpTime=\"4294967295\" language=\"zh-Hant-CN\"]",
        "[timeQuality tzKnown=\"1\"][origin ip=\"127.0.0.1\"][meta sequenceId=\"7\"][test@32473 seq=\"7\"]",
    };
    for (const std::string& text : texts) EXPECT_NO_THROW(CheckStructuredData(text)) << text;
}

TEST(CheckStructuredData, TheValuesOfRegisteredParameters) {
    const struct {
        const char* element;
        const char* param;
        // The numeric limits are 2147483647 (2^31 - 1) for sequenceId and 4294967295 (2^32 - 1)
        // for sysUpTime. A syncAccuracy of 30 digits must pass too, so its check cannot rely on
        // conversion to a 64-bit integer.
        std::vector<std::string> accepted;
        // Each of these must get through the grammar to be refused by the parameter's own rule.
        // That is why the bracket in "[::1\\]" is escaped and the accented letter in the last
        // language is valid UTF-8. The address with a NUL inside is five bytes long; a check that
        // stopped at the NUL would see only "::1" and accept it.
        std::vector<std::string> refused;
    } cases[] = {
        {"timeQuality", "tzKnown", {"0", "1"}, {"", "2", "00", "true", " 1"}},
        {"timeQuality", "isSynced", {"0", "1"}, {"", "01", "yes"}},
        {"timeQuality", "syncAccuracy", {"0", "1", "123456789012345678901234567890"}, {"", "-1", "01", "1.5", "1e6"}},
        // Addresses as text in a parameter's value, checked by the parser; nothing is sent to them.
        {"origin",
         "ip",
         {"0.0.0.0", "255.255.255.255", "::", "::1", "2001:DB8::8:800:200C:417A", "::ffff:192.0.2.1",
          "1:2:3:4:5:6:7:8"},
         {"", "256.0.0.1", "1.2.3", "01.2.3.4", "1.2.3.4.5", "1:2:3:4:5:6:7:8:9", "1::2::3", "fe80::1%eth0",
          "localhost", "[::1\\]", std::string("::1\0x", 5)}},
        {"origin", "enterpriseId", {"0", "32473", "32473.1.2"}, {"", "032473", "32473.", ".1", "32473..1", "a", "-1"}},
        {"origin", "software", {"a", std::string(48, 'a'), std::string(47, 'a') + "\\]"}, {"", std::string(49, 'a')}},
        {"origin", "swVersion", {"1", std::string(32, 'v')}, {"", std::string(33, 'v')}},
        {"meta", "sequenceId", {"1", "42", "2147483647"}, {"", "0", "01", "-1", "2147483648", "99999999999", "1 "}},
        {"meta", "sysUpTime", {"0", "4294967295"}, {"", "00", "4294967296", "1.0", "+1"}},
        {"meta",
         "language",
         {"en", "EN-gb", "de-CH-1996", "zh-Hant-CN", "zh-yue-HK", "zh-min-nan", "es-419", "sl-rozaj-biske",
          "de-Latn-DE-1996", "en-a-bbb-x-a-ccc", "qaa-Qaaa-QM-x-southern", "x-whatever", "i-klingon", "sgn-BE-FR",
          "abcdefgh", "en-1994"},
         {"", "e", "en-", "-en", "en--US", "en_US", "abcdefghi", "en-a", "en-a-x-y", "en-x", "x", "en-US-x",
          "abc-def-ghi-jkl-mno", "abcd-efg", "i-nonsense", "en-123456789", "caf\xC3\xA9"}},
    };
    for (const auto& c : cases) {
        // The text up to and including the opening quote, so the value starts at the byte after
        // it. For sequenceId of meta these are 18 bytes, and the error names byte 19.
        const std::string head = std::string("[") + c.element + " " + c.param + "=\"";
        for (const std::string& value : c.accepted)
            EXPECT_NO_THROW(CheckStructuredData(head + value + "\"]")) << c.param << "=" << value;
        const std::string refusal = "Invalid STRUCTURED-DATA at byte " + std::to_string(head.size() + 1) + ": the " +
                                    c.param + " of " + c.element + " must be ";
        // Only the beginning of the error is compared, up to "must be", because the rest differs
        // from one parameter to the next. Having the byte in that part also proves that the value
        // was refused and not something before it.
        for (const std::string& value : c.refused)
            EXPECT_EQ(Refusal([&] { CheckStructuredData(head + value + "\"]"); }).substr(0, refusal.size()), refusal)
                << c.param << "=" << value;
    }
}

TEST(CheckStructuredData, NamesTheByteAndTheRuleOfSdIdsAndParameters) {
    // An unknown SD-ID or PARAM-NAME is reported at the start of the name, a bad value at its
    // first byte after the quote. Registered names are matched with their case, so "Origin" and
    // "tzknown" are unknown. The clash of syncAccuracy with isSynced "0" is reported at
    // syncAccuracy in either order, at byte 14 when it comes first and at byte 27 when it comes
    // second, so it can be decided only once both parameters are known.
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"[a@b@32473 x=\"1\"]",
         "Invalid STRUCTURED-DATA at byte 5: an SD-ID has one \"@\" at most, between its name and a private enterprise "
         "number."},
        {"[a@abc x=\"1\"]",
         "Invalid STRUCTURED-DATA at byte 4: after \"@\" an SD-ID has a private enterprise number: decimal numbers "
         "without leading zeros separated by dots, such as 32473 or 32473.1.2."},
        {"[a@]",
         "Invalid STRUCTURED-DATA at byte 4: after \"@\" an SD-ID has a private enterprise number: decimal numbers "
         "without leading zeros separated by dots, such as 32473 or 32473.1.2."},
        {"[@32473]", "Invalid STRUCTURED-DATA at byte 2: an SD-ID needs a name before \"@\", as in name@32473."},
        {"[foo x=\"1\"]",
         "Invalid STRUCTURED-DATA at byte 2: the SD-ID \"foo\" is not registered with IANA; use timeQuality, origin or "
         "meta, or a name of your own as foo@<private enterprise number>."},
        {"[meta sequenceId=\"1\"][Origin ip=\"::1\"]",
         "Invalid STRUCTURED-DATA at byte 23: the SD-ID \"Origin\" is not registered with IANA; use timeQuality, "
         "origin or meta, or a name of your own as Origin@<private enterprise number>."},
        {"[meta sequenceId=\"0\"]",
         "Invalid STRUCTURED-DATA at byte 19: the sequenceId of meta must be a decimal number from 1 to 2147483647 "
         "without leading zeros."},
        {"[timeQuality tzKnown=\"2\"]",
         "Invalid STRUCTURED-DATA at byte 23: the tzKnown of timeQuality must be \"0\" or \"1\"."},
        {"[meta language=\"en\" seq=\"1\"]",
         "Invalid STRUCTURED-DATA at byte 21: \"seq\" is not a PARAM-NAME of the SD-ID \"meta\", which has sequenceId, "
         "sysUpTime and language."},
        {"[timeQuality tzknown=\"1\"]",
         "Invalid STRUCTURED-DATA at byte 14: \"tzknown\" is not a PARAM-NAME of the SD-ID \"timeQuality\", which has "
         "tzKnown, isSynced and syncAccuracy."},
        {"[origin software=\"a\" host=\"b\"]",
         "Invalid STRUCTURED-DATA at byte 22: \"host\" is not a PARAM-NAME of the SD-ID \"origin\", which has ip, "
         "enterpriseId, software and swVersion."},
        {"[timeQuality syncAccuracy=\"5\" isSynced=\"0\"]",
         "Invalid STRUCTURED-DATA at byte 14: syncAccuracy must not be given when isSynced is \"0\"."},
        {"[timeQuality isSynced=\"0\" syncAccuracy=\"5\"]",
         "Invalid STRUCTURED-DATA at byte 27: syncAccuracy must not be given when isSynced is \"0\"."},
        // The whole text is read by the grammar before any name is judged.
        {"[foo x=\"1\"] [a@1]", "Invalid STRUCTURED-DATA at byte 12: an SD-ELEMENT starts with \"[\"."},
        {"[foo][meta]",
         "Invalid STRUCTURED-DATA at byte 2: the SD-ID \"foo\" is not registered with IANA; use "
         "timeQuality, origin or meta, or a name of your own as foo@<private enterprise number>."},
    };
    for (const auto& c : cases) EXPECT_EQ(Refusal([&] { CheckStructuredData(c.text); }), c.error) << c.text;
}

}  // namespace
}  // namespace pulsegram
