#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "syslog/id_component.h"
#include "syslog/id_exception.h"

namespace pulsegram {

inline constexpr std::int32_t kSyslogPort = 514;
inline constexpr std::int32_t kSyslogTlsPort = 6514;

// A batch stopped at a failure: its first Sent() messages left in order, the next one failed
// with the text of what(), and the rest were not tried.
class EBatchSendError : public EIdException {
public:
    EBatchSendError(std::size_t sent, const std::string& failure) : EIdException(failure), sent_(sent) {}
    std::size_t Sent() const { return sent_; }

private:
    std::size_t sent_;
};

// A way of carrying syslog messages to one destination: a datagram per message, or a frame
// per message on a stream. The destination is only stored when it is set; it is taken at the
// next send.
class Transport : public TIdBaseComponent {
public:
    Transport() = default;
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;
    virtual ~Transport() = default;

    const std::string& Host() const { return host_; }
    void SetHost(std::string host) { host_ = std::move(host); }
    std::int32_t Port() const { return port_; }
    void SetPort(std::int32_t port) { port_ = port; }

    // Whether the socket (or connection) exists; setting makes or closes it.
    virtual bool Active() const = 0;
    virtual void SetActive(bool active) = 0;

    // Sends one message: one datagram, or one frame. A failure is thrown as it is.
    void Send(std::string_view message);
    // Sends the messages in order with as few system calls as the transport allows. A failure
    // is thrown as EBatchSendError, which tells how many messages left before it.
    void SendBatch(std::span<const std::string_view> messages);

protected:
    // Sends the messages in order and counts each one that left in sent as it goes, so that
    // sent is exact when a failure is thrown.
    virtual void Deliver(std::span<const std::string_view> messages, std::size_t& sent) = 0;

private:
    std::string host_;
    std::int32_t port_ = kSyslogPort;
};

}  // namespace pulsegram
