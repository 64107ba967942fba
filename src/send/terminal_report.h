#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "command_line/status_line.h"
#include "send/send_run.h"

namespace pulsegram {

// Tells a run's failures and progress on standard error: each kind of failure once, as one
// line; when asked for, a progress line that is redrawn in place a few times a second; and,
// every statsInterval (when not zero), the summary so far as a line of its own, for logs that
// are not a terminal: with jsonStats, as one JSON object a line there instead, for tools.
//
// The progress and the statistics are drawn by a thread of their own from the last summary the
// run told, so that they go on while the run waits on a receiver that takes nothing: the rate
// falls, and the line says how long nothing has moved.
class TerminalReport : public RunObserver {
public:
    TerminalReport(std::FILE* out, bool showProgress, std::chrono::duration<double> statsInterval = {},
                   std::FILE* jsonStats = nullptr);
    ~TerminalReport() override;
    TerminalReport(const TerminalReport&) = delete;
    TerminalReport& operator=(const TerminalReport&) = delete;

    void Failed(const std::string& text) override;
    void Progress(const RunSummary& sofar, std::optional<std::uint64_t> remaining) override;

private:
    using Clock = std::chrono::steady_clock;

    void Draw(std::stop_token stop);
    // Both with the mutex held.
    void DrawProgress(const RunSummary& now);
    void ClearProgress();

    std::FILE* out_;
    bool showProgress_;
    std::chrono::duration<double> statsInterval_;
    std::FILE* jsonStats_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    StatusLine status_;
    std::set<std::string> failuresTold_;
    // The last summary told, when it came, and since when its counts have not moved.
    std::optional<RunSummary> last_;
    std::optional<std::uint64_t> remaining_;
    Clock::time_point lastTold_;
    Clock::time_point movedAt_ = Clock::now();
    // How many statistics lines are out: the next is due at that many intervals and one more.
    std::uint64_t statsTold_ = 0;
    std::jthread drawer_;

    static constexpr std::chrono::milliseconds kInterval{250};
    // Nothing moving for this long is a stall worth telling.
    static constexpr std::chrono::seconds kStall{2};
};

}  // namespace pulsegram
