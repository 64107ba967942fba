#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "syslog/framing.h"
#include "syslog/transport.h"

namespace pulsegram {

// TCP (RFC 6587): one connection, made at the first send and kept; each message one frame.
//
// A lost connection fails the send that finds it (the receiver closed it, or a write failed)
// and is made again at a later send, after a back-off that starts at 100 ms and doubles up to
// 3.2 s while connecting keeps failing: a send waits out the rest of the back-off, then
// connects. Connecting (with a secured stream's handshake) has a time limit of its own.
// A changed Host or Port takes effect at the next send, on a new connection.
//
// Bytes that the system accepted count as sent: frames still in its buffers when a
// connection breaks are lost without notice, as RFC 6587 has no acknowledgement.
class StreamTransport : public Transport {
public:
    explicit StreamTransport(pulsegram::Framing framing);
    ~StreamTransport() override;

    pulsegram::Framing Framing() const { return framing_; }
    void SetFraming(pulsegram::Framing framing) { framing_ = framing; }
    std::chrono::milliseconds ConnectTimeout() const { return connectTimeout_; }
    void SetConnectTimeout(std::chrono::milliseconds timeout) { connectTimeout_ = timeout; }

    bool Active() const override { return socket_ >= 0; }
    // Activation connects now; deactivation closes the connection.
    void SetActive(bool active) override;

protected:
    using Deadline = std::chrono::steady_clock::time_point;

    void Deliver(std::span<const std::string_view> messages, std::size_t& sent) override;

    // The connection's socket (non-blocking) while Active.
    int Socket() const { return socket_; }
    // Waits until the socket is ready for events; past the deadline it fails as a timed-out
    // connection.
    void WaitForSocket(short events, Deadline deadline) const;

    // What a secured stream adds: its settings checked before connecting, its handshake once
    // the socket is connected, its closing, and its own reads and writes.
    virtual void PrepareConnect() {}
    virtual void StartSession(Deadline) {}
    virtual void EndSession() {}
    // Writes some of bytes, at least one, waiting while the system's buffer is full.
    virtual std::size_t WriteSome(std::string_view bytes);
    // Fails when the receiver has closed the connection or it broke; anything the receiver
    // sent is read and dropped.
    virtual void CheckConnection();

private:
    void Connect();
    int ConnectTo(const SocketAddress& address, Deadline deadline) const;
    void Disconnect();
    void DelayNextConnect();
    void WriteFrames(std::size_t& sent);

    pulsegram::Framing framing_;
    std::chrono::milliseconds connectTimeout_{5000};
    int socket_ = -1;
    std::string connectedHost_;
    std::int32_t connectedPort_ = 0;
    std::chrono::milliseconds backoff_{0};
    Deadline nextConnect_{};
    std::string frames_;
    std::vector<std::size_t> frameEnds_;
};

}  // namespace pulsegram
