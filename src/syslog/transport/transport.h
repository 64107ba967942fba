#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>
#include <string>
#include <string_view>

#include "syslog/id_exception.h"
#include "syslog/net/deadline.h"
#include "syslog/net/id_component.h"

namespace pulsegram {

inline constexpr std::int32_t kSyslogPort = 514;
inline constexpr std::int32_t kSyslogTlsPort = 6514;

// Why a batch stopped before its end.
enum class SendFault {
    None,
    // The message after the completed ones breaks the rules of the transport (too large for a
    // datagram, an LF under LF framing): it is not sent; the rest may go on as they are.
    Refused,
    // The message after the completed ones failed to leave, or was cut off in the middle by a
    // broken connection: it may be lost, and is not tried again.
    Lost,
    // Nothing of the message after the completed ones was written (no connection now, or it
    // broke between two messages): it and the rest are to be sent again once ReadyAt has come.
    NotWritten,
    // The transport can carry nothing more (the output it writes to failed): the message after
    // the completed ones and all after it fail, and the run ends.
    Ended,
};

// What became of a batch, or of a Finish.
struct BatchOutcome {
    // The first messages of the batch that left, in order.
    std::size_t completed = 0;
    SendFault fault = SendFault::None;
    // The failure behind the fault, as it was thrown (its text is what the user is told).
    std::exception_ptr cause;
    // Messages counted as sent in earlier batches whose connection then ended without the
    // receiver confirming that it read them (a reset, a stall, a close that did not come).
    std::uint64_t unconfirmed = 0;

    // The cause's text; empty without a cause.
    std::string Text() const;
    // Ends the batch at the message after the completed ones, with its fault and the cause.
    BatchOutcome& EndWith(SendFault what, std::exception_ptr why) {
        fault = what;
        cause = std::move(why);
        return *this;
    }
};

// A way of carrying syslog messages to one destination: a datagram per message, or a frame
// per message on a stream.
class Transport : public TIdBaseComponent {
public:
    Transport() = default;
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;
    virtual ~Transport() = default;

    const std::string& Host() const { return host_; }
    std::int32_t Port() const { return port_; }

    // Whether the socket (or connection) exists; setting makes or closes it.
    virtual bool Active() const = 0;
    virtual void SetActive(bool active) = 0;

    // Sends the messages in order with as few system calls as the transport allows and says
    // how far it got. Only this library's failures (EIdException) become an outcome; anything
    // else (no memory) is thrown as it is.
    virtual BatchOutcome SendBatch(std::span<const std::string_view> messages) = 0;
    // When the next batch may be tried: after a failure a stream waits out a back-off, and a
    // batch before then comes back NotWritten at once.
    virtual Deadline ReadyAt() const { return {}; }
    // Ends the run's traffic: waits, until the deadline, for what the receiver must still
    // confirm. A transport without confirmations has nothing to wait for.
    virtual BatchOutcome Finish(Deadline) { return {}; }

    // Sends one message: one datagram, or one frame, waiting out a back-off first. A failure
    // is thrown as it was raised.
    void Send(std::string_view message);

protected:
    void SetDestination(std::string host, std::int32_t port) {
        host_ = std::move(host);
        port_ = port;
    }

private:
    std::string host_;
    std::int32_t port_ = kSyslogPort;
};

}  // namespace pulsegram
