#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "support/udp_receiver.h"
#include "syslog/syslog_sender.h"

namespace pulsegram {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string FindRsyslogd() {
    std::istringstream path(std::getenv("PATH") ? std::getenv("PATH") : "");
    for (std::string folder; std::getline(path, folder, ':');)
        if (!folder.empty() && access((fs::path(folder) / "rsyslogd").c_str(), X_OK) == 0)
            return (fs::path(folder) / "rsyslogd").string();
    return access("/usr/sbin/rsyslogd", X_OK) == 0 ? "/usr/sbin/rsyslogd" : "";
}

std::uint16_t FreeUdpPort() {
    testing::UdpReceiver probe;
    return probe.Port();
}

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool ListensOn(std::uint16_t port) {
    char local[32];
    std::snprintf(local, sizeof local, "0100007F:%04X ", port);
    return ReadFile("/proc/net/udp").find(local) != std::string::npos;
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1)
        parts.push_back(text.substr(start, end - start));
    parts.push_back(text.substr(start));
    return parts;
}

// An rsyslogd of its own, in the foreground, that hears UDP on 127.0.0.1 only and writes
// the fields it parsed from each message, one line each, to a file. It touches neither the
// system's configuration nor /dev/log.
class RsyslogPeer {
public:
    RsyslogPeer(const std::string& program, std::uint16_t port) : port_(port) {
        char folder[] = "/tmp/pulsegram-rsyslog-XXXXXX";
        if (!mkdtemp(folder)) throw std::runtime_error("mkdtemp failed");
        folder_ = folder;
        std::ofstream(folder_ / "rsyslog.conf")
            << "global(workDirectory=\"" << folder_.string() << "\")\n"
            << "module(load=\"imudp\")\n"
            << "template(name=\"fields\" type=\"string\" string=\"%syslogfacility%|%syslogseverity%|%hostname%|"
               "%timereported:::date-rfc3339%|%syslogtag%|%msg%\\n\")\n"
            << "ruleset(name=\"peer\") {\n"
            << "  action(type=\"omfile\" file=\"" << Output().string() << "\" template=\"fields\")\n"
            << "}\n"
            << "input(type=\"imudp\" address=\"127.0.0.1\" port=\"" << port << "\" ruleset=\"peer\")\n";
        pid_ = fork();
        if (pid_ == 0) {
            std::freopen((folder_ / "rsyslogd.log").c_str(), "w", stdout);
            dup2(fileno(stdout), STDERR_FILENO);
            const std::string conf = (folder_ / "rsyslog.conf").string();
            const std::string pidFile = (folder_ / "rsyslogd.pid").string();
            execl(program.c_str(), program.c_str(), "-n", "-f", conf.c_str(), "-i", pidFile.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
    }

    ~RsyslogPeer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // Waits until the daemon listens; false when it ended or did not get there in time.
    bool WaitUntilListening() {
        for (auto deadline = std::chrono::steady_clock::now() + 15s; std::chrono::steady_clock::now() < deadline;) {
            if (ListensOn(port_)) return true;
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return false;
            }
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    std::vector<std::string> WaitForLines(std::size_t count) {
        std::vector<std::string> lines;
        for (auto deadline = std::chrono::steady_clock::now() + 15s; std::chrono::steady_clock::now() < deadline;) {
            const std::string text = ReadFile(Output());
            lines = Split(text, '\n');
            lines.pop_back();  // after the last line end
            if (lines.size() >= count) break;
            std::this_thread::sleep_for(50ms);
        }
        return lines;
    }

    std::string Diagnostics() const { return ReadFile(folder_ / "rsyslogd.log"); }

private:
    fs::path Output() const { return folder_ / "received.log"; }

    std::uint16_t port_;
    fs::path folder_;
    pid_t pid_ = -1;
};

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
    ASSERT_TRUE(peer.WaitUntilListening()) << "rsyslogd did not listen on 127.0.0.1:" << port << "\n"
                                           << peer.Diagnostics();

    using F = TIdSyslogFacility;
    using S = TIdSyslogSeverity;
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
    TIdSysLog sender([&stamp] { return stamp; });
    sender.SetHost("127.0.0.1");
    sender.SetPort(port);
    for (const PeerCase& c : cases) {
        stamp = c.stamp;
        stamp.year = year;
        sender.SendText(c.text, c.facility, c.severity);
    }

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
        EXPECT_EQ(fields[3].substr(5, 14), reported);
        EXPECT_EQ(fields[4], c.expectedTag);
        // The tag and the rest (which keeps the blank after the tag) give back the whole text.
        EXPECT_EQ(fields[4] + fields[5], c.text);
    }
}

}  // namespace
}  // namespace pulsegram
