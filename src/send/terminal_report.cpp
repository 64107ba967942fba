/*
 * Turns a run's failures and summaries into lines on a stream, with the run's calls and a drawing
 * thread sharing the state under one mutex. Progress only stores the latest summary and the time
 * it came; the drawer wakes, brings a copy of it up to date and prints from that. Failed writes a
 * new text at once, from the calling thread.
 */
#include "send/terminal_report.h"

#include <algorithm>

namespace pulsegram {

TerminalReport::TerminalReport(std::FILE* out, bool showProgress, std::chrono::duration<double> statsInterval,
                               std::FILE* jsonStats)
    : out_(out), showProgress_(showProgress), statsInterval_(statsInterval), jsonStats_(jsonStats), status_(out) {
    // Started in the body, once the members the thread reads are set up; without progress and
    // statistics there is no thread.
    if (showProgress_ || statsInterval_.count() > 0)
        drawer_ = std::jthread([this](std::stop_token stop) { Draw(stop); });
}

TerminalReport::~TerminalReport() {
    // Done before the mutex is taken: the drawer needs it to leave its wait, so joining with it
    // held would deadlock.
    drawer_ = {};  // stops and joins the drawer
    const std::lock_guard lock(mutex_);
    ClearProgress();
}

void TerminalReport::Failed(const std::string& text) {
    const std::lock_guard lock(mutex_);
    // A receiver that is down fails message after message with the same words.
    if (!failuresTold_.insert(text).second) return;
    ClearProgress();
    std::fprintf(out_, "pulsegram-send: %s\n", OneLine(text).c_str());
    std::fflush(out_);
}

void TerminalReport::Progress(const RunSummary& sofar, std::optional<std::uint64_t> remaining) {
    const std::lock_guard lock(mutex_);
    const auto now = Clock::now();
    // Equal counts leave movedAt_ alone, so that a stall keeps growing however often the run
    // reports.
    if (!last_ || last_->sent != sofar.sent || last_->failed != sofar.failed) movedAt_ = now;
    last_ = sofar;
    remaining_ = remaining;
    lastTold_ = now;
}

void TerminalReport::Draw(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait_for(lock, stop, kInterval, [] { return false; });
        if (stop.stop_requested()) return;
        if (!last_) continue;
        // The run's time goes on while it waits, and so the rate falls in a stall.
        RunSummary now = *last_;
        now.seconds += std::chrono::duration<double>(Clock::now() - lastTold_).count();
        // With an interval of 10 s and two lines out, the next is due at 30 s of run time, so late
        // wakes do not add up.
        if (statsInterval_.count() > 0 && now.seconds >= statsInterval_.count() * static_cast<double>(statsTold_ + 1)) {
            ++statsTold_;
            if (jsonStats_) {
                std::fprintf(jsonStats_, "%s\n", JsonSummary(now).c_str());
                std::fflush(jsonStats_);
            } else {
                ClearProgress();
                std::fprintf(out_, "pulsegram-send: %s\n", SummaryText(now).c_str());
                std::fflush(out_);
            }
        }
        if (showProgress_) DrawProgress(now);
    }
}

void TerminalReport::DrawProgress(const RunSummary& now) {
    std::string text = ProgressText(now, remaining_);
    const auto still = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - movedAt_);
    if (still >= kStall) text += "  nothing moved for " + std::to_string(still.count()) + " s";
    status_.Draw(std::move(text));
}

void TerminalReport::ClearProgress() { status_.Clear(); }

}  // namespace pulsegram
