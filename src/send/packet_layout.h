#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "send/message_generator.h"
#include "send/options.h"
#include "syslog/message/local_syslog_message.h"
#include "syslog/message/rfc5424_message.h"
#include "syslog/message/syslog_message.h"

namespace pulsegram {

// The layouts a PacketMaker builds its packets in, each set up once from the plan. Before each
// message, Prepare stamps it with its time (the plan's fixed one, or when it is made), gives it
// what its number carries and, for generated traffic, the header fields drawn for it; Build then
// makes the packet of a text in packet's reused storage. A value the layout refuses is an
// EInvalidSyslogMessage.

// RFC 3164 to a network destination: the window's own record, so that they are the window's bytes.
class WindowLayout {
public:
    explicit WindowLayout(const SendPlan& plan);
    WindowLayout(const WindowLayout&) = delete;  // the record's clock reads this layout's stamp
    WindowLayout& operator=(const WindowLayout&) = delete;

    void Prepare(std::uint64_t number, const MessageTime& time, const GeneratedMessage* generated);
    void Build(std::string_view text, std::string& packet);

private:
    bool fixed_;
    // The record restamps a time stamp that is not of its clock's year as it builds. Its clock
    // is the moment the message is stamped with, so the time is read once a message, and a fixed
    // time stays as given.
    DateTime stamp_{};
    TIdSysLogMessage record_;
};

// RFC 3164 to a local socket: syslog(3)'s layout, without HOSTNAME.
class LocalLayout {
public:
    explicit LocalLayout(const SendPlan& plan);

    void Prepare(std::uint64_t number, const MessageTime& time, const GeneratedMessage* generated);
    void Build(std::string_view text, std::string& packet) const { message_.BuildPacket(text, packet); }

private:
    bool fixed_;
    LocalSyslogMessage message_;
};

// RFC 5424, from the library's builder; with --sequence-id each message carries its number.
class Rfc5424Layout {
public:
    explicit Rfc5424Layout(const SendPlan& plan);

    void Prepare(std::uint64_t number, const MessageTime& time, const GeneratedMessage* generated);
    void Build(std::string_view text, std::string& packet);

private:
    bool fixed_;
    bool sequenceId_;
    Rfc5424Message message_;
};

using PacketLayout = std::variant<WindowLayout, LocalLayout, Rfc5424Layout>;

}  // namespace pulsegram
