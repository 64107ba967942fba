#pragma once

#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <string>

#include "syslog/net/byte_ledger.h"
#include "syslog/net/plain_channel.h"
#include "syslog/net/tls_context.h"

struct ssl_st;

namespace pulsegram {

// A peer used its TLS session against the receiver (key updates without end): the session is
// ended, and reported and counted as a TLS failure rather than read as a close.
class ETlsSessionAbuse : public EIdException {
public:
    using EIdException::EIdException;
};

// The bytes of a TCP socket inside a TLS session (RFC 5425). As a client, the receiver's
// certificate is verified as the context says and must name the host (its DNS name, or the IP
// address when the name is one). Each record is sealed in memory and a write's records leave
// together in one system call; only records that left whole count as written. As a server,
// the handshake goes step by step without waiting, for a loop that waits on many sockets.
class TlsChannel : public ByteChannel {
public:
    // A sender that sends more key updates than this in one session is not sending syslog;
    // each costs a key derivation and, when it asks for ours, an answer it may never read.
    static constexpr std::uint64_t kMostKeyUpdates = 1000;

    TlsChannel(const TlsClientContext& context, int socket, const std::string& host);
    // The server side of an accepted connection; Handshake() then takes it to its first byte.
    TlsChannel(const TlsServerContext& context, int socket);
    // Sends the closing alert once, without waiting, when the session can still carry it.
    ~TlsChannel() override;

    void Start(Deadline deadline) override;
    // What the handshake waits for: nothing more, or the socket to be readable or writable.
    enum class Step { Done, Read, Write };
    // Takes the handshake as far as it goes without waiting. A failure is thrown as
    // "TLS handshake failed: " and the reason.
    Step Handshake();
    // Not one byte came from the peer: a connection that ends so was a probe of the port, not a
    // session that failed.
    bool NothingArrived() const;
    std::size_t WriteSome(std::string_view bytes, Deadline deadline) override;
    void Drain() override;
    // A peer that ended the session with its closing alert is answered with ours. On the server
    // side, a peer past kMostKeyUpdates is an ETlsSessionAbuse.
    bool ReadArrived(std::string& into, std::size_t most) override;
    // The peer ended the session with its closing alert, not merely by closing the connection,
    // which cannot tell a stream that ended from one cut short.
    bool ClosedInOrder() const;
    // The last read stopped because the session must first send the peer what it owes it (the
    // answer to a key update) and the socket took none of it: wait until it is writable.
    bool WaitsToWrite() const { return waitsToWrite_; }
    void Close(Deadline deadline) override;

private:
    struct SessionFree {
        void operator()(ssl_st* session) const;
    };

    void NewSession();
    static void CountKeyUpdates(int written, int version, int type, const void* message, std::size_t size,
                                ssl_st* session, void* channel);
    // The failure of an OpenSSL call on the session, in words: a closing peer, the system's
    // error, or what the peer's alert said.
    [[noreturn]] void FailSession(int result, const std::string& what);
    // Sends the sealed records and returns the caller's bytes in those that left whole.
    std::size_t SendSealed(Deadline deadline);
    // Reads what the session has without waiting, up to most bytes, appended to into unless it
    // is null: true when the receiver ended the session in order (its closing alert, or its
    // side closed).
    bool ReadAvailable(std::string* into = nullptr, std::size_t most = std::numeric_limits<std::size_t>::max());
    // A receiver that refuses the client may send its alert and reset the connection just
    // after we looked; a closing write then fails on the reset, and the alert, still unread,
    // is the reason worth giving. Returns when there is none.
    void ThrowReceiversAlert();

    ssl_ctx_st* context_;
    // Null on the server side.
    const TlsClientContext* client_;
    PlainChannel wire_;
    int socket_;
    std::string name_;
    std::unique_ptr<ssl_st, SessionFree> session_;
    // The session may send its closing alert: no fatal error happened on it.
    bool usable_ = false;
    std::string sealed_;
    ByteLedger sealedLedger_;
    // The connection broke after some records were sent; the next write reports it.
    std::exception_ptr brokenAfterSending_;
    bool waitsToWrite_ = false;
    // Those the peer sent, on the server side.
    std::uint64_t keyUpdates_ = 0;
};

}  // namespace pulsegram
