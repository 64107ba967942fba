#pragma once

#include <chrono>
#include <cstdio>
#include <set>
#include <string>

#include "send/send_run.h"

namespace pulsegram {

// Tells a run's failures and progress on standard error: each kind of failure once, as one
// line; when asked for, a progress line that is redrawn in place a few times a second; and,
// every statsInterval (when not zero), the summary so far as a line of its own (JSON with json),
// for logs that are not a terminal.
class TerminalReport : public RunObserver {
public:
    TerminalReport(std::FILE* out, bool showProgress, std::chrono::duration<double> statsInterval = {},
                   bool json = false)
        : out_(out), showProgress_(showProgress), statsInterval_(statsInterval), json_(json) {}
    ~TerminalReport() override { ClearProgress(); }

    void Failed(const std::string& text) override;
    void Progress(const RunSummary& sofar, std::optional<std::uint64_t> remaining) override;
    void ClearProgress();

private:
    std::FILE* out_;
    bool showProgress_;
    bool progressShown_ = false;
    std::chrono::steady_clock::time_point nextProgress_ = std::chrono::steady_clock::now() + kInterval;
    std::chrono::duration<double> statsInterval_;
    bool json_;
    // How many statistics lines are out: the next is due at that many intervals and one more.
    std::uint64_t statsTold_ = 0;
    std::set<std::string> told_;

    static constexpr std::chrono::milliseconds kInterval{250};
};

}  // namespace pulsegram
