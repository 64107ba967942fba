#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "receive/counting_choices.h"
#include "receive/listen_address.h"
#include "syslog/verify/latency_histogram.h"
#include "syslog/verify/sequence_number.h"
#include "syslog/verify/sequence_tracker.h"

namespace pulsegram {

class MessageLines;
struct SyslogRecord;

// Where and when a message came from.
struct Arrival {
    // "127.0.0.1:40000", "[::1]:40000".
    std::string_view peer;
    ListenTransport transport = ListenTransport::Udp;
};

struct StreamCounts {
    std::string key;
    std::uint64_t received = 0;
    std::uint64_t unique = 0;
    std::uint64_t missing = 0;
    std::uint64_t duplicates = 0;
    std::uint64_t outOfOrder = 0;
    // 0 or above --expect, and below a moving window: numbers that cannot be placed.
    std::uint64_t outOfRange = 0;
    std::uint64_t tooLate = 0;
};

struct LatencyCounts {
    std::uint64_t samples = 0;
    // The sender's clock ahead of ours.
    std::uint64_t negative = 0;
    double p50 = 0, p90 = 0, p99 = 0, max = 0;
};

// A step of a rate ramp (pulsegram-ramp): a stream whose marks carry what the step offered, so
// that its messages are expected whole, its own latency is kept, and what came after a later
// step of its run had begun is told apart as late.
struct StepCounts {
    // The ramp's run id, and the step from 1.
    std::string run;
    std::uint32_t step = 0;
    StepOffer offer;
    StreamCounts counts;
    // Of the step's messages, those that came after a later step's first message.
    std::uint64_t late = 0;
    // The rate the sender's marks say the messages that came went at, from the first send time
    // to the last; none for fewer than two.
    std::optional<double> sentRate;
    std::optional<LatencyCounts> latency;
};

// Numbers missing from a stream; the stream is empty when --expect was given and no numbered
// message came at all.
struct StreamRange {
    std::string stream;
    NumberRange range;
};

// What a run received, as its summary tells it.
struct ReceiveCounts {
    StreamCounts total;
    // Messages that are neither RFC 5424 nor RFC 3164, kept as raw text.
    std::uint64_t unparsed = 0;
    // Messages without a number, which no stream counts.
    std::uint64_t unnumbered = 0;
    // Numbered messages of streams beyond the limit of streams, whose numbers were not checked.
    std::uint64_t unchecked = 0;
    std::uint64_t bytes = 0;
    std::vector<StreamRange> missingRanges;
    std::vector<StreamCounts> streams;
    // The streams that are steps of a ramp, in the order they first came.
    std::vector<StepCounts> steps;
    std::optional<LatencyCounts> latency;
};

// Takes each message as it arrives: writes its line, reads its number and counts it in its
// stream. Nothing of a message is kept once it is counted; per stream, its tracker's bits.
class MessageCounter {
public:
    // Streams beyond this are not checked, so that senders that make up keys (a host name per
    // message) cannot grow the memory without end.
    static constexpr std::size_t kMostStreams = 10000;
    // Each step keeps its own latencies (58 KiB); a ramp's steps beyond this are counted as
    // plain streams, expected whole but without a latency or late arrivals of their own.
    static constexpr std::size_t kMostSteps = 256;

    // Each message's line to lines, unless it is null. firstWord: a bare decimal first word of the
    // text is a number too (syslog/sequence_number).
    MessageCounter(StreamKey by, std::optional<std::uint64_t> expect, bool firstWord, MessageLines* lines);

    void Add(std::string_view message, const Arrival& arrival);

    std::uint64_t Received() const { return received_; }
    // When the last message came; the clock's epoch before the first.
    std::chrono::steady_clock::time_point LastArrival() const { return lastArrival_; }
    // From the first message's arrival to the last's; 0 for fewer than two.
    double Seconds() const { return std::chrono::duration<double>(lastArrival_ - firstArrival_).count(); }
    // Every stream seen has brought 1..expected; false before the first. The steps of a ramp do
    // not count: their receiver cannot know how many steps are still to come.
    bool Complete() const;
    ReceiveCounts Counts() const;
    // The counts while the run goes: missing only below the highest number each stream has
    // brought, since the numbers above may yet come; neither the streams nor the missing ranges,
    // which the summary tells once.
    ReceiveCounts CountsSoFar() const;

private:
    struct StepTally {
        std::string run;
        std::uint32_t step = 0;
        StepOffer offer;
        LatencyHistogram latency;
        std::int64_t firstSent = INT64_MAX;
        std::int64_t lastSent = INT64_MIN;
        std::uint64_t late = 0;
        // The run's entry of highestStep_.
        std::uint32_t* highestOfRun = nullptr;
    };
    struct Stream {
        SequenceTracker tracker;
        // Its marks carry a step's offer.
        bool step = false;
        // Its own counts as a step, while there is room for them.
        std::unique_ptr<StepTally> tally;
    };

    // What Counts and CountsSoFar share: everything but the streams' own counts.
    ReceiveCounts CountsBesideStreams() const;
    void FindKey(const SyslogRecord& record, const SequenceNumber& number, const Arrival& arrival);
    // The step's tally of a new stream whose mark carries an offer, while there is room for one.
    std::unique_ptr<StepTally> NewStep(const SequenceNumber& number);
    void CountInStep(StepTally& step, const SequenceNumber& number, std::optional<std::int64_t> latency);
    static StepCounts StepCountsOf(const StepTally& step, const StreamCounts& counts);

    StreamKey by_;
    std::optional<std::uint64_t> expect_;
    bool firstWord_;
    MessageLines* lines_;
    std::unordered_map<std::string, Stream> streams_;
    std::size_t steps_ = 0;
    // The highest step that has come of each ramp's run: a lower step's message after it is late.
    std::unordered_map<std::string, std::uint32_t> highestStep_;
    std::vector<const std::string*> order_;
    std::string key_;
    LatencyHistogram latency_;
    std::uint64_t received_ = 0;
    // Asked after every read, so kept rather than found by going through the streams; a stream,
    // once complete, stays so.
    std::size_t completeStreams_ = 0;
    std::uint64_t unparsed_ = 0;
    std::uint64_t unnumbered_ = 0;
    std::uint64_t unchecked_ = 0;
    std::uint64_t bytes_ = 0;
    std::chrono::steady_clock::time_point firstArrival_;
    std::chrono::steady_clock::time_point lastArrival_;
};

}  // namespace pulsegram
