/*
 * Sends records through TIdSysLog to a running rsyslogd and checks that it parses them back into
 * the same facility, severity, host, time and text. The daemon has to be listening before the
 * first send; its output lines are then collected and compared with the cases by position, so they
 * must come in the order of sending.
 */
#include "support/rsyslog_peer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/udp_receiver.h"
#include "syslog/transport/syslog_sender.h"

namespace pulsegram {
namespace {

using testing::FindRsyslogd;
using testing::FreeUdpPort;
using testing::RsyslogPeer;
using testing::Split;

struct PeerCase {
    TIdSyslogFacility facility;
    TIdSyslogSeverity severity;
    DateTime stamp;  // year is set to the current one
    std::string text;
    std::string expectedTag;  // rsyslog splits the text into a tag and the rest
};

TEST(RsyslogPeer, ParsesWhatWasSent) {
    const std::string program = FindRsyslogd();
    ASSERT_FALSE(program.empty()) << "rsyslogd not found in PATH nor at /usr/sbin/rsyslogd (Debian package rsyslog)";
    const std::uint16_t port = FreeUdpPort();
    RsyslogPeer peer(program, port);
    // UDP does not report or repeat a datagram that finds no listener, so a send made too early
    // would just be missing from the output.
    ASSERT_TRUE(peer.WaitUntilListening()) << "rsyslogd did not listen on 127.0.0.1:" << port << "\n"
                                           << peer.Diagnostics();

    using F = TIdSyslogFacility;
    using S = TIdSyslogSeverity;
    // The pairs include both ends of the code ranges, 0/0 and 23/7, and the stamps both ends of
    // the year. No text may contain '|', which separates the fields of an output line.
    const PeerCase cases[] = {
        {F::sfKernel, S::slEmergency, {0, 1, 1, 0, 0, 0, 0}, "pulsegram: pair 0/0", "pulsegram:"},
        {F::sfLocalUseSeven, S::slDebug, {0, 12, 31, 23, 59, 59, 999}, "pulsegram: pair 23/7", "pulsegram:"},
        {F::sfUserLevel, S::slNotice, {0, 2, 5, 9, 3, 7, 0}, "hello world", "hello"},
        {F::sfSysLogInternal, S::slDebug, {0, 3, 9, 13, 5, 9, 0}, "app[42]: caf\xC3\xA9 100% done", "app[42]:"},
        {F::sfSecurityOne, S::slCritical, {0, 7, 10, 12, 0, 1, 0}, "auth: pair 4/2", "auth:"},
        {F::sfClockDaemonTwo, S::slWarning, {0, 10, 19, 18, 30, 0, 0}, "cron: pair 15/4", "cron:"},
        {F::sfLocalUseZero, S::slInformational, {0, 11, 28, 7, 45, 30, 0}, "local0: pair 16/6", "local0:"},
    };

    const int year = CurrentLocalDateTime().year;
    DateTime stamp;
    // The clock reads stamp by reference, so each record carries what the loop stored just before
    // its SendText.
    TIdSysLog sender([&stamp] { return stamp; });
    sender.SetHost("127.0.0.1");
    sender.SetPort(port);
    for (const PeerCase& c : cases) {
        stamp = c.stamp;
        stamp.year = year;
        sender.SendText(c.text, c.facility, c.severity);
    }

    // One line is expected for each case; the check on the count also keeps cases[i] in range
    // below.
    const std::vector<std::string> lines = peer.WaitForLines(std::size(cases));
    ASSERT_EQ(lines.size(), std::size(cases)) << peer.Diagnostics();
    const std::string host = testing::SystemHostName();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const PeerCase& c = cases[i];
        SCOPED_TRACE(lines[i]);
        const std::vector<std::string> fields = Split(lines[i], '|');
        ASSERT_EQ(fields.size(), 6u);
        EXPECT_EQ(fields[0], std::to_string(static_cast<int>(c.facility)));
        EXPECT_EQ(fields[1], std::to_string(static_cast<int>(c.severity)));
        EXPECT_EQ(fields[2], host);
        char reported[32];
        std::snprintf(reported, sizeof reported, "%02d-%02dT%02d:%02d:%02d", c.stamp.month, c.stamp.day, c.stamp.hour,
                      c.stamp.minute, c.stamp.second);
        ASSERT_GE(fields[3].size(), 19u);
        // The reported time starts with the year and a hyphen, five characters that are skipped.
        // The next 14 are compared, such as "02-05T09:03:07", which is why at least 19 are
        // required; the milliseconds are not checked.
        EXPECT_EQ(fields[3].substr(5, 14), reported);
        EXPECT_EQ(fields[4], c.expectedTag);
        // The tag and the rest (which keeps the blank after the tag) give back the whole text.
        EXPECT_EQ(fields[4] + fields[5], c.text);
    }
}

}  // namespace
}  // namespace pulsegram
