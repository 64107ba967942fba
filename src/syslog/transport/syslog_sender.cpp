/*
 * Builds syslog records into packets and hands them to the one transport it owns. The destination
 * and broadcast setters go through a second, datagram-typed pointer to that same transport, which
 * is null when the transport is of another kind.
 */
#include "syslog/transport/syslog_sender.h"

#include "syslog/id_exception.h"

namespace pulsegram {

TIdSysLog::TIdSysLog(Clock clock)
    : TIdSysLog(std::make_unique<DatagramTransport>(DatagramRules::Window), std::move(clock)) {
    SetPort(kSyslogPort);
}

// datagram_ is taken from transport_, not from the parameter, which is already moved from; that
// works only while transport_ is declared before datagram_ in the class.
TIdSysLog::TIdSysLog(std::unique_ptr<pulsegram::Transport> transport, Clock clock)
    : transport_(std::move(transport)),
      datagram_(dynamic_cast<DatagramTransport*>(transport_.get())),
      clock_(std::move(clock)) {}

bool TIdSysLog::BroadcastEnabled() const { return datagram_ != nullptr && datagram_->BroadcastEnabled(); }

void TIdSysLog::SetBroadcastEnabled(bool enabled) {
    if (datagram_ == nullptr) throw EIdException("Broadcast is only for datagram transports.");
    datagram_->SetBroadcastEnabled(enabled);
}

DatagramTransport& TIdSysLog::Datagram() const {
    if (datagram_ == nullptr) throw EIdException("The destination of a stream is fixed when it is made.");
    return *datagram_;
}

void TIdSysLog::SendRecord(TIdSysLogMessage& record, bool stampNow) {
    // The stamp has to be set before BuildPacket.
    if (stampNow) record.SetTimeStamp(clock_());
    transport_->Send(record.BuildPacket());
}

void TIdSysLog::SendText(const std::string& text, TIdSyslogFacility facility, TIdSyslogSeverity severity) {
    TIdSysLogMessage record(clock_);
    record.Msg().SetText(text);
    record.SetFacility(facility);
    record.SetSeverity(severity);
    SendRecord(record, true);
}

}  // namespace pulsegram
