#include "send/report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "syslog/id_exception.h"

namespace pulsegram {

RunSummary& operator+=(RunSummary& sum, const RunSummary& part) {
    sum.sent += part.sent;
    sum.failed += part.failed;
    sum.unconfirmed += part.unconfirmed;
    sum.bytes += part.bytes;
    sum.seconds = std::max(sum.seconds, part.seconds);
    sum.askedRate += part.askedRate;
    sum.achievedRate += part.achievedRate;
    sum.replaySpeed = std::max(sum.replaySpeed, part.replaySpeed);
    if (part.rateHeld) sum.rateHeld = sum.rateHeld.value_or(true) && *part.rateHeld;
    sum.printed = sum.printed || part.printed;
    if (part.seed) sum.seed = part.seed;
    return sum;
}

std::string SystemWords(const std::exception_ptr& failure) {
    try {
        // Rethrowing is how the type behind the pointer is found, so failure must not be null. An
        // exception that is neither type caught here passes on to the caller.
        std::rethrow_exception(failure);
    } catch (const EIdSocketError& error) {
        return error.SystemText();
    } catch (const std::exception& error) {
        return error.what();
    }
}

namespace {

// Gives 0 when no time has passed, as a division by zero would put inf or nan into the JSON.
double PerSecond(std::uint64_t count, double seconds) { return seconds > 0 ? static_cast<double>(count) / seconds : 0; }

const char* SentWord(const RunSummary& summary) { return summary.printed ? "printed" : "sent"; }

const char* HeldWords(const RunSummary& summary) {
    return !summary.rateHeld ? "" : *summary.rateHeld ? ", held" : ", not held";
}

}  // namespace

std::string JsonSummary(const RunSummary& summary) {
    char asked[32] = "null";
    if (summary.askedRate > 0) std::snprintf(asked, sizeof asked, "%.1f", summary.askedRate);
    const bool scheduled = summary.askedRate > 0 || summary.replaySpeed > 0;
    const char* held = scheduled && summary.rateHeld ? (*summary.rateHeld ? "true" : "false") : "null";
    char seed[24] = "null";
    if (summary.seed) std::snprintf(seed, sizeof seed, "%llu", static_cast<unsigned long long>(*summary.seed));
    char speed[48] = "";
    if (summary.replaySpeed > 0) std::snprintf(speed, sizeof speed, ",\"replay_speed\":%g", summary.replaySpeed);
    char text[480];
    std::snprintf(text, sizeof text,
                  "{\"%s\":%llu,\"failed\":%llu,\"unconfirmed\":%llu,\"seconds\":%.6f,\"messages_per_second\":%.1f,"
                  "\"bytes\":%llu,\"bytes_per_second\":%.1f,\"asked_rate\":%s,\"rate_held\":%s,\"seed\":%s%s}",
                  SentWord(summary), static_cast<unsigned long long>(summary.sent),
                  static_cast<unsigned long long>(summary.failed), static_cast<unsigned long long>(summary.unconfirmed),
                  summary.seconds, PerSecond(summary.sent, summary.seconds),
                  static_cast<unsigned long long>(summary.bytes), PerSecond(summary.bytes, summary.seconds), asked,
                  held, seed, speed);
    return text;
}

std::string SummaryText(const RunSummary& summary) {
    char unconfirmed[48] = "";
    if (summary.unconfirmed > 0)
        std::snprintf(unconfirmed, sizeof unconfirmed, "  unconfirmed %llu",
                      static_cast<unsigned long long>(summary.unconfirmed));
    char asked[64] = "";
    if (summary.askedRate > 0)
        std::snprintf(asked, sizeof asked, " of %.0f/s asked%s", summary.askedRate, HeldWords(summary));
    else if (summary.replaySpeed > 0)
        std::snprintf(asked, sizeof asked, " at %gx the log's pace%s", summary.replaySpeed, HeldWords(summary));
    char seed[32] = "";
    if (summary.seed) std::snprintf(seed, sizeof seed, "  seed %llu", static_cast<unsigned long long>(*summary.seed));
    char text[440];
    std::snprintf(text, sizeof text, "%s %llu  failed %llu%s  %.2f s  %.0f/s%s  %llu bytes  %.2f MB/s%s",
                  SentWord(summary), static_cast<unsigned long long>(summary.sent),
                  static_cast<unsigned long long>(summary.failed), unconfirmed, summary.seconds,
                  PerSecond(summary.sent, summary.seconds), asked, static_cast<unsigned long long>(summary.bytes),
                  PerSecond(summary.bytes, summary.seconds) / 1e6, seed);
    return text;
}

std::string RateNotHeldText(const RunSummary& summary) {
    char text[160];
    if (summary.askedRate == 0) {
        std::snprintf(text, sizeof text,
                      "The log's pace at %gx was not held: the replay fell behind and went on from where it was.",
                      summary.replaySpeed);
        return text;
    }
    std::snprintf(text, sizeof text, "The rate asked, %.0f/s, was not held: %.0f/s.", summary.askedRate,
                  PerSecond(summary.sent, summary.seconds));
    return text;
}

std::string ProgressText(const RunSummary& sofar, std::optional<std::uint64_t> remaining) {
    // Failed messages count towards the pace, since they too are no longer among the remaining.
    const double rate = PerSecond(sofar.sent + sofar.failed, sofar.seconds);
    char text[160];
    int length =
        std::snprintf(text, sizeof text, "sent %llu  failed %llu  %.0f/s", static_cast<unsigned long long>(sofar.sent),
                      static_cast<unsigned long long>(sofar.failed), rate);
    if (remaining && rate > 0) {
        // Rounded up, so that the time left reads 0:00 only when nothing remains: 1250 messages at
        // 500/s take 2.5 s and show as 0:03. Minutes do not roll over into hours, so 3700 s show
        // as 61:40.
        const auto seconds = static_cast<unsigned long long>(std::ceil(static_cast<double>(*remaining) / rate));
        std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length), "  left %llu:%02llu", seconds / 60,
                      seconds % 60);
    }
    return text;
}

}  // namespace pulsegram
