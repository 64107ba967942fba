#include "ramp/ramp_join.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "ramp/ramp_limit.h"
#include "syslog/id_exception.h"

namespace pulsegram {
namespace {

using nlohmann::json;

RampResult RampOf(const json& ramp) {
    RampResult result;
    result.commandLine = ramp.at("command_line").get<std::string>();
    result.to = ramp.at("to").get<std::string>();
    result.run = ramp.at("run").get<std::string>();
    result.started = ramp.at("started").get<std::string>();
    result.stepSeconds = ramp.at("step_seconds").get<double>();
    result.drainSeconds = ramp.at("drain_seconds").get<double>();
    result.repeats = ramp.at("repeats").get<std::uint32_t>();
    result.stopped = ramp.at("stopped").get<bool>();
    if (!ramp.at("seed").is_null()) result.seed = ramp.at("seed").get<std::uint64_t>();
    for (const json& step : ramp.at("steps")) {
        StepResult out;
        out.step = step.at("step").get<std::uint32_t>();
        out.repeat = step.at("repeat").get<std::uint32_t>();
        out.offeredRate = step.at("offered_rate").get<std::uint64_t>();
        out.offered = step.at("offered").get<std::uint64_t>();
        out.sent = step.at("sent").get<std::uint64_t>();
        out.failed = step.at("failed").get<std::uint64_t>();
        out.achievedRate = step.at("achieved_rate").get<double>();
        out.rateReached = step.at("rate_reached").get<bool>();
        result.steps.push_back(out);
    }
    return result;
}

void AddArrivals(RampResult& result, const json& received) {
    bool any = false;
    for (const json& counted : received.at("steps")) {
        if (counted.at("run").get<std::string>() != result.run) continue;
        const auto number = counted.at("step").get<std::uint32_t>();
        for (StepResult& step : result.steps) {
            if (step.step != number) continue;
            any = true;
            StepArrival arrival;
            arrival.arrived = counted.at("unique").get<std::uint64_t>();
            arrival.duplicates = counted.at("duplicates").get<std::uint64_t>();
            arrival.outOfOrder = counted.at("out_of_order").get<std::uint64_t>();
            arrival.late = counted.at("late").get<std::uint64_t>();
            if (const json& latency = counted.at("latency_ms"); !latency.is_null())
                arrival.latency =
                    StepLatency{latency.at("samples").get<std::uint64_t>(), latency.at("p50").get<double>(),
                                latency.at("p99").get<double>(), latency.at("max").get<double>()};
            step.arrival = arrival;
        }
    }
    if (!any) throw EIdException("The receiver's JSON has no step of the ramp's run " + result.run + ".");
    // A step of which nothing came is all lost, not unknown.
    for (StepResult& step : result.steps)
        if (!step.arrival) step.arrival = StepArrival{};
}

json Parsed(const std::string& text, const char* whose) {
    try {
        return json::parse(text);
    } catch (const json::exception& error) {
        throw EIdException(std::string("The ") + whose + " JSON cannot be read: " + error.what());
    }
}

}  // namespace

RampResult JoinRamp(const std::string& rampJson, const std::string& receiveJson) {
    RampResult result;
    try {
        result = RampOf(Parsed(rampJson, "ramp's"));
    } catch (const json::exception& error) {
        throw EIdException(std::string("The ramp's JSON is not that of pulsegram-ramp --json: ") + error.what());
    }
    try {
        AddArrivals(result, Parsed(receiveJson, "receiver's"));
    } catch (const json::exception& error) {
        throw EIdException(std::string("The receiver's JSON is not that of pulsegram-receive --json: ") + error.what());
    }
    result.limit = FindLimit(result.steps);
    return result;
}

std::string ReadFileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw EIdException("Cannot read \"" + path + "\": " + std::strerror(errno) + ".");
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace pulsegram
