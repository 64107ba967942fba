#include "send/send_run.h"

#include <algorithm>
#include <thread>
#include <vector>

#include "send/pacer.h"
#include "syslog/id_exception.h"

namespace pulsegram {
namespace {

using SteadyClock = std::chrono::steady_clock;

// As many datagrams as one sendmmsg call takes; on a stream, frames enough for large writes.
constexpr std::size_t kBatch = 1024;

}  // namespace

RunSummary RunSend(MessageSource& source, PacketMaker& maker, Transport& transport, const RunSettings& settings,
                   RunObserver& observer) {
    const auto start = SteadyClock::now();
    const Pacer pacer(settings.rate, start);
    std::vector<std::string> packets(kBatch);
    std::vector<std::string_view> views;
    std::string text;
    RunSummary summary;
    std::uint64_t taken = 0;
    auto failingSince = SteadyClock::time_point::max();
    bool ended = false;
    bool givenUp = false;

    const auto secondsSoFar = [&] { return std::chrono::duration<double>(SteadyClock::now() - start).count(); };
    const auto fail = [&](const std::string& reason) {
        ++summary.failed;
        observer.Failed(reason);
        const auto now = SteadyClock::now();
        failingSince = std::min(failingSince, now);
        givenUp = now - failingSince >= settings.giveUp;
    };

    while (!ended && !givenUp) {
        std::size_t limit = kBatch;
        if (settings.rate > 0) {
            const std::uint64_t due = pacer.DueCount(taken, SteadyClock::now());
            if (due == 0) {
                summary.seconds = secondsSoFar();
                observer.Progress(summary, source.Remaining());
                std::this_thread::sleep_until(pacer.DueTime(taken));
                continue;
            }
            limit = static_cast<std::size_t>(std::min<std::uint64_t>(limit, due));
        }
        std::size_t made = 0;
        std::optional<std::string> refused;
        while (made < limit && !refused) {
            // A pipe that has nothing more for now does not hold back what is ready.
            if (made > 0 && source.WouldWait()) break;
            if (!source.Next(text)) {
                ended = true;
                break;
            }
            ++taken;
            try {
                maker.Make(text, packets[made]);
                ++made;
            } catch (const EIdException& error) {
                refused = error.what();
            }
        }
        views.assign(packets.begin(), packets.begin() + static_cast<std::ptrdiff_t>(made));
        for (std::size_t offset = 0; offset < made && !givenUp;) {
            try {
                transport.SendBatch(std::span(views).subspan(offset));
                summary.sent += made - offset;
                offset = made;
                failingSince = SteadyClock::time_point::max();
            } catch (const EBatchSendError& error) {
                summary.sent += error.Sent();
                if (error.Sent() > 0) failingSince = SteadyClock::time_point::max();
                offset += error.Sent() + 1;
                fail(error.what());
                if (givenUp) summary.failed += made - offset;
            }
        }
        if (refused) {
            if (givenUp)
                ++summary.failed;
            else
                fail(*refused);
        }
        summary.seconds = secondsSoFar();
        observer.Progress(summary, source.Remaining());
    }
    if (givenUp) summary.failed += source.Remaining().value_or(0);
    summary.seconds = secondsSoFar();
    return summary;
}

void PrintTransport::Deliver(std::span<const std::string_view> messages, std::size_t& sent) {
    for (const std::string_view message : messages) {
        std::string_view bytes = message;
        if (framing_) {
            frame_.clear();
            AppendFrame(frame_, message, *framing_);
            bytes = frame_;
        }
        line_ = EscapeBytes(bytes);
        line_.push_back('\n');
        if (std::fwrite(line_.data(), 1, line_.size(), out_) != line_.size())
            throw EIdException("Cannot write to standard output.");
        ++sent;
    }
}

}  // namespace pulsegram
