#include "ramp/ramp_json.h"

#include <cstdio>
#include <optional>

#include "ramp/step_fields.h"
#include "receive/json.h"

namespace pulsegram {
namespace {

void AppendName(std::string& out, const char* name) {
    out += '"';
    out += name;
    out += "\":";
}

void AppendText(std::string& out, const char* name, std::string_view text) {
    AppendName(out, name);
    AppendJsonString(out, text);
    out += ',';
}

void AppendLiteral(std::string& out, const char* name, const std::optional<std::string>& literal) {
    AppendName(out, name);
    out += literal.value_or("null");
    out += ',';
}

std::optional<std::string> Integer(const std::optional<std::uint64_t>& value) {
    if (!value) return std::nullopt;
    return std::to_string(*value);
}

std::string Seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

void AppendFields(std::string& out, const std::vector<StepField>& fields) {
    for (const StepField& field : fields) AppendLiteral(out, field.name, field.text);
}

void AppendStep(std::string& out, const StepResult& step) {
    const StepFields fields = FieldsOf(step);
    out += '{';
    AppendFields(out, fields.counts);
    AppendName(out, "latency_ms");
    if (fields.latency.front().text) {
        out += '{';
        AppendFields(out, fields.latency);
        CloseJsonObject(out);
    } else {
        out += "null";
    }
    out += '}';
}

}  // namespace

std::string RampJson(const RampResult& result) {
    std::string out = "{";
    AppendText(out, "to", result.to);
    if (result.listen.empty())
        AppendLiteral(out, "listen", std::nullopt);
    else
        AppendText(out, "listen", result.listen);
    AppendText(out, "run", result.run);
    AppendLiteral(out, "seed", Integer(result.seed));
    AppendText(out, "started", result.started);
    AppendLiteral(out, "step_seconds", Seconds(result.stepSeconds));
    AppendLiteral(out, "drain_seconds", Seconds(result.drainSeconds));
    AppendLiteral(out, "repeats", std::to_string(result.repeats));
    AppendText(out, "command_line", result.commandLine);
    AppendLiteral(out, "stopped", result.stopped ? "true" : "false");
    out += "\"steps\":[";
    for (std::size_t i = 0; i < result.steps.size(); ++i) {
        if (i > 0) out += ',';
        AppendStep(out, result.steps[i]);
    }
    out += "],\"limit\":{";
    AppendLiteral(out, "highest_lossless", Integer(result.limit.highestLossless));
    AppendLiteral(out, "first_losing", Integer(result.limit.firstLosing));
    AppendLiteral(out, "first_unreached", Integer(result.limit.firstUnreached));
    CloseJsonObject(out);
    out += '}';
    return out;
}

}  // namespace pulsegram
