/*
 * Checks the two lookups that turn a facility name or a severity name into its syslog code. Each
 * is run over a table of names and then over near misses, which fall back to a fixed code: Kernel
 * for a facility, Debug for a severity. The last test pins the texts "Syslogd" and "Debug" to
 * their codes, 5 and 7.
 */
#include "logic/name_tables.h"

#include <gtest/gtest.h>

namespace pulsegram {
namespace {

using F = TIdSyslogFacility;
using S = TIdSyslogSeverity;

TEST(FacilityFromName, EveryNameGivesItsCode) {
    // "Syslogd" is the one name here that does not follow its enumerator, sfSysLogInternal; a
    // table built from the enumerators would miss it.
    const struct {
        const char* name;
        F code;
    } table[] = {
        {"Kernel", F::sfKernel},
        {"User Level", F::sfUserLevel},
        {"Mail System", F::sfMailSystem},
        {"System Daemon", F::sfSystemDaemon},
        {"Security One", F::sfSecurityOne},
        {"Syslogd", F::sfSysLogInternal},
        {"LPR", F::sfLPR},
        {"NNTP", F::sfNNTP},
        {"UUCP", F::sfUUCP},
        {"Clock Daemon One", F::sfClockDaemonOne},
        {"Security Two", F::sfSecurityTwo},
        {"FTP Daemon", F::sfFTPDaemon},
        {"NTP", F::sfNTP},
        {"Log Audit", F::sfLogAudit},
        {"Log Alert", F::sfLogAlert},
        {"Clock Daemon Two", F::sfClockDaemonTwo},
        {"Local Use Zero", F::sfLocalUseZero},
        {"Local Use One", F::sfLocalUseOne},
        {"Local Use Two", F::sfLocalUseTwo},
        {"Local Use Three", F::sfLocalUseThree},
        {"Local Use Four", F::sfLocalUseFour},
        {"Local Use Five", F::sfLocalUseFive},
        {"Local Use Six", F::sfLocalUseSix},
        {"Local Use Seven", F::sfLocalUseSeven},
    };
    for (const auto& row : table) EXPECT_EQ(FacilityFromName(row.name), row.code) << row.name;
}

TEST(FacilityFromName, AnyOtherTextGivesKernel) {
    // The match is exact: a change of case, a blank added, doubled or dropped, or a name cut short
    // is enough to miss. A code written as digits is no name either, so "5" gives Kernel.
    for (const char* text : {"", "syslogd", "SYSLOGD", " Syslogd", "Syslogd ", "Local  Use Seven", "LocalUseSeven",
                             "Local Use Eight", "User", "5"})
        EXPECT_EQ(FacilityFromName(text), F::sfKernel) << '"' << text << '"';
}

TEST(SeverityFromName, EveryNameGivesItsCode) {
    const struct {
        const char* name;
        S code;
    } table[] = {
        {"Emergency", S::slEmergency},
        {"Alert", S::slAlert},
        {"Critical", S::slCritical},
        {"Error", S::slError},
        {"Warning", S::slWarning},
        {"Notice", S::slNotice},
        {"Informational", S::slInformational},
        {"Debug", S::slDebug},
    };
    for (const auto& row : table) EXPECT_EQ(SeverityFromName(row.name), row.code) << row.name;
}

TEST(SeverityFromName, AnyOtherTextGivesDebug) {
    // "0" gives Debug, not Emergency, since digits are not read as a code.
    for (const char* text : {"", "emergency", "EMERGENCY", " Emergency", "Emergency ", "Info", "0"})
        EXPECT_EQ(SeverityFromName(text), S::slDebug) << '"' << text << '"';
}

TEST(NameTables, TheWindowsInitialTextsGiveFiveAndSeven) {
    EXPECT_EQ(FacilityFromName("Syslogd"), F::sfSysLogInternal);
    EXPECT_EQ(SeverityFromName("Debug"), S::slDebug);
}

}  // namespace
}  // namespace pulsegram
