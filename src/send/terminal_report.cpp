#include "send/terminal_report.h"

namespace pulsegram {

void TerminalReport::Failed(const std::string& text) {
    // A receiver that is down fails message after message with the same words.
    if (!told_.insert(text).second) return;
    ClearProgress();
    std::fprintf(out_, "pulsegram-send: %s\n", OneLine(text).c_str());
    std::fflush(out_);
}

void TerminalReport::Progress(const RunSummary& sofar, std::optional<std::uint64_t> remaining) {
    if (!showProgress_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now < nextProgress_) return;
    nextProgress_ = now + kInterval;
    std::fprintf(out_, "\r%s\033[K", ProgressText(sofar, remaining).c_str());
    std::fflush(out_);
    progressShown_ = true;
}

void TerminalReport::ClearProgress() {
    if (!progressShown_) return;
    std::fputs("\r\033[K", out_);
    std::fflush(out_);
    progressShown_ = false;
}

}  // namespace pulsegram
