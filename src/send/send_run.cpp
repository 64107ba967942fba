#include "send/send_run.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "send/pacer.h"
#include "syslog/id_exception.h"

namespace pulsegram {
namespace {

// As many datagrams as one sendmmsg call takes; on a stream, frames enough for large writes.
constexpr std::size_t kBatch = 1024;
// The longest a wait goes without telling the progress.
constexpr std::chrono::milliseconds kProgressSlice{250};

class SendRun {
public:
    SendRun(MessageSource& source, PacketMaker& maker, Transport& transport, const RunSettings& settings,
            RunObserver& observer)
        : source_(source),
          maker_(maker),
          transport_(transport),
          settings_(settings),
          observer_(observer),
          pacer_(settings.rate, start_),
          // Without a duration the run ends with its messages; max() is no wait, only "no end set".
          endAt_(settings.duration ? DeadlineAfter(*settings.duration, start_) : Deadline::max()),
          packets_(kBatch) {
        Summary().askedRate = settings.rate;
        Summary().replaySpeed = settings.replaySpeed;
        Summary().printed = settings.dryRun;
        if (settings.replaySpeed > 0 && maker.Replays()) replayPacer_.emplace(settings.replaySpeed, start_);
    }

    // Does the next piece of the run: takes a batch, sends what is pending, or gives up. Returns
    // when the run has something to do again (now, or a time: the schedule, a back-off), or
    // nothing once its sending has ended; Close then ends it.
    std::optional<Deadline> Step() {
        if (Ended() || StopRequested()) {
            result_.stopped = !Ended();
            return std::nullopt;
        }
        if (firstUnsent_ == made_) return MakeDueBatch();
        const Deadline ready = transport_.ReadyAt();
        if (SteadyClock::now() < ready) {
            if (SteadyClock::now() < GiveUpAt()) return std::min(ready, GiveUpAt());
        } else {
            SendPending();
        }
        if (SteadyClock::now() >= GiveUpAt()) GiveUp();
        return SteadyClock::now();
    }

    // The confirmed close, waited for until deadline, once sending has ended.
    void Close(Deadline deadline) {
        // A paced run that gave up did not hold its rate, however punctual the few it sent: the rest
        // never went.
        Summary().rateHeld = replayPacer_ ? !givenUp_ && replayPacer_->Held()
                                          : !(givenUp_ && settings_.rate > 0) && pacer_.Held(taken_, caughtUpAt_);
        if (!replayPacer_) Summary().achievedRate = pacer_.AchievedRate(taken_, caughtUpAt_);
        const BatchOutcome outcome = transport_.Finish(deadline);
        Unconfirmed(outcome);
        TellProgress();
    }

    void TellProgress() {
        const Deadline now = SteadyClock::now();
        Summary().seconds = std::chrono::duration<double>(now - start_).count();
        std::optional<std::uint64_t> remaining = source_.Remaining();
        if (remaining) *remaining += made_ - firstUnsent_ + (textWaiting_ ? 1 : 0);
        // A run that ends at its duration has no more left than go by then at the pace so far.
        if (remaining && settings_.duration) {
            const double secondsLeft = std::max(0.0, std::chrono::duration<double>(endAt_ - now).count());
            const double pace = static_cast<double>(Summary().sent + Summary().failed) / Summary().seconds;
            const double byEnd = std::ceil(secondsLeft * pace);
            if (byEnd < static_cast<double>(*remaining)) *remaining = static_cast<std::uint64_t>(byEnd);
        }
        observer_.Progress(Summary(), remaining);
    }

    const RunResult& Result() const { return result_; }

private:
    bool Ended() const { return givenUp_ || (inputEnded_ && firstUnsent_ == made_); }

    // Makes the packets of the messages that are due, at most a batch; when none is, returns
    // the time the next one is.
    Deadline MakeDueBatch() {
        firstUnsent_ = made_ = 0;
        if (SteadyClock::now() >= endAt_) {
            // A replayed line still waiting for its time is, as the lines after it, not sent.
            inputEnded_ = true;
            textWaiting_ = false;
            return SteadyClock::now();
        }
        std::size_t limit = kBatch;
        if (settings_.rate > 0) {
            const std::uint64_t due = pacer_.DueCount(taken_, SteadyClock::now());
            if (due == 0) {
                // The last message went: no wait for a next one that will not come.
                if (source_.Remaining() == std::optional<std::uint64_t>(0)) {
                    inputEnded_ = true;
                    return SteadyClock::now();
                }
                return std::min(pacer_.DueTime(taken_), endAt_);
            }
            limit = static_cast<std::size_t>(std::min<std::uint64_t>(limit, due));
        }
        while (made_ < limit) {
            if (!textWaiting_) {
                // A pipe that has nothing more for now does not hold back what is ready.
                if (made_ > 0 && source_.WouldWait()) break;
                if (!TakeText()) {
                    inputEnded_ = true;
                    break;
                }
            }
            // A replayed line that is not due yet waits, taken, for its time; what is made before it goes now.
            if (replayPacer_ && SteadyClock::now() < textDue_) {
                if (made_ == 0) return std::min(textDue_, endAt_);
                break;
            }
            textWaiting_ = false;
            try {
                if (maker_.Replays())
                    maker_.MakeReplayed(text_, replayed_, source_.Number(), packets_[made_]);
                else
                    maker_.Make(text_, source_.Number(), packets_[made_]);
                ++made_;
            } catch (const EIdException& refusal) {
                Fail(refusal.what());
            }
        }
        views_.assign(packets_.begin(), packets_.begin() + static_cast<std::ptrdiff_t>(made_));
        return SteadyClock::now();
    }

    // The next text into text_, counted as taken, with a replayed line read and its due time set;
    // false after the last.
    bool TakeText() {
        if (!NextText()) return false;
        ++taken_;
        textWaiting_ = true;
        if (maker_.Replays()) replayed_ = maker_.ReadReplayed(text_, source_.Round());
        if (replayPacer_) textDue_ = replayPacer_->DueTime(replayed_.captured, source_.Round(), SteadyClock::now());
        return true;
    }

    bool NextText() {
        while (true) {
            try {
                return source_.Next(text_);
            } catch (const ELineTooLong& refusal) {
                ++taken_;
                Fail(refusal.what());
            } catch (const EInputError& error) {
                result_.inputError = error.what();
                observer_.Failed(error.what());
                return false;
            }
        }
    }

    void SendPending() {
        const Deadline batchStart = SteadyClock::now();
        const BatchOutcome outcome =
            transport_.SendBatch(std::span(views_).subspan(firstUnsent_, made_ - firstUnsent_));
        for (std::size_t i = firstUnsent_; i < firstUnsent_ + outcome.completed; ++i)
            Summary().bytes += views_[i].size();
        firstUnsent_ += outcome.completed;
        if (firstUnsent_ == made_) caughtUpAt_ = SteadyClock::now();
        Summary().sent += outcome.completed;
        Unconfirmed(outcome);
        switch (outcome.fault) {
            case SendFault::None:
            case SendFault::Refused:
                // Something went through: the transport is not failing (the marker, not a wait).
                if (outcome.completed > 0 || outcome.fault == SendFault::None) failingSince_ = Deadline::max();
                break;
            case SendFault::Ended: GiveUp(); break;
            case SendFault::Lost:
            case SendFault::NotWritten:
                // A batch that broke off counts as failing from its start: a receiver that takes a
                // buffer's worth on each new connection and then stalls must not keep a run alive.
                failingSince_ = std::min(failingSince_, batchStart);
                break;
        }
        const bool failedOne = outcome.fault == SendFault::Refused || outcome.fault == SendFault::Lost;
        // A fault that a transport reports past the batch's end costs no message.
        if (failedOne && firstUnsent_ < made_) {
            ++firstUnsent_;
            Fail(FailureText(outcome));
        } else if (outcome.fault != SendFault::None) {
            observer_.Failed(FailureText(outcome));
        }
        TellProgress();
    }

    void Unconfirmed(const BatchOutcome& outcome) {
        if (outcome.unconfirmed == 0) return;
        Summary().unconfirmed += outcome.unconfirmed;
        observer_.Failed(FailureText(outcome) + ": " + std::to_string(outcome.unconfirmed) +
                         " messages sent on the connection were not confirmed");
    }

    // A message the transport refuses is told in the library's words; what happened on the way
    // to the destination names it, in the system's words.
    std::string FailureText(const BatchOutcome& outcome) const {
        if (outcome.fault == SendFault::Refused || settings_.destination.empty()) return outcome.Text();
        return settings_.destination + ": " + SystemWords(outcome.cause);
    }

    void Fail(const std::string& text) {
        ++Summary().failed;
        observer_.Failed(text);
    }

    // Never while the transport is not failing: the give-up time counts only from a failure.
    Deadline GiveUpAt() const {
        if (failingSince_ == Deadline::max()) return Deadline::max();
        return DeadlineAfter(settings_.giveUp, failingSince_);
    }

    // What is pending and what the source knows is still to come fail untried.
    void GiveUp() {
        givenUp_ = true;
        Summary().failed +=
            made_ - firstUnsent_ + (textWaiting_ ? 1 : 0) + (inputEnded_ ? 0 : source_.Remaining().value_or(0));
        firstUnsent_ = made_;
        textWaiting_ = false;
    }

    RunSummary& Summary() { return result_.summary; }

    MessageSource& source_;
    PacketMaker& maker_;
    Transport& transport_;
    const RunSettings& settings_;
    RunObserver& observer_;
    const Deadline start_ = SteadyClock::now();
    Pacer pacer_;
    std::optional<ReplayPacer> replayPacer_;
    const Deadline endAt_;
    RunResult result_;
    // The batch: packets made from the source, and views of them; those from firstUnsent_ on are
    // still to be sent.
    std::vector<std::string> packets_;
    std::vector<std::string_view> views_;
    std::size_t made_ = 0;
    std::size_t firstUnsent_ = 0;
    std::string text_;
    // text_ was taken from the source and is still to be made: a replayed line waits for its due time.
    bool textWaiting_ = false;
    ReplayedLine replayed_;
    Deadline textDue_{};
    std::uint64_t taken_ = 0;
    // When the last batch had gone whole: the end of the sending that the schedule asked for.
    Deadline caughtUpAt_ = start_;
    bool inputEnded_ = false;
    // Since when the transport has failed without a batch going through whole; max() while it
    // has not (a marker, not a wait).
    Deadline failingSince_ = Deadline::max();
    bool givenUp_ = false;
};

// Steps each run whose time has come and waits for the earliest next time in slices, telling
// every run's progress; a stop request is every run's time. A time beyond any clock (a next
// message due that far, as a rate asked for) is left only by a stop. The runs close together
// once all have ended, within one close time: waited for one after another, each with a close
// time of its own, a receiver that never reads would hold the end up for all of them in turn.
void RunInTurns(std::span<SendRun> runs, std::chrono::duration<double> closeTimeout) {
    std::vector<std::optional<Deadline>> next(runs.size(), SteadyClock::now());
    while (true) {
        // The minimum's start; every run that goes on has a time of its own, and the sleep below
        // lasts a progress slice at most.
        Deadline earliest = Deadline::max();
        bool running = false;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            if (next[i] && (*next[i] <= SteadyClock::now() || StopRequested())) next[i] = runs[i].Step();
            if (!next[i]) continue;
            running = true;
            earliest = std::min(earliest, *next[i]);
        }
        if (!running) break;
        if (earliest <= SteadyClock::now() || StopRequested()) continue;
        for (std::size_t i = 0; i < runs.size(); ++i)
            if (next[i]) runs[i].TellProgress();
        SleepUntil(std::min(earliest, SteadyClock::now() + kProgressSlice));
    }
    const Deadline closeBy = DeadlineAfter(closeTimeout);
    for (SendRun& run : runs) run.Close(closeBy);
}

}  // namespace

RunResult RunSend(MessageSource& source, PacketMaker& maker, Transport& transport, const RunSettings& settings,
                  RunObserver& observer) {
    SendRun run(source, maker, transport, settings, observer);
    RunInTurns(std::span(&run, 1), settings.closeTimeout);
    return run.Result();
}

std::vector<RunResult> RunSendAll(std::span<const RunParts> parts, const RunSettings& settings, std::size_t threads) {
    std::vector<std::vector<SendRun>> turns(
        std::clamp<std::size_t>(threads, 1, std::max<std::size_t>(parts.size(), 1)));
    for (std::size_t i = 0; i < parts.size(); ++i)
        turns[i % turns.size()].emplace_back(parts[i].source, parts[i].maker, parts[i].transport, settings,
                                             parts[i].observer);
    {
        std::vector<std::jthread> workers;
        for (auto& runs : turns) workers.emplace_back([&runs, &settings] { RunInTurns(runs, settings.closeTimeout); });
    }
    std::vector<RunResult> results;
    for (std::size_t i = 0; i < parts.size(); ++i)
        results.push_back(turns[i % turns.size()][i / turns.size()].Result());
    return results;
}

CombinedObserver::CombinedObserver(RunObserver& out, std::size_t runs) : out_(out), sofar_(runs), remaining_(runs) {
    parts_.reserve(runs);
    for (std::size_t run = 0; run < runs; ++run) parts_.emplace_back(*this, run);
}

void CombinedObserver::Part::Failed(const std::string& text) {
    const std::lock_guard lock(whole_.mutex_);
    whole_.out_.Failed(text);
}

void CombinedObserver::Part::Progress(const RunSummary& sofar, std::optional<std::uint64_t> remaining) {
    const std::lock_guard lock(whole_.mutex_);
    whole_.sofar_[run_] = sofar;
    whole_.remaining_[run_] = remaining;
    RunSummary sum;
    std::optional<std::uint64_t> left = 0;
    for (std::size_t run = 0; run < whole_.sofar_.size(); ++run) {
        sum += whole_.sofar_[run];
        left = left && whole_.remaining_[run] ? std::optional(*left + *whole_.remaining_[run]) : std::nullopt;
    }
    whole_.out_.Progress(sum, left);
}

RunResult Combined(const std::vector<RunResult>& results) {
    RunResult combined;
    for (const RunResult& result : results) {
        combined.summary += result.summary;
        if (!combined.inputError) combined.inputError = result.inputError;
        combined.stopped = combined.stopped || result.stopped;
    }
    return combined;
}

}  // namespace pulsegram
