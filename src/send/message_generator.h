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
};

// Makes the parts of one connection's messages from the traffic plan: draws a variant by its
// weight, then its facility, severity, header fields and body, all from one seeded random source,
// so that a seed and a connection give the same messages every time. Its templates are its own
// (time fields keep the last second's text), and so is its random source.
class MessageGenerator {
public:
    // mark: the run and stream of a numbered run, or null; it must outlive the generator.
    MessageGenerator(const TrafficPlan& traffic, std::uint64_t seed, std::uint32_t stream, const MarkStream* mark);

    // The parts of message number (from 1), valid until the next call.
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
        std::vector<TIdSyslogFacility> facilities;
        WeightedPick facility{{1}};
        std::vector<TIdSyslogSeverity> severities;
        WeightedPick severity{{1}};
    };

    // Writes the header field's text at out, or points at its fixed text; returns the end of what
    // it wrote.
    char* Fill(Header& header, const TemplateContext& context, char* out, std::optional<std::string_view>& text);

    std::vector<Variant> variants_;
    // Room for the longest message any variant makes, its header fields and its body.
    std::vector<char> texts_;
    WeightedPick pick_{{1}};
    SeededRandom random_;
    const MarkStream* mark_;
    GeneratedMessage message_;
};

}  // namespace pulsegram
