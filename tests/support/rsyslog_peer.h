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

// The TLS library of an imtcp input: the ossl or the gtls stream driver.
enum class TlsDriver { OpenSsl, GnuTls };

// What a stream input of the peer takes: plain TCP, or TLS with these files (clients are not
// asked for certificates); imtcp, or with relp imrelp (whose TLS is OpenSSL's).
struct StreamPeerInput {
    bool tls = false;
    std::string caFile;
    std::string certificateFile;
    std::string keyFile;
    bool relp = false;
    // Also forwards every message (omfwd) over TCP to this port of 127.0.0.1, octet-counted, in
    // forwardTemplate's layout (by default RFC 5424 with its host, app-name and procid kept);
    // 0 for none.
    std::uint16_t forwardTcpPort = 0;
    std::string forwardTemplate = "RSYSLOG_SyslogProtocol23Format";
    // A lossy hop: messages whose text holds this are written to the file but not forwarded;
    // empty for none.
    std::string dropContaining = {};
    // rsyslogd 8.2302's ossl driver closes each connection's socket twice, a moment apart; a
    // descriptor that another thread of the daemon opened in between is closed in its place.
    TlsDriver driver = TlsDriver::OpenSsl;
};

// An rsyslogd of its own, in the foreground, that hears UDP on 127.0.0.1 only and writes the
// fields it parsed from each message, one line each, as
// facility|severity|hostname|timereported(rfc3339)|syslogtag|msg. It touches neither the
// system's configuration nor /dev/log. On a stream input (imtcp, either framing) each line is
// facility|severity|hostname|timereported(rfc3339)|app-name|procid|msgid|structured-data|msg.
class RsyslogPeer {
public:
    // receiveBufferBytes: the imudp socket's receive buffer; 0 keeps the system's default.
    // forwardTcpPort: also forwards every message (omfwd) over TCP to this port of 127.0.0.1 as
    // RFC 5424, octet-counted, queued and retried without end; 0 for none.
    RsyslogPeer(const std::string& program, std::uint16_t port, std::size_t receiveBufferBytes = 0,
                std::uint16_t forwardTcpPort = 0);
    RsyslogPeer(const std::string& program, std::uint16_t port, const StreamPeerInput& input);
    // A local socket input (imuxsock) at LocalSocket(), in place of the system's, which is left
    // alone; its lines are those of UDP, the tag parsed as syslog(3) writes it.
    explicit RsyslogPeer(const std::string& program);

    std::filesystem::path LocalSocket() const { return folder_ / "log.sock"; }
    ~RsyslogPeer();
    RsyslogPeer(const RsyslogPeer&) = delete;
    RsyslogPeer& operator=(const RsyslogPeer&) = delete;

    // Waits until the daemon listens; false when it ended or did not get there in time.
    bool WaitUntilListening();
    // The lines written so far once there are count of them, or when the wait is over.
    std::vector<std::string> WaitForLines(std::size_t count, std::chrono::milliseconds wait = std::chrono::seconds(15));
    // The daemon's own output, for a failure's report.
    std::string Diagnostics() const;
    // Ends the daemon as a system's shutdown does (SIGTERM, then waits for it), and starts it
    // again with the same input, writing on after the lines it wrote before.
    void Restart();

private:
    std::filesystem::path Output() const { return folder_ / "received.log"; }
    void Start(const std::string& program, const std::string& configuration);
    void Run();
    void End();

    std::uint16_t port_;
    bool stream_ = false;
    std::filesystem::path folder_;
    std::string program_;
    pid_t pid_ = -1;
};

}  // namespace pulsegram::testing
