#pragma once

#include <memory>
#include <string>

#include "syslog/message/syslog_message.h"
#include "syslog/transport/datagram_transport.h"
#include "syslog/transport/transport.h"

namespace pulsegram {

// Sends syslog records through the transport it holds, one record per datagram or frame.
class TIdSysLog {
public:
    // The window's sender: a datagram transport under the window's rules, port 514.
    explicit TIdSysLog(Clock clock = CurrentLocalDateTime);
    explicit TIdSysLog(std::unique_ptr<pulsegram::Transport> transport, Clock clock = CurrentLocalDateTime);

    pulsegram::Transport& Transport() const { return *transport_; }

    // The transport's destination. The window points its datagram sender anywhere between two
    // sends; a stream's destination is fixed when it is made.
    const std::string& Host() const { return transport_->Host(); }
    void SetHost(std::string host) { Datagram().SetHost(std::move(host)); }
    std::int32_t Port() const { return transport_->Port(); }
    void SetPort(std::int32_t port) { Datagram().SetPort(port); }
    bool Active() const { return transport_->Active(); }
    void SetActive(bool active) { transport_->SetActive(active); }
    // Broadcast permission belongs to datagram transports; a sender on a stream has none.
    bool BroadcastEnabled() const;
    void SetBroadcastEnabled(bool enabled);

    // Sends the record's packet; with stampNow the record is first stamped with the current time.
    void SendRecord(TIdSysLogMessage& record, bool stampNow = true);
    // Sends text as the MSG part of a fresh record with the given facility and severity.
    void SendText(const std::string& text, TIdSyslogFacility facility, TIdSyslogSeverity severity);

private:
    DatagramTransport& Datagram() const;

    std::unique_ptr<pulsegram::Transport> transport_;
    DatagramTransport* datagram_;  // the transport, when it is one
    Clock clock_;
};

}  // namespace pulsegram
