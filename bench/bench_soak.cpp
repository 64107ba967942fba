// A million sends through the send command, mixing a good destination on 127.0.0.1, a port
// text the integer-text rule refuses, a port out of range and, once in a thousand calls, a
// host name that the resolver cannot know. Each outcome is checked as it happens: a success
// gives exactly one datagram at the receiver and one row, a failure neither, and every status
// text is exact. Afterwards: the process holds the same descriptors as before (one sender
// socket for the whole run, every datagram from one source port), and resident memory grew by
// about what the stored rows hold. Prints the figures; exits non-zero when a check fails.
#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <set>
#include <string>

#include "logic/row_store.h"
#include "logic/send_command.h"
#include "resident_memory.h"
#include "support/udp_receiver.h"

namespace {

using namespace std::chrono_literals;
using pulsegram::MessageFields;
using pulsegram::SendOutcome;
using pulsegram::testing::UdpReceiver;

constexpr long kCalls = 1'000'000;
constexpr long kUnknownHostEvery = 1'000;  // so at most 1,000 lookups reach the resolver

int failures = 0;

void Expect(bool condition, const std::string& what) {
    if (condition) return;
    if (++failures <= 10) std::fprintf(stderr, "FAILED: %s\n", what.c_str());
}

// Descriptors of this process, and how many of them are sockets.
struct Descriptors {
    int all = 0;
    int sockets = 0;
};

Descriptors OpenDescriptors() {
    Descriptors counted;
    DIR* folder = opendir("/proc/self/fd");
    const int own = dirfd(folder);
    while (const dirent* entry = readdir(folder)) {
        if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == own) continue;
        ++counted.all;
        char target[256] = {};
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        if (readlink(link.c_str(), target, sizeof target - 1) > 0 && std::string(target).starts_with("socket:"))
            ++counted.sockets;
    }
    closedir(folder);
    return counted;
}

// What a row would take with texts of its own: each text with its length prefix, a sub-item count
// and a row id. The store shares repeated texts, so its rows take less.
std::size_t StoredRowBytes(const pulsegram::LogRow& row) {
    const auto field = [](const std::string& text) { return text.size() + (text.size() < 128 ? 1 : 2); };
    std::size_t bytes = 1 + sizeof(pulsegram::RowStore::RowId);
    for (const std::string& text : row.texts) bytes += field(text);
    return bytes;
}

}  // namespace

int main() {
    std::setlocale(LC_ALL, "");  // as the program does: the row's date-time follows the locale
    UdpReceiver receiver;
    pulsegram::TIdSysLog sender;
    sender.SetBroadcastEnabled(true);
    sender.SetActive(true);
    pulsegram::RowStore rows;

    const std::string message = "soak: one more message for the log";
    const MessageFields good{"127.0.0.1", receiver.PortText(), "Syslogd", "Debug", message};
    MessageFields refusedPort = good;
    refusedPort.port = "51 4";
    MessageFields portOutOfRange = good;
    portOutOfRange.port = "65536";
    MessageFields unknownHost = good;

    const std::string sent = "SysLog message sent.";
    const std::string notAnInteger = "Sending SysLog Error : '51 4' is not a valid integer value";
    const std::string rangeError = "Sending SysLog Error : Range check error";
    const std::string hostNotFound = "Sending SysLog Error : Socket Error # 11001\r\nHost not found.";

    // One send of each kind first, so that the allocator, the locale and the resolver hold
    // what they keep for the run before memory is measured.
    unknownHost.destination = "pulsegram-soak-warm-up.invalid";
    for (const MessageFields* fields :
         std::initializer_list<const MessageFields*>{&good, &refusedPort, &portOutOfRange, &unknownHost})
        pulsegram::SendCurrentMessage(*fields, sender);
    while (receiver.Receive(200ms)) {
    }

    const Descriptors descriptorsBefore = OpenDescriptors();
    const long residentBefore = static_cast<long>(pulsegram::bench::ResidentBytes() / 1024);
    long goodSends = 0, refused = 0, outOfRange = 0, lookups = 0, datagrams = 0;
    std::size_t rowBytes = 0;
    double lookupSeconds = 0;
    std::set<std::uint16_t> sourcePorts;
    const auto start = std::chrono::steady_clock::now();
    for (long call = 0; call < kCalls; ++call) {
        const MessageFields* fields;
        const std::string* status;
        if (call % kUnknownHostEvery == kUnknownHostEvery - 1) {
            unknownHost.destination = "pulsegram-soak-" + std::to_string(call) + ".invalid";
            fields = &unknownHost;
            status = &hostNotFound;
            ++lookups;
        } else if (call % 3 == 0) {
            fields = &good;
            status = &sent;
        } else if (call % 3 == 1) {
            fields = &refusedPort;
            status = &notAnInteger;
            ++refused;
        } else {
            fields = &portOutOfRange;
            status = &rangeError;
            ++outOfRange;
        }

        const auto callStart = std::chrono::steady_clock::now();
        SendOutcome outcome = pulsegram::SendCurrentMessage(*fields, sender);
        if (fields == &unknownHost)
            lookupSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - callStart).count();
        Expect(outcome.statusText == *status, "call " + std::to_string(call) + " status: " + outcome.statusText);
        if (fields == &good) {
            ++goodSends;
            const auto datagram = receiver.Receive(2s);
            Expect(datagram.has_value(), "call " + std::to_string(call) + ": no datagram");
            if (datagram) {
                ++datagrams;
                sourcePorts.insert(datagram->sourcePort);
                Expect(datagram->bytes.ends_with(" " + message), "call " + std::to_string(call) + ": payload");
            }
            Expect(outcome.row.has_value(), "call " + std::to_string(call) + ": no row");
            if (outcome.row) {
                rowBytes += StoredRowBytes(*outcome.row);
                rows.PushFront(*outcome.row);
            }
        } else {
            Expect(!outcome.row.has_value(), "call " + std::to_string(call) + ": a row for a failure");
        }
        // Nothing may be waiting now: neither a second datagram of a success nor one of a failure.
        if (receiver.Receive(0ms)) {
            ++datagrams;
            Expect(false, "call " + std::to_string(call) + ": a datagram too many");
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    while (receiver.Receive(500ms)) {
        ++datagrams;
        Expect(false, "a late datagram");
    }
    const Descriptors descriptorsAfter = OpenDescriptors();
    const long residentAfter = static_cast<long>(pulsegram::bench::ResidentBytes() / 1024);

    Expect(descriptorsAfter.all == descriptorsBefore.all && descriptorsAfter.sockets == descriptorsBefore.sockets,
           "descriptors changed");
    Expect(sourcePorts.size() == 1, "datagrams came from " + std::to_string(sourcePorts.size()) + " source ports");
    Expect(datagrams == goodSends && static_cast<long>(rows.Size()) == goodSends, "datagram or row count");
    const double grownBytes = static_cast<double>(residentAfter - residentBefore) * 1024;
    const double perRow = grownBytes / static_cast<double>(rows.Size());
    const double rowBytesEach = static_cast<double>(rowBytes) / static_cast<double>(rows.Size());
    // The row store grows in 2 MiB slabs of pages: a slab or two of slack, nothing per failed
    // call.
    Expect(grownBytes <= static_cast<double>(rowBytes) + 4.0 * (1 << 20), "memory grew beyond the rows");

    std::printf("calls:                    %ld in %.1f s (%.0f calls/s)\n", kCalls, seconds,
                static_cast<double>(kCalls) / seconds);
    std::printf("of which unknown hosts:   %.1f s (%.1f ms per lookup at the resolver)\n", lookupSeconds,
                1000 * lookupSeconds / static_cast<double>(lookups));
    std::printf("successes:                %ld, datagrams received %ld, rows stored %zu\n", goodSends, datagrams,
                rows.Size());
    std::printf("failures:                 %ld (refused port text %ld, port out of range %ld, unknown host %ld)\n",
                kCalls - goodSends, refused, outOfRange, lookups);
    std::printf("descriptors before/after: %d/%d (sockets %d/%d), sender source ports seen: %zu\n",
                descriptorsBefore.all, descriptorsAfter.all, descriptorsBefore.sockets, descriptorsAfter.sockets,
                sourcePorts.size());
    std::printf(
        "resident memory:          %ld KiB -> %ld KiB, %.1f bytes per row; the rows hold %.1f bytes each "
        "(ratio %.3f)\n",
        residentBefore, residentAfter, perRow, rowBytesEach, perRow / rowBytesEach);
    std::printf("checks:                   %s (%d failed)\n", failures == 0 ? "all passed" : "FAILED", failures);
    return failures == 0 ? 0 : 1;
}
