#include "ramp/ramp_run.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

#include "command_line/stop_signals.h"
#include "ramp/far_end.h"
#include "ramp/ramp_limit.h"
#include "send/senders.h"
#include "syslog/id_exception.h"
#include "syslog/message/date_time.h"
#include "syslog/message/rfc3339.h"
#include "syslog/message/sequence_mark.h"
#include "syslog/net/deadline.h"
#include "syslog/traffic/seeded_random.h"

namespace pulsegram {
namespace {

using Clock = std::chrono::steady_clock;

// How often a drain wait looks at what has arrived.
constexpr std::chrono::milliseconds kDrainLook{20};
// The longest a drain wait goes on while messages keep coming: a slow pipeline still delivering
// a step's backlog is waited for, one that never stops trickling is not.
constexpr std::chrono::seconds kLongestDrain{60};

// Tells a step's sending as the ramp's progress.
class StepObserver : public RunObserver {
public:
    StepObserver(RampObserver& out, RampProgress progress, const FarEnd* farEnd)
        : out_(out),
          progress_(progress),
          farEnd_(farEnd),
          started_(Clock::now()),
          receivedBefore_(farEnd ? farEnd->Now().received : 0) {}

    void Failed(const std::string& text) override { out_.Failed(text); }
    void Progress(const RunSummary& sofar, std::optional<std::uint64_t>) override {
        progress_.sent = sofar.sent;
        Tell();
    }
    void Tell() {
        progress_.stepElapsed = std::chrono::duration<double>(Clock::now() - started_).count();
        if (farEnd_) progress_.arrived = farEnd_->Now().received - receivedBefore_;
        out_.Progress(progress_);
    }
    std::uint64_t ArrivedSince() const { return farEnd_ ? farEnd_->Now().received - receivedBefore_ : 0; }

private:
    RampObserver& out_;
    RampProgress progress_;
    const FarEnd* farEnd_;
    Clock::time_point started_;
    std::uint64_t receivedBefore_;
};

// Waits after a step's last message until the pipeline has let through all it is going to: every
// message sent has arrived (or more: late ones of a step before), or nothing has for the drain
// time. A pipeline that keeps on trickling is waited for no longer than kLongestDrain or three
// steps' time, and what it still brings is counted as late.
void Drain(const FarEnd& farEnd, std::uint64_t sent, const RampPlan& plan, StepObserver& observer) {
    const Clock::time_point sendingEnded = Clock::now();
    const auto drain = std::chrono::duration<double>(plan.drainSeconds);
    const Deadline latest = DeadlineAfter(
        std::max<std::chrono::duration<double>>(kLongestDrain, 3 * std::chrono::duration<double>(plan.stepSeconds)),
        sendingEnded);
    while (!StopRequested()) {
        const Clock::time_point now = Clock::now();
        if (observer.ArrivedSince() >= sent || now >= latest) return;
        if (now - std::max(farEnd.Now().lastArrival, sendingEnded) >= drain) return;
        observer.Tell();
        std::this_thread::sleep_for(kDrainLook);
    }
}

// Which step of the ramp is to go.
struct StepPlace {
    std::uint32_t index = 0;
    std::uint32_t repeat = 0;
    std::uint64_t rate = 0;
    std::uint32_t steps = 0;
};

// Sends one step on a connection of its own and, with a far end, waits for it to drain; none when
// a stop request ended it.
std::optional<StepResult> RunStep(const RampPlan& plan, const StepPlace& place, const std::string& run,
                                  std::uint64_t seed, const std::shared_ptr<const TlsClientContext>& tls,
                                  const FarEnd* farEnd, RampObserver& observer) {
    SendPlan stepPlan = plan.send;
    stepPlan.rate = static_cast<double>(place.rate);
    stepPlan.count = static_cast<std::uint64_t>(std::llround(static_cast<double>(place.rate) * plan.stepSeconds));
    StepObserver stepObserver(observer, {place.index, place.steps, place.rate, 0, 0, 0}, farEnd);
    const std::unique_ptr<Sender> sender =
        MakeSender(stepPlan, {run, place.index, StepOffer{place.rate, stepPlan.count}}, seed, nullptr, tls);
    // The step's schedule starts once its connection is made: a TCP or TLS handshake is no part
    // of the rate. A connection that cannot be made is met again by the run, which tells it and
    // counts what it could not send.
    try {
        sender->transport->SetActive(true);
    } catch (const EIdException&) {
    }
    const FarEnd::SoFar before = farEnd ? farEnd->Now() : FarEnd::SoFar{};
    const RunResult sent =
        RunSend(*sender->source, *sender->maker, *sender->transport, RunSettingsOf(stepPlan), stepObserver);
    if (sent.stopped) return std::nullopt;
    StepResult step;
    step.step = place.index;
    step.repeat = place.repeat;
    step.offeredRate = place.rate;
    step.offered = stepPlan.count;
    step.sent = sent.summary.sent;
    step.failed = sent.summary.failed;
    step.achievedRate = sent.summary.achievedRate;
    step.rateReached = sent.summary.rateHeld.value_or(false);
    if (farEnd) {
        Drain(*farEnd, step.sent, plan, stepObserver);
        step.arrival = StepArrival{};
        if (plan.listen->transport == ListenTransport::Udp)
            step.arrival->kernelDrops = farEnd->Now().kernelDrops - before.kernelDrops;
    }
    return step;
}

// What the far end counted of each of the ramp's steps, by their marks.
void AddArrivals(RampResult& result, const ReceiveSummary& summary) {
    for (StepResult& step : result.steps)
        for (const StepCounts& counted : summary.counts.steps) {
            if (counted.run != result.run || counted.step != step.step) continue;
            StepArrival& arrival = *step.arrival;
            arrival.arrived = counted.counts.unique;
            arrival.duplicates = counted.counts.duplicates;
            arrival.outOfOrder = counted.counts.outOfOrder;
            arrival.late = counted.late;
            if (const std::optional<LatencyCounts>& latency = counted.latency)
                arrival.latency = StepLatency{latency->samples, latency->p50, latency->p99, latency->max};
        }
}

}  // namespace

RampResult RunRamp(const RampPlan& plan, RampObserver& observer) {
    RampResult result;
    result.commandLine = plan.commandLine;
    result.to = plan.to;
    if (plan.listen) result.listen = ListenAddressText(*plan.listen);
    result.stepSeconds = plan.stepSeconds;
    result.drainSeconds = plan.drainSeconds;
    result.repeats = plan.repeats;
    result.run = NewRunId();
    AppendRfc3339(result.started, PreciseUtcDateTimeAt(CurrentMicrosecondsSince1970()), 0, Rfc3339Offset::Utc);
    const std::uint64_t seed = plan.send.seed.value_or(NewSeed());
    if (plan.send.traffic && plan.send.traffic->draws) result.seed = seed;

    std::shared_ptr<const TlsClientContext> tls;
    if (UsesTls(plan.send.transport)) {
        tls = std::make_shared<const TlsClientContext>(plan.send.tls);
        for (const std::string& warning : tls->Warnings()) observer.Failed("warning: " + warning);
    }
    CheckFirstMessage(plan.send, {result.run, 1}, seed);
    CheckHostCanBeFound(plan.send);
    std::optional<FarEnd> farEnd;
    if (plan.listen)
        farEnd.emplace(*plan.listen, plan.listenTls, [&observer](const std::string& fault) { observer.Failed(fault); });

    StopOnSignals();
    const auto steps = static_cast<std::uint32_t>(plan.rates.size() * plan.repeats);
    std::uint32_t index = 0;
    for (std::uint32_t repeat = 1; repeat <= plan.repeats && !result.stopped; ++repeat)
        for (const std::uint64_t rate : plan.rates) {
            ++index;
            std::optional<StepResult> step = RunStep(plan, {index, repeat, rate, steps}, result.run, seed, tls,
                                                     farEnd ? &*farEnd : nullptr, observer);
            if (!step) {
                result.stopped = true;
                break;
            }
            result.steps.push_back(*step);
        }
    if (farEnd) AddArrivals(result, farEnd->Stop());
    result.limit = FindLimit(result.steps);
    return result;
}

}  // namespace pulsegram
