#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace pulsegram::testing {

// rsyslogd from PATH or /usr/sbin, or the empty text when it is not installed.
std::string FindRsyslogd();

// A UDP port on 127.0.0.1 that was free a moment ago.
std::uint16_t FreeUdpPort();

// Splits text at every separator; n separators give n + 1 parts.
std::vector<std::string> Split(const std::string& text, char separator);

// An rsyslogd of its own, in the foreground, that hears UDP on 127.0.0.1 only and writes the
// fields it parsed from each message, one line each, as
// facility|severity|hostname|timereported(rfc3339)|syslogtag|msg. It touches neither the
// system's configuration nor /dev/log.
class RsyslogPeer {
public:
    // receiveBufferBytes: the imudp socket's receive buffer; 0 keeps the system's default.
    RsyslogPeer(const std::string& program, std::uint16_t port, std::size_t receiveBufferBytes = 0);
    ~RsyslogPeer();
    RsyslogPeer(const RsyslogPeer&) = delete;
    RsyslogPeer& operator=(const RsyslogPeer&) = delete;

    // Waits until the daemon listens; false when it ended or did not get there in time.
    bool WaitUntilListening();
    // The lines written so far once there are count of them, or when the wait is over.
    std::vector<std::string> WaitForLines(std::size_t count, std::chrono::milliseconds wait = std::chrono::seconds(15));
    // The daemon's own output, for a failure's report.
    std::string Diagnostics() const;

private:
    std::filesystem::path Output() const { return folder_ / "received.log"; }

    std::uint16_t port_;
    std::filesystem::path folder_;
    pid_t pid_ = -1;
};

}  // namespace pulsegram::testing
