#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "send/options.h"
#include "syslog/message/rfc5424_message.h"
#include "syslog/message/sequence_mark.h"
#include "syslog/message/syslog_message.h"

namespace pulsegram {

// Which stream of which run a maker's numbered messages are (--sequence): the run's id, the same
// for all its connections, and the connection from 1.
struct RunStream {
    std::string run;
    std::uint32_t stream = 1;
};

// Turns a message text into the bytes of one syslog message, stamped now or with the plan's
// fixed time, and with --sequence the text after the mark of syslog/sequence_mark. RFC 3164 messages come from the
// window's own record, so they are the window's bytes; RFC 5424 ones from the library's builder. The plan's fields are
// checked when it is made: a value the layout refuses is an EInvalidSyslogMessage.
class PacketMaker {
public:
    // stream is read with --sequence only.
    explicit PacketMaker(const SendPlan& plan, RunStream stream = {NewRunId(), 1});
    PacketMaker(const PacketMaker&) = delete;  // the record's clock reads this maker's stamp
    PacketMaker& operator=(const PacketMaker&) = delete;

    // The packet of message number (from 1) of the run; packet's storage is reused. A text the
    // layout refuses (not UTF-8 after --bom) is an EInvalidSyslogMessage.
    void Make(const std::string& text, std::uint64_t number, std::string& packet);

private:
    void Build(const std::string& text, std::string& packet);
    const std::string& Marked(const std::string& text, std::uint64_t number);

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
    // With --sequence; the marked text is built in marked_.
    std::optional<RunStream> stream_;
    std::string marked_;
    // syslog(3)'s layout for a local socket: "<PRI>Mmm dd hh:mm:ss TEXT", without HOSTNAME.
    bool local_ = false;
    std::string priPart_;
};

}  // namespace pulsegram
