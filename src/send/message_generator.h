#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "send/traffic_plan.h"
#include "syslog/traffic/message_template.h"
#include "syslog/traffic/seeded_random.h"
#include "syslog/traffic/weighted_list.h"

namespace pulsegram {

// What a message of generated traffic is made of, for the layout to put in its header. The texts
// are the generator's, valid until it makes the next message.
struct GeneratedMessage {
    // The body's text, when the variant drawn has a template; else the message's own text is used.
    bool hasBody = false;
    std::string_view body;
    // Whether the body carries the mark of a numbered run itself, so that none goes before it.
    bool bodyHasMark = false;
    TIdSyslogFacility facility = TIdSyslogFacility::sfUserLevel;
    TIdSyslogSeverity severity = TIdSyslogSeverity::slNotice;
    // Each, when set, takes the place of the plan's.
    std::optional<std::string_view> hostname, appName, procId, msgId;
    // For RFC 3164: "TAG[PID]: " of app-name and procid, checked, to go before the text.
    std::string_view tag;
};

// What an RFC 3164 layout asks of the drawn header: the HOSTNAME checked (a network's layout),
// and a TAG made of app-name and procid (both layouts of RFC 3164).
struct Rfc3164Header {
    bool hostname = false;
    bool tag = false;
};

// Makes the parts of one connection's messages from the traffic plan: draws a variant by its
// weight, then its facility, severity, header fields and body. Each block of kDrawBlock messages
// is drawn from a random source of its own, seeded by the run's seed, the connection and the
// block's place, so that a seed gives the same messages every time however many threads draw
// them. Its templates are its own (time fields keep the last second's text).
class MessageGenerator {
public:
    // mark: the run and stream of a numbered run, or null; it must outlive the generator. A
    // drawn value that rfc3164 refuses is an EInvalidSyslogMessage of the message it was drawn
    // for; a fixed one, of the generator's making.
    MessageGenerator(const TrafficPlan& traffic, std::uint64_t seed, std::uint32_t stream, const MarkStream* mark,
                     Rfc3164Header rfc3164 = {});

    static constexpr std::uint64_t kDrawBlock = 256;

    // The parts of message number (from 1), valid until the next call. Messages are made in the
    // order of their numbers, each block from its start.
    const GeneratedMessage& Make(std::uint64_t number, const MessageTime& time, std::int64_t madeMicroseconds);

private:
    struct Header {
        std::optional<MessageTemplate> drawn;
        // When not drawn: fixed text, or none for the layout's own.
        std::optional<std::string> fixed;
    };
    struct Variant {
        std::optional<MessageTemplate> body;
        Header hostname, appName, procId, msgId;
        // The TAG when neither app-name nor procid is drawn.
        std::string fixedTag;
        std::vector<TIdSyslogFacility> facilities;
        WeightedPick facility{{1}};
        std::vector<TIdSyslogSeverity> severities;
        WeightedPick severity{{1}};
    };

    // Writes the header field's text at out, or points at its fixed text; returns the end of what
    // it wrote.
    char* Fill(Header& header, const TemplateContext& context, char* out, std::optional<std::string_view>& text);

    void CheckRfc3164(const Variant& variant, GeneratedMessage& message, char*& out) const;

    std::vector<Variant> variants_;
    Rfc3164Header rfc3164_;
    std::uint64_t seed_;
    std::uint32_t stream_;
    // What ${hostname} writes when no host name is given: the one RFC 5424's layout sends.
    std::string localHostname_;
    // Room for the longest message any variant makes, its header fields and its body.
    std::vector<char> texts_;
    WeightedPick pick_{{1}};
    SeededRandom random_;
    const MarkStream* mark_;
    GeneratedMessage message_;
};

}  // namespace pulsegram
