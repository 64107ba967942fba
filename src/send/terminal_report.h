#pragma once

#include <chrono>
#include <cstdio>
#include <set>
#include <string>

#include "send/send_run.h"

namespace pulsegram {

// Tells a run's failures and progress on standard error: each kind of failure once, as one
// line, and, when asked for, a progress line that is redrawn in place a few times a second.
class TerminalReport : public RunObserver {
public:
    TerminalReport(std::FILE* out, bool showProgress) : out_(out), showProgress_(showProgress) {}
    ~TerminalReport() override { ClearProgress(); }

    void Failed(const std::string& text) override;
    void Progress(const RunSummary& sofar, std::optional<std::uint64_t> remaining) override;
    void ClearProgress();

private:
    std::FILE* out_;
    bool showProgress_;
    bool progressShown_ = false;
    std::chrono::steady_clock::time_point nextProgress_ = std::chrono::steady_clock::now() + kInterval;
    std::set<std::string> told_;

    static constexpr std::chrono::milliseconds kInterval{250};
};

}  // namespace pulsegram
