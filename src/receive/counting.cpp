#include "receive/counting.h"

#include <algorithm>
#include <charconv>
#include <chrono>

#include "receive/message_lines.h"
#include "syslog/message/date_time.h"
#include "syslog/message/syslog_parser.h"
#include "syslog/verify/sequence_number.h"

namespace pulsegram {
namespace {

StreamCounts CountsOf(const std::string& key, const SequenceTracker& tracker) {
    return {key,
            tracker.Received(),
            tracker.Unique(),
            tracker.Missing(),
            tracker.Duplicates(),
            tracker.OutOfOrder(),
            tracker.OutOfRange(),
            tracker.TooLate()};
}

// Not received: the counter's own count, which has the unnumbered messages too.
void AddCounts(StreamCounts& sum, const StreamCounts& part) {
    sum.unique += part.unique;
    sum.missing += part.missing;
    sum.duplicates += part.duplicates;
    sum.outOfOrder += part.outOfOrder;
    sum.outOfRange += part.outOfRange;
    sum.tooLate += part.tooLate;
}

double Milliseconds(std::uint64_t microseconds) { return static_cast<double>(microseconds) / 1000; }

std::optional<LatencyCounts> LatencyOf(const LatencyHistogram& histogram) {
    if (histogram.Count() == 0) return std::nullopt;
    return LatencyCounts{histogram.Count(),
                         histogram.Negative(),
                         Milliseconds(histogram.Percentile(50)),
                         Milliseconds(histogram.Percentile(90)),
                         Milliseconds(histogram.Percentile(99)),
                         Milliseconds(histogram.Max())};
}

}  // namespace

MessageCounter::MessageCounter(StreamKey by, std::optional<std::uint64_t> expect, bool firstWord, MessageLines* lines)
    : by_(by), expect_(expect), firstWord_(firstWord), lines_(lines) {}

void MessageCounter::Add(std::string_view message, const Arrival& arrival) {
    lastArrival_ = std::chrono::steady_clock::now();
    if (received_++ == 0) firstArrival_ = lastArrival_;
    bytes_ += message.size();
    // The NUL that old syslogd ended a datagram with (Python's SysLogHandler still writes it) ends
    // the message and is no part of its text, as on a stream.
    if (!message.empty() && message.back() == '\0') message.remove_suffix(1);
    const SyslogRecord record = ParseSyslog(message);
    if (record.format == SyslogFormat::Raw) ++unparsed_;
    const std::optional<SequenceNumber> number = ReadSequenceNumber(record, firstWord_);
    if (lines_) lines_->Write(message, record, number ? std::optional(number->number) : std::nullopt, arrival);
    // The mark's send time is the sender's own, whatever a relay made of the header; a header's
    // stamp to the second says little of a latency of milliseconds.
    std::optional<std::int64_t> latency;
    if (number && number->sentMicroseconds)
        latency = CurrentMicrosecondsSince1970() - *number->sentMicroseconds;
    else if (record.timeStamp && record.timeStamp->fractionDigits > 0)
        if (const std::optional<std::int64_t> sent = UtcMicroseconds(*record.timeStamp))
            latency = CurrentMicrosecondsSince1970() - *sent;
    if (latency) latency_.Add(*latency);
    if (!number) {
        ++unnumbered_;
        return;
    }
    FindKey(record, *number, arrival);
    auto stream = streams_.find(key_);
    if (stream == streams_.end()) {
        if (streams_.size() >= kMostStreams) {
            ++unchecked_;
            return;
        }
        // A step's mark says how many messages the step has, which no --expect can.
        const bool step = by_ == StreamKey::Sender && number->offer;
        stream = streams_
                     .try_emplace(key_, Stream{SequenceTracker(step ? std::optional(number->offer->count) : expect_),
                                               step, step ? NewStep(*number) : nullptr})
                     .first;
        order_.push_back(&stream->first);
        if (step) ++steps_;
    }
    Stream& counted = stream->second;
    const bool wasComplete = counted.tracker.Complete();
    counted.tracker.Add(number->number);
    if (counted.tally) CountInStep(*counted.tally, *number, latency);
    if (!counted.step && !wasComplete && counted.tracker.Complete()) ++completeStreams_;
}

std::unique_ptr<MessageCounter::StepTally> MessageCounter::NewStep(const SequenceNumber& number) {
    if (steps_ >= kMostSteps) return nullptr;
    // The kit's stream is "RUN:STREAM", and a ramp's stream is its step.
    const std::size_t colon = number.stream.find(':');
    auto tally = std::make_unique<StepTally>();
    tally->run = number.stream.substr(0, colon);
    const std::string_view step = number.stream.substr(colon + 1);
    std::from_chars(step.data(), step.data() + step.size(), tally->step);
    tally->offer = *number.offer;
    tally->highestOfRun = &highestStep_[tally->run];
    return tally;
}

StepCounts MessageCounter::StepCountsOf(const StepTally& step, const StreamCounts& counts) {
    StepCounts out{step.run, step.step, step.offer, counts, step.late, std::nullopt, LatencyOf(step.latency)};
    if (counts.unique > 1 && step.lastSent > step.firstSent)
        out.sentRate =
            static_cast<double>(counts.unique - 1) * 1e6 / static_cast<double>(step.lastSent - step.firstSent);
    return out;
}

void MessageCounter::CountInStep(StepTally& step, const SequenceNumber& number, std::optional<std::int64_t> latency) {
    if (latency) step.latency.Add(*latency);
    if (number.sentMicroseconds) {
        step.firstSent = std::min(step.firstSent, *number.sentMicroseconds);
        step.lastSent = std::max(step.lastSent, *number.sentMicroseconds);
    }
    if (step.step < *step.highestOfRun)
        ++step.late;
    else
        *step.highestOfRun = step.step;
}

void MessageCounter::FindKey(const SyslogRecord& record, const SequenceNumber& number, const Arrival& arrival) {
    key_.clear();
    const auto appendFields = [&](std::initializer_list<std::string_view> fields) {
        // An absent field as RFC 5424 writes it.
        for (const std::string_view field : fields) {
            if (!key_.empty()) key_ += ' ';
            key_ += field.empty() ? "-" : field;
        }
    };
    switch (by_) {
        case StreamKey::Sender:
            // What the sender wrote, so that one receiver tells streams apart whatever relays they
            // came through and however many connections they took. The kit's run and stream name
            // themselves; loggen's thread and runid belong to its host. A meta sequenceId is its
            // process's own count, so the process is part of its stream; other numbers are the
            // program's, which may well run as a new process for every message (logger in a loop).
            if (number.mark == NumberMark::Pulsegram) {
                key_ = "pg:";
                key_ += number.stream;
            } else if (!number.stream.empty()) {
                appendFields({record.hostname, number.stream});
            } else if (number.mark == NumberMark::MetaSequenceId) {
                appendFields({record.hostname, record.appName, record.procId});
            } else {
                appendFields({record.hostname, record.appName});
            }
            break;
        case StreamKey::Peer: key_.append(arrival.peer); break;
        case StreamKey::All: break;
    }
}

bool MessageCounter::Complete() const {
    const std::size_t checked = streams_.size() - steps_;
    return checked > 0 && completeStreams_ == checked;
}

ReceiveCounts MessageCounter::CountsBesideStreams() const {
    ReceiveCounts counts;
    counts.total.received = received_;
    counts.unparsed = unparsed_;
    counts.unnumbered = unnumbered_;
    counts.unchecked = unchecked_;
    counts.bytes = bytes_;
    counts.latency = LatencyOf(latency_);
    return counts;
}

ReceiveCounts MessageCounter::Counts() const {
    ReceiveCounts counts = CountsBesideStreams();
    for (const std::string* key : order_) {
        const Stream& counted = streams_.at(*key);
        const SequenceTracker& tracker = counted.tracker;
        StreamCounts stream = CountsOf(*key, tracker);
        if (counted.tally) counts.steps.push_back(StepCountsOf(*counted.tally, stream));
        AddCounts(counts.total, stream);
        for (const NumberRange& range : tracker.MissingRanges())
            if (counts.missingRanges.size() < SequenceTracker::kRangesKept)
                counts.missingRanges.push_back({*key, range});
        counts.streams.push_back(std::move(stream));
    }
    if (streams_.empty() && expect_ && *expect_ > 0) {
        counts.total.missing = *expect_;
        counts.missingRanges.push_back({"", {1, *expect_}});
    }
    return counts;
}

ReceiveCounts MessageCounter::CountsSoFar() const {
    ReceiveCounts counts = CountsBesideStreams();
    for (const auto& [key, counted] : streams_) {
        StreamCounts stream = CountsOf(key, counted.tracker);
        stream.missing = counted.tracker.MissingSoFar();
        AddCounts(counts.total, stream);
    }
    return counts;
}

}  // namespace pulsegram
