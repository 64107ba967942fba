#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "command_line/program_frame.h"
#include "command_line/stop_signals.h"
#include "send/options.h"
#include "send/send_run.h"
#include "send/senders.h"
#include "send/terminal_report.h"
#include "syslog/message/sequence_mark.h"
#include "syslog/net/deadline.h"
#include "syslog/traffic/seeded_random.h"

namespace pulsegram {
namespace {

int Send(const SendPlan& plan, std::FILE* out, std::FILE* err, bool errIsTerminal) {
    if (plan.tls.insecure) std::fprintf(err, "pulsegram-send: warning: %s\n", kInsecureWarning);
    std::shared_ptr<const TlsClientContext> tls;
    if (UsesTls(plan.transport) && !plan.dryRun) {
        tls = std::make_shared<const TlsClientContext>(plan.tls);
        for (const std::string& warning : tls->Warnings())
            std::fprintf(err, "pulsegram-send: warning: %s\n", OneLine(warning).c_str());
    }
    std::vector<std::unique_ptr<Sender>> senders;
    // Each run numbers anew, so its id tells a receiver its streams from an earlier run's.
    const std::string run = NewRunId();
    const std::uint64_t seed = plan.seed.value_or(NewSeed());
    CheckFirstMessage(plan, {run, 1}, seed);
    for (std::size_t connection = 0; connection < plan.connections; ++connection)
        senders.push_back(MakeSender(plan, {run, static_cast<std::uint32_t>(connection + 1)}, seed, out, tls));
    if (!plan.dryRun && plan.transport != TransportKind::Unix) CheckHostCanBeFound(plan);

    StopOnSignals();
    RunResult result;
    {
        TerminalReport report(err, errIsTerminal && !plan.quiet && !plan.dryRun,
                              std::chrono::duration<double>(plan.statsIntervalSeconds), plan.json ? out : nullptr);
        const RunSettings settings = RunSettingsOf(plan);
        CombinedObserver observer(report, senders.size());
        const auto started = SteadyClock::now();
        std::vector<RunParts> parts;
        for (std::size_t i = 0; i < senders.size(); ++i)
            parts.push_back({*senders[i]->source, *senders[i]->maker, *senders[i]->transport, observer.Of(i)});
        result = Combined(RunSendAll(parts, settings, std::max(1u, std::thread::hardware_concurrency())));
        // The connections started one after the other: the run lasted from the first start to the
        // last end, which no one of them saw.
        result.summary.seconds = std::chrono::duration<double>(SteadyClock::now() - started).count();
        if (plan.traffic && plan.traffic->draws) result.summary.seed = seed;
    }
    const RunSummary& summary = result.summary;
    if (summary.failed > 0)
        std::fprintf(err, "pulsegram-send: %llu of %llu messages were not sent.\n",
                     static_cast<unsigned long long>(summary.failed),
                     static_cast<unsigned long long>(summary.sent + summary.failed));
    if (summary.unconfirmed > 0)
        std::fprintf(
            err, "pulsegram-send: %llu of the messages sent may not have arrived: the receiver did not confirm them.\n",
            static_cast<unsigned long long>(summary.unconfirmed));
    // Falling short of a rate loses no message, and so leaves the status as it is.
    if (summary.rateHeld == false && !plan.quiet)
        std::fprintf(err, "pulsegram-send: %s\n", RateNotHeldText(summary).c_str());
    if (!plan.quiet) std::fprintf(err, "pulsegram-send: %s\n", SummaryText(summary).c_str());
    if (plan.json) std::fprintf(out, "%s\n", JsonSummary(summary).c_str());
    if (result.stopped) return 128 + StopSignal();
    const bool whole = summary.failed == 0 && summary.unconfirmed == 0 && !result.inputError;
    return whole ? kRunWhole : kRunNotWhole;
}

}  // namespace

// The whole of pulsegram-send: reports on out (the JSON summary, --help, --version, --dry-run's
// lines) and err (failures, warnings, progress); kRunWhole when every message was sent,
// kRunNotWhole when any was not.
int ProgramMain(int argc, const char* const* argv, std::FILE* out, std::FILE* err, bool errIsTerminal) {
    return RunProgram("pulsegram-send", ReadCommandLine, Send, argc, argv, out, err, errIsTerminal);
}

}  // namespace pulsegram
