#pragma once

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace pulsegram::testing {

// Server side of a TLS receiver: its certificate and key, and the CA that a client's
// certificate must come from (empty: no client certificate asked for).
struct TlsServerFiles {
    std::string certificateFile;
    std::string keyFile;
    std::string clientCaFile;
};

// A TCP listener on a loopback address (127.0.0.1 or ::1) that records every byte that
// arrives on its connections, in order, plain or inside TLS. It can stop (closing every
// connection and the listener) and start again on the same port.
class StreamReceiver {
public:
    explicit StreamReceiver(std::string address = "127.0.0.1", const TlsServerFiles* tls = nullptr);
    ~StreamReceiver();
    StreamReceiver(const StreamReceiver&) = delete;
    StreamReceiver& operator=(const StreamReceiver&) = delete;

    std::uint16_t Port() const { return port_; }

    // Everything received so far, once it is at least size bytes or the wait is over.
    std::string WaitForBytes(std::size_t size, std::chrono::milliseconds wait = std::chrono::seconds(5));
    // Connections accepted so far (with TLS: whose handshake succeeded).
    std::size_t Connections();
    // TLS handshakes that failed.
    std::size_t FailedHandshakes();

    void Stop();
    void Start();
    // Counts what arrives from now on without keeping it (for load that would not fit in memory).
    void Discard() { discarding_ = true; }
    std::size_t DiscardedBytes() const { return discarded_; }
    // From the moment size bytes have arrived, every connection is reset as soon as it is read
    // from, with what is left unread.
    void CloseAfter(std::size_t size) { closeAfter_ = size; }
    // Once size bytes have arrived, the connection that brought them is closed in order, after
    // everything it brought was read; listening goes on.
    void HangUpAfter(std::size_t size) { hangUpAfter_ = size; }
    // From now on connections are still accepted (with TLS: handshaken) but never read, so the
    // system takes bytes into its buffers until they are full, then nothing more.
    void StopReading() { reading_ = false; }

private:
    void Run();

    std::string address_;
    const TlsServerFiles* tls_;
    void* context_ = nullptr;  // SSL_CTX
    std::uint16_t port_ = 0;
    int listener_ = -1;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<std::size_t> closeAfter_{SIZE_MAX};
    std::atomic<std::size_t> hangUpAfter_{SIZE_MAX};
    std::atomic<bool> discarding_{false};
    std::atomic<bool> reading_{true};
    std::atomic<std::size_t> discarded_{0};
    std::mutex mutex_;
    std::string bytes_;
    std::size_t connections_ = 0;
    std::size_t failedHandshakes_ = 0;
};

// A RELP receiver on a loopback address, plain TCP, one connection at a time, that records every
// byte that arrived and answers each command as its script says, or else as imrelp does: 200 OK
// (open with its offers), and to close its answer and the end of the connection.
class RelpReceiver {
public:
    struct Reply {
        // Sent as they are, in place of the usual answer.
        std::string bytes;
        // The connection is closed after them.
        bool hangUp = false;
    };
    // The reply to one command, or none for the usual answer.
    using Script = std::function<std::optional<Reply>(std::uint32_t txnr, const std::string& command)>;

    explicit RelpReceiver(std::string address = "127.0.0.1", Script script = {});
    ~RelpReceiver();
    RelpReceiver(const RelpReceiver&) = delete;
    RelpReceiver& operator=(const RelpReceiver&) = delete;

    std::uint16_t Port() const { return port_; }
    // Everything received so far, once it is at least size bytes or the wait is over.
    std::string WaitForBytes(std::size_t size, std::chrono::milliseconds wait = std::chrono::seconds(5));
    // Answers what arrives from now on without keeping it (for load that would not fit in memory).
    void Discard() { discarding_ = true; }

private:
    void Run();
    // Answers the whole commands at the front of unanswered, all at once, and drops them; false
    // once the connection is to be closed.
    bool Answer(int connection, std::string& unanswered);

    Script script_;
    std::uint16_t port_ = 0;
    int listener_ = -1;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> discarding_{false};
    std::mutex mutex_;
    std::string bytes_;
    std::thread thread_;
};

// A TCP listener on a loopback address (127.0.0.1 or ::1) for a peer that connects once, whose
// bytes are handed on in reads of sizes from 1 to 4096 bytes in turn, so that a receiver meets
// frames cut anywhere.
class OneConnectionListener {
public:
    explicit OneConnectionListener(const std::string& address = "127.0.0.1");
    ~OneConnectionListener();
    OneConnectionListener(const OneConnectionListener&) = delete;
    OneConnectionListener& operator=(const OneConnectionListener&) = delete;

    std::uint16_t Port() const { return port_; }

    // Accepts the connection and reads it until the peer closes; false when the wait is over first.
    bool Read(std::chrono::milliseconds wait, const std::function<void(std::string_view)>& onRead);

private:
    int listener_ = -1;
    std::uint16_t port_ = 0;
};

// The certificates a TLS test needs, made with the openssl command in a folder of their own:
// a CA, a receiver certificate from it for localhost, 127.0.0.1 and ::1, a client
// certificate from it (its key also kept encrypted with Password()), and a second, unrelated
// CA with a receiver certificate of its own.
class TestCertificates {
public:
    TestCertificates();
    ~TestCertificates();
    TestCertificates(const TestCertificates&) = delete;
    TestCertificates& operator=(const TestCertificates&) = delete;

    std::string File(const std::string& name) const { return folder_ + "/" + name; }
    std::string CaFile() const { return File("ca.pem"); }
    std::string OtherCaFile() const { return File("other-ca.pem"); }
    TlsServerFiles Server() const { return {File("server.pem"), File("server.key"), ""}; }
    TlsServerFiles ServerOfOtherCa() const { return {File("other-server.pem"), File("other-server.key"), ""}; }
    TlsServerFiles ServerAskingForClients() const { return {File("server.pem"), File("server.key"), CaFile()}; }
    // A receiver certificate from the CA whose only name is the partial wildcard f*.example.test.
    TlsServerFiles WildcardServer() const { return {File("wildcard.pem"), File("wildcard.key"), ""}; }
    std::string ClientCertificate() const { return File("client.pem"); }
    std::string ClientKey() const { return File("client.key"); }
    std::string EncryptedClientKey() const { return File("client-encrypted.key"); }
    // A self-signed certificate with an RSA key, where every other key here is EC.
    std::string RsaCertificate() const { return File("rsa-client.pem"); }
    static std::string Password() { return "test-only-password"; }

private:
    std::string folder_;
};

// A listening TCP socket on a loopback address, on the given port or (0) one the system chooses,
// which port then holds. The full backlog by default: a run of many connections at once must not
// wait for the system to send their requests again.
int Listen(const std::string& address, std::uint16_t& port, int backlog = SOMAXCONN);

// A TCP port on 127.0.0.1 that was free a moment ago.
std::uint16_t FreeTcpPort();

// Waits until something listens on the TCP port of 127.0.0.1 (read from /proc/net/tcp, so
// that no connection is spent on asking); false when nothing does within the wait.
bool WaitForTcpListener(std::uint16_t port, std::chrono::milliseconds wait = std::chrono::seconds(10));

// A listener on 127.0.0.1 whose backlog is full: the system drops new connection requests to
// it, so a connect there is never answered.
class SilentListener {
public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    std::uint16_t Port() const { return port_; }

private:
    int listener_ = -1;
    int filler_ = -1;
    std::uint16_t port_ = 0;
};

}  // namespace pulsegram::testing
