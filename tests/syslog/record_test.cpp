/*
 * Covers the syslog record from its single fields to the bytes sent. Setters are checked in pairs
 * of rules: a good value is stored as given, a bad one throws with an exact text and leaves the
 * record as it was. Priority, facility and severity are views of one number, facility * 8 +
 * severity, and must agree after each change. The last tests fix the clock to show when building a
 * packet replaces the record's time stamp by the current time.
 */
#include <gtest/gtest.h>

#include <vector>

#include "support/udp_receiver.h"
#include "syslog/id_exception.h"
#include "syslog/message/local_syslog_message.h"
#include "syslog/message/syslog_message.h"
#include "syslog/transport/syslog_sender.h"

namespace pulsegram {
namespace {

using testing::FixedClock;
using testing::SystemHostName;
using testing::UdpReceiver;
using F = TIdSyslogFacility;
using S = TIdSyslogSeverity;

// Counts the recomputations of the priority that the facility and severity setters make.
class CountingMessage : public TIdSysLogMessage {
public:
    using TIdSysLogMessage::TIdSysLogMessage;
    // Starts at 0 even if the base constructor computes a priority, since a virtual call made
    // there does not reach this override.
    int recomputations = 0;

protected:
    // Calls the base version as well, so the record under test still behaves as a real one.
    void RecomputePri() override {
        ++recomputations;
        TIdSysLogMessage::RecomputePri();
    }
};

// Looks at all three values together, since a setter that updated only one of them would leave the
// record contradicting itself.
void ExpectPriority(const TIdSysLogMessage& record, int pri, F facility, S severity) {
    EXPECT_EQ(record.Pri(), pri);
    EXPECT_EQ(record.Facility(), facility);
    EXPECT_EQ(record.Severity(), severity);
}

// syslog(3) writes to a local socket "<PRI>Mmm dd hh:mm:ss TEXT": no HOSTNAME, the day's
// leading zero a blank, the milliseconds left out, the text as it is.
TEST(LocalSyslogMessage, Syslog3sLayoutWithoutHostname) {
    const struct {
        F facility;
        S severity;
        DateTime stamp;
        std::string text;
        std::string packet;
    } cases[] = {
        {F::sfUserLevel, S::slNotice, {2026, 12, 14, 9, 3, 7, 250}, "app: hi", "<13>Dec 14 09:03:07 app: hi"},
        {F::sfKernel, S::slEmergency, {2026, 1, 5, 0, 0, 0, 0}, "", "<0>Jan  5 00:00:00 "},
        {F::sfLocalUseSeven, S::slDebug, {2026, 6, 30, 23, 59, 59, 999}, "a  b\n", "<191>Jun 30 23:59:59 a  b\n"},
    };
    // The priorities follow from facility * 8 + severity: user level and notice give 1 * 8 + 5 =
    // 13, local use seven and debug give 23 * 8 + 7 = 191.
    for (const auto& c : cases) {
        LocalSyslogMessage message(c.facility, c.severity);
        message.SetTimeStamp(c.stamp);
        // Filled beforehand to show that BuildPacket replaces the contents and does not append to
        // them.
        std::string packet = "what the storage held before";
        message.BuildPacket(c.text, packet);
        EXPECT_EQ(packet, c.packet);
    }
}

TEST(MessageRecord, FreshRecordHasTheDefaultsAndTheLocalHostName) {
    TIdSysLogMessage record;
    ExpectPriority(record, 13, F::sfUserLevel, S::slNotice);
    EXPECT_EQ(record.Msg().Text(), "");
    EXPECT_EQ(record.Hostname(), SystemHostName());
    // The default DateTime marks a record that has not been stamped; BuildPacket puts the current
    // time in its place.
    EXPECT_EQ(record.TimeStamp(), DateTime{});
}

TEST(MessageRecord, PriSplitsIntoFacilityAndSeverity) {
    TIdSysLogMessage record;
    record.SetPri(0);
    ExpectPriority(record, 0, F::sfKernel, S::slEmergency);
    // The highest priority there is: 23 * 8 + 7.
    record.SetPri(191);
    ExpectPriority(record, 191, F::sfLocalUseSeven, S::slDebug);
    // 134 = 16 * 8 + 6, a value whose two parts are both away from their limits.
    record.SetPri(134);
    ExpectPriority(record, 134, F::sfLocalUseZero, S::slInformational);
}

TEST(MessageRecord, PriOf192OrMoreIsRefusedAndChangesNothing) {
    // 192 is 24 * 8, the first number whose facility would lie beyond the last one, 23.
    for (const int refused : {192, 200, 255}) {
        TIdSysLogMessage record;
        // 42 = 5 * 8 + 2 differs from the default 13, so a refusal that reset the record would be
        // noticed.
        record.SetPri(42);
        try {
            record.SetPri(static_cast<TIdSyslogPRI>(refused));
            ADD_FAILURE() << refused << " was accepted";
        } catch (const EInvalidSyslogMessage& error) {
            EXPECT_EQ(std::string(error.what()),
                      "Invalid syslog message: incorrect PRI number \"" + std::to_string(refused) + "\"");
        }
        ExpectPriority(record, 42, F::sfSysLogInternal, S::slCritical);
    }
}

TEST(MessageRecord, FacilityAndSeveritySettersKeepPriInStep) {
    TIdSysLogMessage record;
    record.SetFacility(F::sfLocalUseSeven);
    // The severity of the fresh record, 5, has to survive a change of facility.
    ExpectPriority(record, 23 * 8 + 5, F::sfLocalUseSeven, S::slNotice);
    record.SetSeverity(S::slDebug);
    ExpectPriority(record, 191, F::sfLocalUseSeven, S::slDebug);
    record.SetFacility(F::sfKernel);
    record.SetSeverity(S::slEmergency);
    ExpectPriority(record, 0, F::sfKernel, S::slEmergency);
}

TEST(MessageRecord, FacilityOrSeverityOutsideItsEnumerationIsRefusedAndChangesNothing) {
    struct Case {
        // A plain function pointer is enough, as the lambdas in the table capture nothing.
        void (*set)(TIdSysLogMessage&);
        const char* message;
    };
    // 8 and 24 are one past the last severity and facility; 255 is the largest value of a byte.
    const Case cases[] = {
        {[](TIdSysLogMessage& r) { r.SetSeverity(static_cast<S>(8)); }, "incorrect severity \"8\""},
        {[](TIdSysLogMessage& r) { r.SetSeverity(static_cast<S>(255)); }, "incorrect severity \"255\""},
        {[](TIdSysLogMessage& r) { r.SetFacility(static_cast<F>(24)); }, "incorrect facility \"24\""},
        {[](TIdSysLogMessage& r) { r.SetFacility(static_cast<F>(255)); }, "incorrect facility \"255\""},
    };
    for (const Case& c : cases) {
        TIdSysLogMessage record;
        try {
            c.set(record);
            ADD_FAILURE() << c.message << " was accepted";
        } catch (const EInvalidSyslogMessage& error) {
            EXPECT_EQ(std::string(error.what()), std::string("Invalid syslog message: ") + c.message);
        }
        // The record must still have its defaults, so the check has to come before anything is
        // stored.
        ExpectPriority(record, 13, F::sfUserLevel, S::slNotice);
    }
}

TEST(MessageRecord, ImpossibleTimeStampIsRefusedAndTheOldOneKept) {
    const DateTime kept{2025, 6, 1, 12, 0, 0, 0};
    // The texts also fix how a bad stamp is printed: fields are padded to their usual width but
    // not cut, so day 100 stays 100, while the year is not padded at all. 1900 is refused for 29
    // February because a century is a leap year only when 400 divides it.
    const struct {
        DateTime refused;
        const char* text;
    } cases[] = {
        {{2026, 13, 1, 10, 0, 0, 0}, "2026-13-01 10:00:00.000"},
        {{2026, 0, 1, 10, 0, 0, 0}, "2026-00-01 10:00:00.000"},
        {{2026, 4, 31, 10, 0, 0, 0}, "2026-04-31 10:00:00.000"},
        {{2026, 1, 100, 10, 0, 0, 0}, "2026-01-100 10:00:00.000"},
        {{2025, 2, 29, 10, 0, 0, 0}, "2025-02-29 10:00:00.000"},
        {{1900, 2, 29, 10, 0, 0, 0}, "1900-02-29 10:00:00.000"},
        {{2026, 1, 0, 10, 0, 0, 0}, "2026-01-00 10:00:00.000"},
        {{2026, 1, 1, 24, 0, 0, 0}, "2026-01-01 24:00:00.000"},
        {{2026, 1, 1, 100, 0, 0, 0}, "2026-01-01 100:00:00.000"},
        {{2026, 1, 1, 10, 60, 0, 0}, "2026-01-01 10:60:00.000"},
        {{2026, 1, 1, 10, 0, 60, 0}, "2026-01-01 10:00:60.000"},
        {{2026, 1, 1, 10, 0, 0, 1000}, "2026-01-01 10:00:00.1000"},
        {{2026, 1, 1, -1, 0, 0, 0}, "2026-01-01 -1:00:00.000"},
        {{0, 1, 1, 10, 0, 0, 0}, "0-01-01 10:00:00.000"},
    };
    for (const auto& c : cases) {
        TIdSysLogMessage record;
        // A stamp other than the default is set first, so that keeping it can be told from
        // clearing it.
        record.SetTimeStamp(kept);
        try {
            record.SetTimeStamp(c.refused);
            ADD_FAILURE() << c.text << " was accepted";
        } catch (const EInvalidSyslogMessage& error) {
            EXPECT_EQ(std::string(error.what()),
                      std::string("Invalid syslog message: impossible time stamp \"") + c.text + "\"");
        }
        EXPECT_EQ(record.TimeStamp(), kept) << c.text;
    }
    TIdSysLogMessage record;
    // The default DateTime passes too, so a record can be returned to its unstamped state. 2024
    // and 2000 are leap years, the latter by the rule of 400.
    for (const DateTime& possible : {DateTime{}, DateTime{2024, 2, 29, 23, 59, 59, 999},
                                     DateTime{2000, 2, 29, 0, 0, 0, 0}, DateTime{9999, 12, 31, 0, 0, 0, 0}}) {
        record.SetTimeStamp(possible);
        EXPECT_EQ(record.TimeStamp(), possible);
    }
}

TEST(MessageRecord, SettingTheSameFacilityOrSeverityDoesNotRecompute) {
    CountingMessage record;
    // A fresh record already has these two values, so neither setter has anything to recompute.
    record.SetFacility(F::sfUserLevel);
    record.SetSeverity(S::slNotice);
    EXPECT_EQ(record.recomputations, 0);
    record.SetFacility(F::sfMailSystem);
    record.SetSeverity(S::slAlert);
    // One recomputation for each setter that changed something, ending at 2 * 8 + 1 = 17.
    EXPECT_EQ(record.recomputations, 2);
    ExpectPriority(record, 17, F::sfMailSystem, S::slAlert);
}

TEST(MessageRecord, HostNameWithASpaceIsRefusedAndTheOldNameKept) {
    TIdSysLogMessage record;
    record.SetHostname("WS01");
    // A space is refused wherever it stands: inside, alone or at the end.
    for (const std::string refused : {"WS 01", " ", "trailing "}) {
        try {
            record.SetHostname(refused);
            ADD_FAILURE() << '"' << refused << "\" was accepted";
        } catch (const EInvalidSyslogMessage& error) {
            EXPECT_EQ(std::string(error.what()),
                      "Invalid host name. A SYSLOG host name cannot contain any space (\"" + refused + "\")+");
        }
        EXPECT_EQ(record.Hostname(), "WS01");
    }
}

TEST(MessageRecord, HostNameWithoutASpaceIsStoredUnchanged) {
    TIdSysLogMessage record;
    // Only the space is barred. An empty name, a tab, 300 characters and bytes outside ASCII all
    // pass, without trimming or shortening.
    for (const std::string& accepted :
         std::vector<std::string>{"", "tab\there", std::string(300, 'h'), "h\xC3\xA9te.example"}) {
        record.SetHostname(accepted);
        EXPECT_EQ(record.Hostname(), accepted);
    }
}

TEST(MessageRecord, MessageTextIsStoredUnchanged) {
    TIdSysLogMessage record;
    // Outer blanks, a line break, percent signs and bytes that are not valid UTF-8 would each show
    // a text that was trimmed, split, formatted or decoded.
    const std::string text = "  line one\r\nline two %s %d \x01\xFF  ";
    record.Msg().SetText(text);
    EXPECT_EQ(record.Msg().Text(), text);
}

// The encoding's year rule, against a clock that always reads 15 June 2026, 10:20:30.
class RecordTime : public ::testing::Test {
protected:
    static constexpr DateTime kNow{2026, 6, 15, 10, 20, 30, 500};
    static constexpr const char* kNowText = "Jun 15 10:20:30";

    // 13 is the priority of a fresh record, which these tests leave alone.
    static std::string Expected(const char* stampText) { return std::string("<13>") + stampText + " WS01 m"; }

    TIdSysLogMessage record{FixedClock(kNow)};

    // A fixed name keeps the expected packets independent of the machine that runs the tests.
    void SetUp() override {
        record.SetHostname("WS01");
        record.Msg().SetText("m");
    }
};

TEST_F(RecordTime, StampOfTheLastDayOfThePreviousYearIsReplacedByNow) {
    // The last millisecond before the year began: the year decides, not how old the stamp is.
    record.SetTimeStamp({2025, 12, 31, 23, 59, 59, 999});
    EXPECT_EQ(record.BuildPacket(), Expected(kNowText));
    // The replacement is written back to the record, not just into the packet.
    EXPECT_EQ(record.TimeStamp(), kNow);
}

TEST_F(RecordTime, StampOfEarlierThisYearIsKept) {
    // The first moment of the clock's year, the earliest stamp that is kept.
    const DateTime stamp{2026, 1, 1, 0, 0, 0, 0};
    record.SetTimeStamp(stamp);
    EXPECT_EQ(record.BuildPacket(), Expected("Jan  1 00:00:00"));
    EXPECT_EQ(record.TimeStamp(), stamp);
}

TEST_F(RecordTime, RecordNeverStampedTakesNow) {
    EXPECT_EQ(record.BuildPacket(), Expected(kNowText));
    EXPECT_EQ(record.TimeStamp(), kNow);
}

TEST_F(RecordTime, SendRecordWithoutStampingSendsTheRecordsOwnStampOnlyIfItIsOfThisYear) {
    struct Case {
        DateTime stamp;
        bool stampNow;
        const char* sentStamp;
    };
    // A stamp from next year is replaced just like one from last year. The last case repeats the
    // first stamp with stampNow set, which overrides even a stamp of this year.
    const Case cases[] = {
        {{2026, 3, 4, 5, 6, 7, 0}, false, "Mar  4 05:06:07"},
        {{2025, 12, 31, 23, 59, 59, 0}, false, kNowText},
        {{2027, 1, 1, 0, 0, 0, 0}, false, kNowText},
        {{2026, 3, 4, 5, 6, 7, 0}, true, kNowText},
    };
    UdpReceiver receiver;
    // Sender and record get clocks with the same reading, so the expected text does not depend on
    // which of them is asked.
    TIdSysLog sender(FixedClock(kNow));
    sender.SetHost("127.0.0.1");
    sender.SetPort(receiver.Port());
    for (const Case& c : cases) {
        // Set anew each time, as all cases share one record and a send can change its stamp.
        record.SetTimeStamp(c.stamp);
        sender.SendRecord(record, c.stampNow);
        const auto datagram = receiver.Receive();
        ASSERT_TRUE(datagram);
        EXPECT_EQ(datagram->bytes, Expected(c.sentStamp)) << c.sentStamp << " stampNow " << c.stampNow;
    }
}

}  // namespace
}  // namespace pulsegram
