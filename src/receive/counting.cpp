#include "receive/counting.h"

#include <chrono>

#include "receive/message_lines.h"
#include "syslog/sequence_number.h"
#include "syslog/syslog_parser.h"

namespace pulsegram {
namespace {

std::int64_t NowMicroseconds() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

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

void AddCounts(StreamCounts& sum, const StreamCounts& part) {
    sum.received += part.received;
    sum.unique += part.unique;
    sum.missing += part.missing;
    sum.duplicates += part.duplicates;
    sum.outOfOrder += part.outOfOrder;
    sum.outOfRange += part.outOfRange;
    sum.tooLate += part.tooLate;
}

double Milliseconds(std::uint64_t microseconds) { return static_cast<double>(microseconds) / 1000; }

}  // namespace

MessageCounter::MessageCounter(StreamKey by, std::optional<std::uint64_t> expect, MessageLines* lines)
    : by_(by), expect_(expect), lines_(lines) {}

void MessageCounter::Add(std::string_view message, const Arrival& arrival) {
    lastArrival_ = std::chrono::steady_clock::now();
    if (received_++ == 0) firstArrival_ = lastArrival_;
    bytes_ += message.size();
    const SyslogRecord record = ParseSyslog(message);
    if (record.format == SyslogFormat::Raw) ++unparsed_;
    const std::optional<std::uint64_t> number = ReadSequenceNumber(record);
    if (lines_) lines_->Write(message, record, number, arrival);
    // A stamp to the second says little of a latency of milliseconds.
    if (record.timeStamp && record.timeStamp->fractionDigits > 0)
        if (const std::optional<std::int64_t> sent = UtcMicroseconds(*record.timeStamp))
            latency_.Add(NowMicroseconds() - *sent);
    if (!number) {
        ++unnumbered_;
        return;
    }
    FindKey(record, arrival);
    auto stream = streams_.find(key_);
    if (stream == streams_.end()) {
        if (streams_.size() >= kMostStreams) {
            ++unchecked_;
            return;
        }
        stream = streams_.try_emplace(key_, expect_).first;
        order_.push_back(&stream->first);
    }
    const bool wasComplete = stream->second.Complete();
    stream->second.Add(*number);
    if (!wasComplete && stream->second.Complete()) ++completeStreams_;
}

void MessageCounter::FindKey(const SyslogRecord& record, const Arrival& arrival) {
    key_.clear();
    switch (by_) {
        case StreamKey::Sender:
            // The fields a sender sets, so that one receiver tells many machines' streams apart
            // whatever relays they came through; an absent one as RFC 5424 writes it.
            for (const std::string_view field : {record.hostname, record.appName, record.procId}) {
                if (!key_.empty()) key_ += ' ';
                key_ += field.empty() ? "-" : field;
            }
            break;
        case StreamKey::Peer: key_.append(arrival.peer); break;
        case StreamKey::All: break;
    }
}

std::uint64_t MessageCounter::MissingSoFar() const {
    std::uint64_t missing = 0;
    for (const auto& [key, tracker] : streams_) missing += tracker.MissingSoFar();
    return missing;
}

bool MessageCounter::Complete() const { return !streams_.empty() && completeStreams_ == streams_.size(); }

ReceiveCounts MessageCounter::Counts() const {
    ReceiveCounts counts;
    counts.unparsed = unparsed_;
    counts.unnumbered = unnumbered_;
    counts.unchecked = unchecked_;
    counts.bytes = bytes_;
    for (const std::string* key : order_) {
        const SequenceTracker& tracker = streams_.at(*key);
        StreamCounts stream = CountsOf(*key, tracker);
        AddCounts(counts.total, stream);
        for (const NumberRange& range : tracker.MissingRanges())
            if (counts.missingRanges.size() < SequenceTracker::kRangesKept) counts.missingRanges.push_back(range);
        counts.streams.push_back(std::move(stream));
    }
    // Unnumbered messages count as received too.
    counts.total.received = received_;
    if (streams_.empty() && expect_ && *expect_ > 0) {
        counts.total.missing = *expect_;
        counts.missingRanges.push_back({1, *expect_});
    }
    if (latency_.Count() > 0)
        counts.latency = LatencyCounts{latency_.Count(),
                                       latency_.Negative(),
                                       Milliseconds(latency_.Percentile(50)),
                                       Milliseconds(latency_.Percentile(90)),
                                       Milliseconds(latency_.Percentile(99)),
                                       Milliseconds(latency_.Max())};
    return counts;
}

}  // namespace pulsegram
