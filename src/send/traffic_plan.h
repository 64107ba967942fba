#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "syslog/message/syslog_message.h"
#include "syslog/traffic/line_files.h"

namespace pulsegram {

struct SendOptions;
struct SendPlan;

// A facility or severity for every message, or a weighted mix drawn per message ("info*9,err").
template <typename Code>
struct CodeMix {
    std::vector<Code> codes;
    std::vector<std::uint64_t> weights;
};

// A header field's value: fixed text, or a template drawn per message.
struct HeaderText {
    std::string text;
    bool isTemplate = false;
};

// One kind of message of a run: how often it comes and what each of its parts is. A part it
// leaves out is the plan's.
struct VariantPlan {
    std::uint64_t weight = 1;
    // The body's template; none for the message's own text (the command line's, an input line).
    std::optional<std::string> body;
    // None: the layout's own (RFC 5424's local host name and "-").
    std::optional<HeaderText> hostname, appName, procId, msgId;
    CodeMix<TIdSyslogFacility> facility;
    CodeMix<TIdSyslogSeverity> severity;
};

// What makes a run's messages differ from one another: variants of templates (--template,
// --template-file, --preset), header fields drawn per message, weighted mixes of facility and
// severity. A run without any of these has none, and its every message is its text.
struct TrafficPlan {
    std::vector<VariantPlan> variants;
    // The files of ${line:FILE}, read once when the plan was checked.
    std::shared_ptr<LineFiles> files;
    // Whether anything is drawn at random, so that the seed says how to make the run again.
    bool draws = false;

    // Every message's body comes from a template (a template file gives every variant one), so
    // that no text is read.
    bool MakesBodies() const { return !variants.empty() && variants.front().body.has_value(); }
};

// Whether a header option's value is a template: it holds a field.
bool IsTemplateText(const std::string& value);

// The traffic of the options, none when every message is its text; the plan's message fields
// (format, hostname, tag) are already checked. An EUsageError names the fault.
std::optional<TrafficPlan> PlanTraffic(const SendOptions& options, const SendPlan& plan);

// "--list-presets" and "--print-preset NAME": the text to print instead of running, if asked.
std::optional<std::string> PresetListing(const SendOptions& options);

}  // namespace pulsegram
