#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ramp/ramp_result.h"

namespace pulsegram {

// One value of a step as the JSON, the CSV and the HTML report's table write it.
struct StepField {
    // The JSON key, inside "latency_ms" for a latency field.
    const char* name;
    // The HTML table's heading.
    const char* label;
    // A JSON literal; none for a value that was not measured, which is null and never 0.
    std::optional<std::string> text;
};

// A step's values, rounded here once so that every machine-read output agrees to the digit: the
// counts from "step" to "kernel_drops", then the latency's "samples", "p50", "p99" and "max",
// whose texts are all none when no message of the step told when it was sent.
struct StepFields {
    std::vector<StepField> counts;
    std::vector<StepField> latency;
};

StepFields FieldsOf(const StepResult& step);

// The field of that name, in either group.
const StepField& FieldNamed(const StepFields& fields, std::string_view name);

// Lost of sent, as the outputs round it; none without an arrival or with nothing sent.
std::optional<double> LostPercent(const StepResult& step);

}  // namespace pulsegram
