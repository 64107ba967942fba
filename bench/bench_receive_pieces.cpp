// The cost per message of the receiving side's pieces on a stream of pulsegram-send's messages,
// against the least any receiver does with the same bytes: find each message's end with memchr.
// Three ways: the deframer alone under LF framing and under octet counting, and the deframer with
// the parser, the sequence number and the stream's accounts, which is a receiver's whole work per
// message but for its output.
//
// Then memory: what a thousand connections hold that each announced a frame of the whole limit
// and sent 100 bytes of it, against what the announced lengths would take; and the resident
// memory of a stream's accounts after 50 million numbers, against the 8 KiB of their window.
//
// The bytes are fed in 64 KiB reads, as a receiver reads them; each way runs in blocks that
// alternate with blocks of the baseline, and the figures are medians of the ratio block by block.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench_support.h"
#include "resident_memory.h"
#include "syslog/framing/stream_deframer.h"
#include "syslog/framing/stream_framer.h"
#include "syslog/message/rfc5424_message.h"
#include "syslog/message/sequence_mark.h"
#include "syslog/message/syslog_parser.h"
#include "syslog/verify/sequence_number.h"
#include "syslog/verify/sequence_tracker.h"

namespace {

using namespace pulsegram;

constexpr std::size_t kMessages = 20000;
constexpr std::size_t kReadBytes = 65536;
constexpr int kRounds = 200;

std::string Stream(Framing framing) {
    Rfc5424Message message;
    message.SetHostname("ws01.example.com");
    message.SetAppName("pulsegram");
    message.SetProcId("4242");
    std::string stream;
    std::string text;
    for (std::size_t n = 1; n <= kMessages; ++n) {
        // Numbered as pulsegram-send --sequence numbers them.
        text.clear();
        AppendSequenceMark(text, n, "5f3a09c2", 1, 1765771234567890);
        message.SetMsg(text + "benchmark message sent over the loopback interface");
        AppendFrame(stream, message.BuildPacket(), framing);
    }
    return stream;
}

// Nanoseconds per message of one pass over the stream in reads.
double Measure(const std::string& stream, const std::function<void(std::string_view)>& read) {
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t at = 0; at < stream.size(); at += kReadBytes)
        read(std::string_view(stream).substr(at, kReadBytes));
    const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count() / kMessages;
}

}  // namespace

void MeasureMemory() {
    using pulsegram::bench::ResidentBytes;
    constexpr std::size_t kConnections = 1000;
    const std::string announced = std::to_string(kDefaultMaxMessageBytes) + " " + std::string(100, 'x');
    std::vector<std::string_view> messages;
    const std::size_t before = ResidentBytes();
    std::vector<StreamDeframer> deframers(kConnections);
    for (StreamDeframer& deframer : deframers) deframer.Feed(announced, messages);
    const double held = static_cast<double>(ResidentBytes() - before) / kConnections;
    std::printf("a connection that announced %zu bytes and sent 100 holds %.0f bytes; ratio to the announced %.4f\n",
                kDefaultMaxMessageBytes, held, held / static_cast<double>(kDefaultMaxMessageBytes));

    const std::size_t counting = ResidentBytes();
    SequenceTracker tracker(std::nullopt);
    for (std::uint64_t n = 1; n <= 50000000; ++n) tracker.Add(n % 1000 == 0 ? n - 500 : n);
    std::printf("accounts of 50,000,000 numbers (%llu duplicates) take %zu bytes; their window is %llu bytes\n",
                static_cast<unsigned long long>(tracker.Duplicates()), ResidentBytes() - counting,
                static_cast<unsigned long long>(SequenceTracker::kDefaultWindow / 8));
}

int main() {
    MeasureMemory();
    const std::string lines = Stream(Framing::NonTransparent);
    const std::string counted = Stream(Framing::OctetCounting);

    std::size_t found = 0;
    std::string carry;
    // The baseline: message ends found with memchr, the bytes cut between reads kept.
    const auto baseline = [&](std::string_view read) {
        const char* position = read.data();
        const char* const end = position + read.size();
        while (const char* lineFeed = static_cast<const char*>(std::memchr(position, '\n', end - position))) {
            ++found;
            carry.clear();
            position = lineFeed + 1;
        }
        carry.append(position, end);
    };

    std::vector<std::string_view> messages;
    StreamDeframer lineDeframer;
    StreamDeframer countedDeframer;
    const auto deframeLines = [&](std::string_view read) {
        messages.clear();
        lineDeframer.Feed(read, messages);
        found += messages.size();
    };
    const auto deframeCounted = [&](std::string_view read) {
        messages.clear();
        countedDeframer.Feed(read, messages);
        found += messages.size();
    };
    StreamDeframer wholeDeframer;
    SequenceTracker tracker(std::nullopt);
    std::uint64_t offset = 0;
    const auto whole = [&](std::string_view read) {
        messages.clear();
        wholeDeframer.Feed(read, messages);
        for (const std::string_view message : messages) {
            const std::optional<SequenceNumber> number = ReadSequenceNumber(ParseSyslog(message));
            if (!number) continue;
            // Each pass numbers on from the last, as a long run would.
            tracker.Add(offset + number->number);
            if (number->number == kMessages) offset += kMessages;
        }
    };

    const struct {
        const char* name;
        const std::string& stream;
        std::function<void(std::string_view)> read;
    } ways[] = {
        {"deframe, LF framing", lines, deframeLines},
        {"deframe, octet counting", counted, deframeCounted},
        {"deframe + parse + number + accounts", counted, whole},
    };
    std::printf("%zu RFC 5424 messages of about %zu bytes in %zu-byte reads, %d rounds\n", kMessages,
                lines.size() / kMessages, kReadBytes, kRounds);
    for (const auto& way : ways) {
        std::vector<double> costs, baselines, ratios;
        for (int round = 0; round < kRounds; ++round) {
            const double base = Measure(lines, baseline);
            const double cost = Measure(way.stream, way.read);
            baselines.push_back(base);
            costs.push_back(cost);
            ratios.push_back(cost / base);
        }
        std::printf("%-36s: %6.1f ns a message (%5.1f million/s); memchr baseline %5.1f ns; ratio %.2f\n", way.name,
                    pulsegram::bench::Median(costs), 1e3 / pulsegram::bench::Median(costs),
                    pulsegram::bench::Median(baselines), pulsegram::bench::Median(ratios));
    }
    if (tracker.Missing() != 0 || tracker.Duplicates() != 0 || tracker.Unique() != tracker.Received()) {
        std::fprintf(stderr, "the accounts are wrong: %llu missing, %llu duplicates\n",
                     static_cast<unsigned long long>(tracker.Missing()),
                     static_cast<unsigned long long>(tracker.Duplicates()));
        return 1;
    }
    std::printf("(%zu messages found in all)\n", found);
    return 0;
}
