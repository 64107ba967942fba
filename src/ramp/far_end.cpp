#include "ramp/far_end.h"

#include <utility>
#include <vector>

#include "receive/listeners.h"
#include "syslog/framing/stream_deframer.h"

namespace pulsegram {
namespace {

// A pipeline's output is a few relay connections, not thousands of senders.
constexpr std::size_t kMostConnections = 1000;
// How often the ramp learns what has arrived: fine enough for a drain wait of a fraction of a second.
constexpr std::chrono::milliseconds kTick{20};

}  // namespace

FarEnd::FarEnd(const ListenAddress& address, const std::optional<TlsSettings>& tls,
               std::function<void(const std::string&)> report)
    : counter_(StreamKey::Sender, std::nullopt, false, nullptr) {
    // Bad TLS files are found before anything listens.
    if (tls) {
        tls_ = std::make_unique<const TlsServerContext>(*tls);
        for (const std::string& warning : tls_->Warnings()) report("warning: " + warning);
    }
    std::vector<EventLoop::Listener> listeners;
    listeners.push_back({address, OpenListener(address)});
    LoopSettings settings;
    settings.maxMessageBytes = kDefaultMaxMessageBytes;
    settings.maxConnections = kMostConnections;
    settings.tls = tls_.get();
    settings.stop = &stop_;
    settings.ticks.push_back({kTick, [this] {
                                  const std::lock_guard<std::mutex> lock(mutex_);
                                  soFar_ = {counter_.Received(), loop_->Counts().kernelDrops, counter_.LastArrival()};
                              }});
    loop_.emplace(std::move(listeners), counter_, std::move(settings), std::move(report));
    thread_ = std::thread([this] { Run(); });
}

FarEnd::~FarEnd() {
    if (thread_.joinable()) {
        stop_ = true;
        thread_.join();
    }
}

void FarEnd::Run() {
    try {
        loop_->Run();
    } catch (...) {
        failure_ = std::current_exception();
    }
}

FarEnd::SoFar FarEnd::Now() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return soFar_;
}

ReceiveSummary FarEnd::Stop() {
    stop_ = true;
    thread_.join();
    if (failure_) std::rethrow_exception(failure_);
    return {counter_.Counts(), loop_->Counts(), counter_.Seconds()};
}

}  // namespace pulsegram
