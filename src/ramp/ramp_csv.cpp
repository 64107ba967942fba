#include "ramp/ramp_csv.h"

#include "ramp/step_fields.h"

namespace pulsegram {
namespace {

// RFC 4180 ends every record with CRLF. Every field is a number, a boolean or empty, so none is
// quoted.
constexpr const char* kRecordEnd = "\r\n";

void AppendRecord(std::string& out, const StepFields& fields, bool header) {
    bool first = true;
    const auto append = [&](const StepField& field, const char* prefix) {
        if (!first) out += ',';
        first = false;
        if (header)
            out += std::string(prefix) + field.name;
        else
            out += field.text.value_or("");
    };
    for (const StepField& field : fields.counts) append(field, "");
    for (const StepField& field : fields.latency) append(field, "latency_ms_");
    out += kRecordEnd;
}

}  // namespace

std::string RampCsv(const RampResult& result) {
    std::string out;
    // The names are the same for every step, so those of an empty one make the header.
    AppendRecord(out, FieldsOf(StepResult{}), true);
    for (const StepResult& step : result.steps) AppendRecord(out, FieldsOf(step), false);
    return out;
}

}  // namespace pulsegram
