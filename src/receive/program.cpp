#include <fcntl.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "command_line/printable.h"
#include "command_line/program_frame.h"
#include "command_line/status_line.h"
#include "command_line/stop_signals.h"
#include "receive/counting.h"
#include "receive/event_loop.h"
#include "receive/message_lines.h"
#include "receive/options.h"
#include "receive/report.h"
#include "syslog/net/deadline.h"
#include "syslog/net/file_descriptor.h"
#include "syslog/net/tls_context.h"

namespace pulsegram {
namespace {

// What the process needs besides its connections: listeners, the epoll, standard streams, files.
constexpr rlim_t kSpareDescriptors = 64;
constexpr std::chrono::milliseconds kStatusInterval{250};

// Thousands of connections need as many descriptors, which a shell's soft limit of 1024 does not
// give; the hard limit is the process's own to take.
std::size_t ConnectionsTheSystemAllows() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1;
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) getrlimit(RLIMIT_NOFILE, &limit);
    }
    return limit.rlim_cur > kSpareDescriptors ? static_cast<std::size_t>(limit.rlim_cur - kSpareDescriptors) : 1;
}

int Receive(const ReceivePlan& plan, std::FILE* out, std::FILE* err, bool errIsTerminal) {
    FileDescriptor outputFile;
    if (!plan.output.empty()) {
        outputFile = FileDescriptor(open(plan.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
        if (!outputFile.Valid())
            throw EUsageError("Cannot open --output \"" + plan.output + "\": " + std::strerror(errno) + ".");
    }
    std::optional<MessageLines> lines;
    if (plan.lines != LineFormat::None) {
        if (outputFile.Valid())
            lines.emplace(plan.lines, outputFile.Get(), "--output \"" + plan.output + "\"");
        else
            lines.emplace(plan.lines, fileno(out), "standard output");
    }

    // Bad TLS files are found before anything listens.
    std::unique_ptr<const TlsServerContext> tls;
    if (plan.tls) {
        tls = std::make_unique<const TlsServerContext>(*plan.tls);
        for (const std::string& warning : tls->Warnings())
            std::fprintf(err, "pulsegram-receive: warning: %s\n", OneLine(warning).c_str());
    }
    std::vector<EventLoop::Listener> listeners;
    for (const ListenAddress& address : plan.listeners) listeners.push_back({address, OpenListener(address)});
    // Says when senders may start, to a person and to a script.
    if (!plan.quiet)
        for (const ListenAddress& address : plan.listeners)
            std::fprintf(err, "pulsegram-receive: listening on %s\n", ListenAddressText(address).c_str());
    std::fflush(err);

    StopOnSignals();
    MessageCounter counter(plan.by, plan.expect, plan.firstWord, lines ? &*lines : nullptr);
    const Deadline started = SteadyClock::now();
    LoopSettings settings;
    settings.maxMessageBytes = plan.maxSize;
    settings.maxConnections = std::min(plan.maxConnections, ConnectionsTheSystemAllows());
    settings.tls = tls.get();
    settings.handshakeTimeout = std::chrono::duration<double>(plan.handshakeTimeoutSeconds);
    if (plan.durationSeconds)
        settings.end = DeadlineAfter(std::chrono::duration<double>(*plan.durationSeconds), started);
    if (plan.idleTimeoutSeconds) settings.idleTimeout = std::chrono::duration<double>(*plan.idleTimeoutSeconds);
    if (lines) settings.afterReads = [&lines] { lines->Flush(); };
    EventLoop* running = nullptr;
    StatusLine status(err);
    const bool statusShown = errIsTerminal && !plan.quiet;
    const auto drawStatus = [&] {
        const double seconds = std::chrono::duration<double>(SteadyClock::now() - started).count();
        const std::uint64_t received = counter.Received();
        status.Draw(StatusText(received, seconds > 0 ? static_cast<double>(received) / seconds : 0,
                               counter.CountsSoFar().total.missing, running->Counts().openConnections));
    };
    if (statusShown) settings.ticks.push_back({kStatusInterval, drawStatus});
    // Each line's rate is its interval's own, so that a log shows when the flow fell rather than
    // a mean since the start that hides it.
    Deadline lastTold = started;
    std::uint64_t receivedTold = 0;
    const auto tellInterval = [&] {
        const Deadline now = SteadyClock::now();
        const std::uint64_t received = counter.Received();
        const ReceiveInterval interval{counter.CountsSoFar(), running->Counts(),
                                       std::chrono::duration<double>(now - started).count(),
                                       std::chrono::duration<double>(now - lastTold).count(), received - receivedTold};
        lastTold = now;
        receivedTold = received;
        // Standard output may be the same terminal.
        status.Clear();
        if (plan.json) {
            std::fprintf(out, "%s\n", JsonInterval(interval).c_str());
            std::fflush(out);
        } else {
            std::fprintf(err, "pulsegram-receive: %s\n", IntervalText(interval).c_str());
            std::fflush(err);
        }
        if (statusShown) drawStatus();
    };
    if (plan.statsIntervalSeconds)
        settings.ticks.push_back({std::chrono::duration<double>(*plan.statsIntervalSeconds), tellInterval});
    EventLoop loop(std::move(listeners), counter, std::move(settings), [&](const std::string& text) {
        status.Clear();
        std::fprintf(err, "pulsegram-receive: %s\n", OneLine(text).c_str());
    });
    running = &loop;
    // Lines that cannot be written end the run, which still gives its summary.
    bool linesLost = false;
    try {
        loop.Run();
        if (lines) lines->Flush();
    } catch (const ELinesUnwritten& error) {
        status.Clear();
        std::fprintf(err, "pulsegram-receive: %s\n", error.what());
        linesLost = true;
    }
    status.Clear();

    const ReceiveSummary summary{counter.Counts(), loop.Counts(), counter.Seconds()};
    std::fprintf(err, "pulsegram-receive: %s\n", SummaryText(summary).c_str());
    for (const StepCounts& step : summary.counts.steps)
        std::fprintf(err, "pulsegram-receive: %s\n", StepText(step).c_str());
    if (plan.json) std::fprintf(out, "%s\n", JsonSummary(summary).c_str());
    return linesLost || Faulty(summary) ? kRunNotWhole : kRunWhole;
}

}  // namespace

// The whole of pulsegram-receive: listens until the run ends, writes the message lines and the
// JSON summary on out (or the lines to --output), the summary line, faults and the status line on
// err; kRunWhole when nothing is missing or doubled, kRunNotWhole when something is or a listener
// could not be opened.
int ProgramMain(int argc, const char* const* argv, std::FILE* out, std::FILE* err, bool errIsTerminal) {
    return RunProgram("pulsegram-receive", ReadCommandLine, Receive, argc, argv, out, err, errIsTerminal);
}

}  // namespace pulsegram
