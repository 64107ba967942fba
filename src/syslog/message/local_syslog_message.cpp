/*
 * Keeps "<PRI>" as ready text, rebuilt only when the priority is set, so that building a packet
 * only adds the stamp, a space and the text.
 */
#include "syslog/message/local_syslog_message.h"

namespace pulsegram {

LocalSyslogMessage::LocalSyslogMessage(TIdSyslogFacility facility, TIdSyslogSeverity severity) {
    SetPriority(facility, severity);
}

void LocalSyslogMessage::SetPriority(TIdSyslogFacility facility, TIdSyslogSeverity severity) {
    priPart_ = "<" + std::to_string(PriOf(facility, severity)) + ">";
}

void LocalSyslogMessage::BuildPacket(std::string_view text, std::string& packet) const {
    packet = priPart_;
    AppendRfc3164Stamp(packet, timeStamp_);
    packet.push_back(' ');
    packet += text;
}

}  // namespace pulsegram
