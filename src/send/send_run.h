#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "send/message_source.h"
#include "send/packet_maker.h"
#include "send/report.h"
#include "syslog/transport/transport.h"

namespace pulsegram {

// What a run tells as it goes.
class RunObserver {
public:
    virtual ~RunObserver() = default;
    // Something went wrong, in text (the library's words): a message refused or lost, a
    // connection that failed or broke, a close that was not confirmed, the input unreadable.
    virtual void Failed(const std::string& text) = 0;
    // Called after every batch and while waiting for the schedule or a reconnect.
    virtual void Progress(const RunSummary& sofar, std::optional<std::uint64_t> remaining) = 0;
};

struct RunSettings {
    // What failures of the transport are said to come from, as "tcp 127.0.0.1:5514"; empty
    // for none (a dry run).
    std::string destination;
    double rate = 0;
    // A replayed log's lines go at the gaps between their time stamps divided by this; 0 for none.
    double replaySpeed = 0;
    std::chrono::duration<double> giveUp{10};
    // How long the receiver has at the end to confirm the close.
    std::chrono::duration<double> closeTimeout{5};
    // No message is taken after this long from the start.
    std::optional<std::chrono::duration<double>> duration;
    // The transport prints what it is given instead of sending it: the summary says "printed".
    bool dryRun = false;
};

struct RunResult {
    RunSummary summary;
    // Why the input stopped early, if it did.
    std::optional<std::string> inputError;
    // A stop was requested (Ctrl-C): the run ended at once, without the messages still to come.
    bool stopped = false;
};

// Sends every text of source through transport, in batches as large as the schedule allows,
// and counts what was sent and what failed. A message the transport refuses or loses is counted
// as failed and the run goes on; a message that was not written waits, with those after it,
// until the transport is ready again (a stream reconnects after its back-off). When the
// transport has failed for the give-up time without a batch going through whole, the messages
// not yet sent that the source knows of are counted as failed without being tried. At the end
// the transport's Finish confirms what it can. A requested stop (StopRequested) ends the run at
// once: no wait is made after it, the close's neither.
RunResult RunSend(MessageSource& source, PacketMaker& maker, Transport& transport, const RunSettings& settings,
                  RunObserver& observer);

// What one of several runs that go at once has of its own.
struct RunParts {
    MessageSource& source;
    PacketMaker& maker;
    Transport& transport;
    RunObserver& observer;
};

// Runs each of parts as RunSend does, all at once, on at most threads threads: each thread takes
// its share of the runs in turns, a batch at a time, and waits only when none of them has
// anything to do. More threads than cores would only take turns on the cores, and would take
// them from a receiver on the same machine. The runs of a thread close together, within one close
// time, once all of them have ended. Returns each run's result, in the order of parts.
std::vector<RunResult> RunSendAll(std::span<const RunParts> parts, const RunSettings& settings, std::size_t threads);

// Adds up the progress of runs that go at once, on several threads, and tells the sum to one
// observer, one call at a time.
class CombinedObserver {
public:
    CombinedObserver(RunObserver& out, std::size_t runs);
    // The observer of one of the runs.
    RunObserver& Of(std::size_t run) { return parts_[run]; }

private:
    class Part : public RunObserver {
    public:
        Part(CombinedObserver& whole, std::size_t run) : whole_(whole), run_(run) {}
        void Failed(const std::string& text) override;
        void Progress(const RunSummary& sofar, std::optional<std::uint64_t> remaining) override;

    private:
        CombinedObserver& whole_;
        std::size_t run_;
    };

    RunObserver& out_;
    std::mutex mutex_;
    std::vector<Part> parts_;
    std::vector<RunSummary> sofar_;
    std::vector<std::optional<std::uint64_t>> remaining_;
};

// What runs that went at once did, added up: their counts summed, the longest of their times
// (the caller knows the whole run's), the first input error, and whether any was stopped.
RunResult Combined(const std::vector<RunResult>& results);

}  // namespace pulsegram
