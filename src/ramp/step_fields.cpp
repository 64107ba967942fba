#include "ramp/step_fields.h"

#include <cstdio>
#include <stdexcept>

namespace pulsegram {
namespace {

std::string Integer(std::uint64_t value) { return std::to_string(value); }

std::string Real(double value, const char* format) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Three decimals keep a single lost message of 100,000 visible.
constexpr const char* kPercentFormat = "%.3f";
// The receiver's own report gives latency in microseconds' precision too.
constexpr const char* kMillisecondsFormat = "%.3f";

}  // namespace

std::optional<double> LostPercent(const StepResult& step) {
    if (!step.arrival || step.sent == 0) return std::nullopt;
    return 100.0 * static_cast<double>(step.Lost()) / static_cast<double>(step.sent);
}

StepFields FieldsOf(const StepResult& step) {
    const std::optional<StepArrival>& arrival = step.arrival;
    const auto counted = [&arrival](std::uint64_t StepArrival::*count) -> std::optional<std::string> {
        if (!arrival) return std::nullopt;
        return Integer((*arrival).*count);
    };
    const std::optional<double> lostPercent = LostPercent(step);
    StepFields fields;
    fields.counts = {
        {"step", "step", Integer(step.step)},
        {"repeat", "repeat", Integer(step.repeat)},
        {"offered_rate", "offered/s", Integer(step.offeredRate)},
        {"offered", "offered", Integer(step.offered)},
        {"sent", "sent", Integer(step.sent)},
        {"failed", "failed", Integer(step.failed)},
        {"achieved_rate", "achieved/s", Real(step.achievedRate, "%.1f")},
        {"rate_reached", "rate reached", step.rateReached ? "true" : "false"},
        {"arrived", "arrived", counted(&StepArrival::arrived)},
        {"lost", "lost", arrival ? std::optional(Integer(step.Lost())) : std::nullopt},
        {"lost_percent", "lost %", lostPercent ? std::optional(Real(*lostPercent, kPercentFormat)) : std::nullopt},
        {"duplicates", "dups", counted(&StepArrival::duplicates)},
        {"out_of_order", "out of order", counted(&StepArrival::outOfOrder)},
        {"late", "late", counted(&StepArrival::late)},
        {"kernel_drops", "kernel drops",
         arrival && arrival->kernelDrops ? std::optional(Integer(*arrival->kernelDrops)) : std::nullopt},
    };
    const StepLatency* latency = arrival && arrival->latency ? &*arrival->latency : nullptr;
    const auto milliseconds = [latency](double StepLatency::*value) -> std::optional<std::string> {
        if (latency == nullptr) return std::nullopt;
        return Real(latency->*value, kMillisecondsFormat);
    };
    fields.latency = {
        {"samples", "latency samples", latency ? std::optional(Integer(latency->samples)) : std::nullopt},
        {"p50", "p50 ms", milliseconds(&StepLatency::p50)},
        {"p99", "p99 ms", milliseconds(&StepLatency::p99)},
        {"max", "max ms", milliseconds(&StepLatency::max)},
    };
    return fields;
}

const StepField& FieldNamed(const StepFields& fields, std::string_view name) {
    for (const auto* group : {&fields.counts, &fields.latency})
        for (const StepField& field : *group)
            if (field.name == name) return field;
    throw std::logic_error("A step has no field named " + std::string(name));
}

}  // namespace pulsegram
