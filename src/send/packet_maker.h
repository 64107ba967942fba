#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "send/options.h"
#include "syslog/message/rfc5424_message.h"
#include "syslog/message/syslog_message.h"

namespace pulsegram {

// Turns a message text into the bytes of one syslog message, stamped now or with the plan's
// fixed time. RFC 3164 messages come from the window's own record, so they are the window's
// bytes; RFC 5424 ones from the library's builder. The plan's fields are checked when it is
// made: a value the layout refuses is an EInvalidSyslogMessage.
class PacketMaker {
public:
    explicit PacketMaker(const SendPlan& plan);
    PacketMaker(const PacketMaker&) = delete;  // the record's clock reads this maker's stamp
    PacketMaker& operator=(const PacketMaker&) = delete;

    // The packet of message number (from 1) of the run; packet's storage is reused. A text the
    // layout refuses (not UTF-8 after --bom) is an EInvalidSyslogMessage.
    void Make(const std::string& text, std::uint64_t number, std::string& packet);

private:
    void Build(const std::string& text, std::string& packet);

    std::optional<PreciseDateTime> fixed_;
    // RFC 3164's "TAG[PID]: " before each text, when a TAG is given.
    std::string tag_;
    // The size each packet is padded to (0: none), and the bytes a packet has besides its text,
    // learnt from the first one.
    std::size_t size_ = 0;
    std::optional<std::size_t> overhead_;
    std::string padded_;
    DateTime stamp_{};
    std::optional<TIdSysLogMessage> record_;
    std::optional<Rfc5424Message> message_;
    bool sequenceId_ = false;
    // syslog(3)'s layout for a local socket: "<PRI>Mmm dd hh:mm:ss TEXT", without HOSTNAME.
    bool local_ = false;
    std::string priPart_;
};

}  // namespace pulsegram
