#include "send/terminal_report.h"

#include <sys/ioctl.h>

#include <algorithm>

namespace pulsegram {

void TerminalReport::Failed(const std::string& text) {
    // A receiver that is down fails message after message with the same words.
    if (!told_.insert(text).second) return;
    ClearProgress();
    std::fprintf(out_, "pulsegram-send: %s\n", OneLine(text).c_str());
    std::fflush(out_);
}

void TerminalReport::Progress(const RunSummary& sofar, std::optional<std::uint64_t> remaining) {
    if (statsInterval_.count() > 0 && sofar.seconds >= statsInterval_.count() * static_cast<double>(statsTold_ + 1)) {
        ++statsTold_;
        ClearProgress();
        std::fprintf(out_, "pulsegram-send: %s\n", (json_ ? JsonSummary(sofar) : SummaryText(sofar)).c_str());
        std::fflush(out_);
    }
    if (!showProgress_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now < nextProgress_) return;
    nextProgress_ = now + kInterval;
    std::string text = ProgressText(sofar, remaining);
    // A line that wraps cannot be redrawn in place: it is cut to the terminal's width, less the
    // last column, where some terminals wrap at once.
    winsize size{};
    if (ioctl(fileno(out_), TIOCGWINSZ, &size) == 0 && size.ws_col > 1)
        text.resize(std::min<std::size_t>(text.size(), size.ws_col - 1u));
    std::fprintf(out_, "\r%s\033[K", text.c_str());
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
