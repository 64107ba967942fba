/*
 * Turns the receiver's counts into what a person or a script reads: one-line texts for the
 * summary, the intervals, the ramp steps and the status line, and JSON objects for the summary and
 * the intervals. The private helpers each append a piece to a string the caller owns, so the final
 * and the running reports share wording and keys. JSON members are appended with a comma after
 * each, and CloseJsonObject then ends the object. Nothing is kept between calls. Faulty reads the
 * same counts to give the verdict that goes into the exit status.
 */
#include "receive/report.h"

#include <cstdio>
#include <optional>

#include "receive/json.h"

namespace pulsegram {
namespace {

using ull = unsigned long long;

// A span of zero gives a rate of 0 instead of a division by zero, whose inf or nan would be no
// valid JSON number. 400 messages in 2 seconds give 200.
double PerSecond(std::uint64_t count, double seconds) { return seconds > 0 ? static_cast<double>(count) / seconds : 0; }

// The name goes in unescaped, so it must be a plain literal. The comma stays behind for the next
// member or for CloseJsonObject.
void AppendNumber(std::string& out, const char* name, std::uint64_t value) {
    out += '"';
    out += name;
    out += "\":";
    out += std::to_string(value);
    out += ',';
}

// The format must take exactly one double, and the value must be finite, as JSON has no form for
// nan or inf.
void AppendReal(std::string& out, const char* name, double value, const char* format) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    out += '"';
    out += name;
    out += "\":";
    out += text;
    out += ',';
}

// Shared by the run's total, each stream and each step, so a key added here appears in all three.
void AppendStreamCounts(std::string& out, const StreamCounts& counts) {
    AppendNumber(out, "received", counts.received);
    AppendNumber(out, "unique", counts.unique);
    AppendNumber(out, "missing", counts.missing);
    AppendNumber(out, "duplicates", counts.duplicates);
    AppendNumber(out, "out_of_order", counts.outOfOrder);
    AppendNumber(out, "out_of_range", counts.outOfRange);
    AppendNumber(out, "too_late", counts.tooLate);
}

// A zero leaves no trace, which keeps the line of a run without trouble short. With two spaces,
// one more and up to 20 digits, the buffer has room for a name of 40 characters.
void AppendIfAny(std::string& out, const char* name, std::uint64_t value) {
    if (value == 0) return;
    char text[64];
    std::snprintf(text, sizeof text, "  %s %llu", name, static_cast<ull>(value));
    out += text;
}

// Unnumbered messages are among the received ones: 5 received with 5 unnumbered is false, 5 with 3
// is true.
bool AnyNumbered(const ReceiveCounts& counts) { return counts.total.received > counts.unnumbered; }

// "  unique 1000  missing 0  duplicates 0  out of order 0", or "  no numbered messages".
void AppendNumberedText(std::string& out, const ReceiveCounts& counts) {
    const StreamCounts& total = counts.total;
    if (AnyNumbered(counts)) {
        // The words take 47 characters and four counts at most 20 digits each, so the longest
        // line, 127 characters, fits.
        char text[200];
        std::snprintf(text, sizeof text, "  unique %llu  missing %llu  duplicates %llu  out of order %llu",
                      static_cast<ull>(total.unique), static_cast<ull>(total.missing),
                      static_cast<ull>(total.duplicates), static_cast<ull>(total.outOfOrder));
        out += text;
    } else {
        // Zeros would read as a clean run; nothing was counted at all.
        out += "  no numbered messages";
        // Missing can be above zero even here, as when --expect was given and no numbered message
        // came.
        AppendIfAny(out, "missing", total.missing);
    }
}

// "  latency ms p50 0.120 p99 0.450 max 1.200", or "  no latency measured" rather than zeros.
void AppendLatencyText(std::string& out, const std::optional<LatencyCounts>& latency) {
    if (!latency) {
        out += "  no latency measured";
        return;
    }
    char text[160];
    std::snprintf(text, sizeof text, "  latency ms p50 %.3f p99 %.3f max %.3f", latency->p50, latency->p99,
                  latency->max);
    out += text;
}

// Whatever went wrong ("kernel drops 12", ...), then the latencies or "no latency measured".
void AppendFaultsAndLatencyText(std::string& out, const ReceiveCounts& counts, const LoopCounts& loop) {
    // Some messages carried marks and others did not: those were not counted for loss.
    if (AnyNumbered(counts)) AppendIfAny(out, "unnumbered", counts.unnumbered);
    // Together with missing and duplicates, which AppendNumberedText prints, these are the counts
    // that Faulty tests. A fault added there needs a line here too, or the run would end as not
    // whole without saying why.
    AppendIfAny(out, "out of range", counts.total.outOfRange);
    AppendIfAny(out, "too late", counts.total.tooLate);
    AppendIfAny(out, "unchecked", counts.unchecked);
    AppendIfAny(out, "kernel drops", loop.kernelDrops);
    AppendIfAny(out, "oversize datagrams", loop.oversizeDatagrams);
    AppendIfAny(out, "broken connections", loop.brokenStreams);
    AppendIfAny(out, "cut off at the end", loop.cutOffAtEnd);
    AppendIfAny(out, "refused connections", loop.refusedConnections);
    AppendIfAny(out, "TLS failures", loop.failedHandshakes);
    AppendLatencyText(out, counts.latency);
}

// The messages' counts of the JSON objects, from "received" to "bytes".
void AppendMessageCounts(std::string& out, const ReceiveCounts& counts) {
    AppendStreamCounts(out, counts.total);
    AppendNumber(out, "unparsed", counts.unparsed);
    AppendNumber(out, "unnumbered", counts.unnumbered);
    AppendNumber(out, "unchecked", counts.unchecked);
    AppendNumber(out, "bytes", counts.bytes);
}

// What the loop has counted that it knows while the run goes; cut_off_at_end only the end tells.
void AppendLoopCounts(std::string& out, const LoopCounts& loop) {
    AppendNumber(out, "kernel_drops", loop.kernelDrops);
    AppendNumber(out, "oversize_datagrams", loop.oversizeDatagrams);
    AppendNumber(out, "connections", loop.connections);
    AppendNumber(out, "broken_connections", loop.brokenStreams);
    AppendNumber(out, "refused_connections", loop.refusedConnections);
    AppendNumber(out, "tls_failures", loop.failedHandshakes);
}

// "latency_ms" and its percentiles, null when nothing told when it was sent, and the comma after.
void AppendLatency(std::string& out, const std::optional<LatencyCounts>& latency) {
    if (!latency) {
        out += "\"latency_ms\":null,";
        return;
    }
    out += "\"latency_ms\":{";
    AppendNumber(out, "samples", latency->samples);
    AppendNumber(out, "negative", latency->negative);
    AppendReal(out, "p50", latency->p50, "%.3f");
    AppendReal(out, "p90", latency->p90, "%.3f");
    AppendReal(out, "p99", latency->p99, "%.3f");
    AppendReal(out, "max", latency->max, "%.3f");
    CloseJsonObject(out);
    // Closing the inner object leaves no comma after it, so one is added and the caller can go on
    // as after any other member.
    out += ',';
}

}  // namespace

// One count above zero is enough. Messages out of order, unparsed or unnumbered do not make a run
// faulty by themselves.
bool Faulty(const ReceiveSummary& summary) {
    const StreamCounts& total = summary.counts.total;
    const LoopCounts& loop = summary.loop;
    return total.missing > 0 || total.duplicates > 0 || total.outOfRange > 0 || total.tooLate > 0 ||
           summary.counts.unchecked > 0 || loop.kernelDrops > 0 || loop.oversizeDatagrams > 0 ||
           loop.brokenStreams > 0 || loop.cutOffAtEnd > 0 || loop.refusedConnections > 0 || loop.failedHandshakes > 0;
}

// The rate counts every message received, duplicates and unnumbered ones too: 1000 received in 2
// seconds is 500/s even if 10 were doubled.
std::string SummaryText(const ReceiveSummary& summary) {
    std::string out = "received " + std::to_string(summary.counts.total.received);
    AppendNumberedText(out, summary.counts);
    char text[160];
    std::snprintf(text, sizeof text, "  unparsed %llu  %.2f s  %.0f/s", static_cast<ull>(summary.counts.unparsed),
                  summary.seconds, PerSecond(summary.counts.total.received, summary.seconds));
    out += text;
    AppendFaultsAndLatencyText(out, summary.counts, summary.loop);
    return out;
}

// The received count runs from the start but the rate covers the interval alone: 1000 so far, 600
// of them in the last 2 seconds, reads "received 1000  300/s".
std::string IntervalText(const ReceiveInterval& interval) {
    const ReceiveCounts& counts = interval.counts;
    char text[160];
    std::snprintf(text, sizeof text, "%.2f s  received %llu  %.0f/s", interval.elapsedSeconds,
                  static_cast<ull>(counts.total.received), PerSecond(interval.received, interval.seconds));
    std::string out = text;
    AppendNumberedText(out, counts);
    // The buffer can be used again because out already holds a copy of its first text.
    std::snprintf(text, sizeof text, "  unparsed %llu", static_cast<ull>(counts.unparsed));
    out += text;
    AppendFaultsAndLatencyText(out, counts, interval.loop);
    return out;
}

std::string JsonSummary(const ReceiveSummary& summary) {
    const ReceiveCounts& counts = summary.counts;
    std::string out = "{";
    AppendMessageCounts(out, counts);
    AppendReal(out, "seconds", summary.seconds, "%.6f");
    AppendReal(out, "messages_per_second", PerSecond(counts.total.received, summary.seconds), "%.1f");
    AppendLoopCounts(out, summary.loop);
    AppendNumber(out, "cut_off_at_end", summary.loop.cutOffAtEnd);
    out += "\"missing_ranges\":[";
    // Elements carry their comma in front, from the second on, so an empty list comes out as []
    // and no comma trails before the bracket.
    for (std::size_t i = 0; i < counts.missingRanges.size(); ++i) {
        const StreamRange& missing = counts.missingRanges[i];
        out +=
            (i > 0 ? ",[" : "[") + std::to_string(missing.range.first) + "," + std::to_string(missing.range.last) + ",";
        if (missing.stream.empty())
            out += "null";
        else
            AppendJsonString(out, missing.stream);
        out += ']';
    }
    out += "],\"streams\":[";
    for (std::size_t i = 0; i < counts.streams.size(); ++i) {
        out += i > 0 ? ",{\"key\":" : "{\"key\":";
        // Keys are data, unlike the member names, so they go through AppendJsonString.
        AppendJsonString(out, counts.streams[i].key);
        out += ',';
        AppendStreamCounts(out, counts.streams[i]);
        CloseJsonObject(out);
    }
    out += "],\"steps\":[";
    for (std::size_t i = 0; i < counts.steps.size(); ++i) {
        const StepCounts& step = counts.steps[i];
        out += i > 0 ? ",{\"run\":" : "{\"run\":";
        AppendJsonString(out, step.run);
        out += ',';
        AppendNumber(out, "step", step.step);
        AppendNumber(out, "offered_rate", step.offer.rate);
        AppendNumber(out, "offered", step.offer.count);
        AppendStreamCounts(out, step.counts);
        AppendNumber(out, "late", step.late);
        // The null branch writes its own comma, to leave the string as AppendReal does.
        if (step.sentRate)
            AppendReal(out, "sent_rate", *step.sentRate, "%.1f");
        else
            out += "\"sent_rate\":null,";
        AppendLatency(out, step.latency);
        CloseJsonObject(out);
    }
    out += "],";
    AppendLatency(out, counts.latency);
    CloseJsonObject(out);
    return out;
}

// The leading "interval" member tells these objects from the summary, which goes to the same
// output. The message counts are totals so far; only the interval_ members cover the interval.
std::string JsonInterval(const ReceiveInterval& interval) {
    std::string out = "{\"interval\":true,";
    AppendReal(out, "elapsed_seconds", interval.elapsedSeconds, "%.6f");
    AppendReal(out, "interval_seconds", interval.seconds, "%.6f");
    AppendNumber(out, "interval_received", interval.received);
    AppendReal(out, "interval_messages_per_second", PerSecond(interval.received, interval.seconds), "%.1f");
    AppendMessageCounts(out, interval.counts);
    AppendLoopCounts(out, interval.loop);
    AppendNumber(out, "open_connections", interval.loop.openConnections);
    AppendLatency(out, interval.counts.latency);
    CloseJsonObject(out);
    return out;
}

std::string StepText(const StepCounts& step) {
    char text[400];
    // Unique is used so that duplicates cannot hide a loss: 100 offered and 100 received with 2
    // doubled is 98 unique, 2 lost. The test keeps the unsigned subtraction from wrapping when
    // more arrived than was offered.
    const std::uint64_t lost = step.offer.count > step.counts.unique ? step.offer.count - step.counts.unique : 0;
    // A step that offered nothing shows 0 % rather than dividing by zero. Text beyond the buffer
    // is cut off, so a very long run name would cost the line its end.
    std::snprintf(text, sizeof text, "step %u of run %s: offered %llu at %llu/s, arrived %llu, lost %llu (%.2f %%)",
                  step.step, step.run.c_str(), static_cast<ull>(step.offer.count), static_cast<ull>(step.offer.rate),
                  static_cast<ull>(step.counts.unique), static_cast<ull>(lost),
                  step.offer.count > 0 ? 100.0 * static_cast<double>(lost) / static_cast<double>(step.offer.count) : 0);
    std::string out = text;
    AppendIfAny(out, "duplicates", step.counts.duplicates);
    AppendIfAny(out, "out of order", step.counts.outOfOrder);
    AppendIfAny(out, "late", step.late);
    if (step.sentRate) {
        std::snprintf(text, sizeof text, "  sent at %.0f/s", *step.sentRate);
        out += text;
    }
    AppendLatencyText(out, step.latency);
    return out;
}

// The caller works out the rate; the local buffer is copied into the returned string.
std::string StatusText(std::uint64_t received, double perSecond, std::uint64_t missing, std::size_t connections) {
    char text[160];
    std::snprintf(text, sizeof text, "received %llu  %.0f/s  missing %llu  connections %zu", static_cast<ull>(received),
                  perSecond, static_cast<ull>(missing), connections);
    return text;
}

}  // namespace pulsegram
