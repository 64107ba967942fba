/*
 * Sends commands over a RELP session and matches the receiver's answers to them. Opening, message
 * windows and closing take the same path: frames numbered by NextTxnr are gathered in pending_,
 * then Exchange writes them, and it must come last because it works out the first number from
 * lastTxnr_. Exchange gives each command a slot in answers_, ReadAnswers cuts the bytes in
 * received_ into frames, and Take files each answer in its slot. The slots outlive an exchange
 * that throws, so SendBatch can still count what was accepted.
 */
#include "syslog/transport/relp_transport.h"

#include <poll.h>

#include <algorithm>

#include "syslog/net/socket_layer.h"

namespace pulsegram {
namespace {

// Messages written before their answers are waited for. The answers of a window (a few bytes
// each) fit in any receive buffer, so the receiver never blocks on them while we write.
constexpr std::size_t kWindow = 1024;

// The longest frame a receiver may send: its data and a header of three fields.
constexpr std::size_t kLongestFrame = kLongestRelpData + 64;

constexpr std::string_view kOffers = "relp_version=0\nrelp_software=pulsegram\ncommands=syslog";

[[noreturn]] void ThrowNoAnswer() {
    throw EIdException("The receiver gave no answer for the whole time allowed; the RELP session is given up.");
}

std::string AnswerText(int code, std::string_view text) {
    return std::to_string(code) + (text.empty() ? "" : " " + std::string(text));
}

}  // namespace

RelpTransport::RelpTransport(ConnectionSettings settings) : settings_(std::move(settings)), session_(settings_) {
    SetDestination(settings_.host, settings_.port);
}

RelpTransport::~RelpTransport() = default;

void RelpTransport::SetActive(bool active) {
    if (active == Active()) return;
    // Break leaves the old session's unparsed bytes here; they must not be read as the start of
    // the next session's first frame.
    received_.clear();
    if (!active) return session_.Close();
    // The greeting runs inside Connect, so a refusal or a missing answer thrown from it also
    // closes the connection and starts the back-off.
    session_.Connect([this](Deadline deadline) {
        lastTxnr_ = 0;
        pending_.clear();
        AppendRelpFrame(pending_, NextTxnr(), "open", kOffers);
        Exchange("open", 1, deadline);
        if (answers_.front().code != 200)
            throw EIdException("The receiver refused the RELP session: " +
                               AnswerText(answers_.front().code, answers_.front().text) + ".");
    });
}

std::uint32_t RelpTransport::NextTxnr() {
    lastTxnr_ = NextRelpTxnr(lastTxnr_);
    return lastTxnr_;
}

bool RelpTransport::ReadAnswers() {
    while (true) {
        // Asks for no more than fills the buffer to kLongestFrame. A read that used all the room
        // may have left more behind, so the loop goes round again; an incomplete frame stays at
        // the front for the next call.
        const std::size_t room = kLongestFrame - received_.size();
        const std::size_t before = received_.size();
        const bool ended = session_.Channel().ReadArrived(received_, room);
        const bool full = received_.size() - before == room;
        std::size_t taken = 0;
        bool serverClosed = false;
        while (const auto frame = TakeRelpFrame(std::string_view(received_).substr(taken))) {
            taken += frame->second;
            if (frame->first.command == "serverclose") {
                serverClosed = true;
                break;
            }
            Take(frame->first);
        }
        received_.erase(0, taken);
        if (ended || serverClosed) return true;
        if (!full) return false;
    }
}

void RelpTransport::Take(const RelpFrame& frame) {
    if (frame.command != "rsp")
        throw ERelpProtocolError("it sent the command \"" + std::string(frame.command) + "\" to a client");
    // Transaction numbers start over after the last: the offset counts across that.
    const std::uint32_t offset =
        frame.txnr >= firstTxnr_ ? frame.txnr - firstTxnr_ : frame.txnr + kLastRelpTxnr - firstTxnr_;
    // A code of 0 marks a slot that still waits, so a second answer to the same command is
    // rejected like one with an unknown number.
    if (frame.txnr == 0 || offset >= answers_.size() || answers_[offset].code != 0)
        throw ERelpProtocolError("it answered transaction " + std::to_string(frame.txnr) + ", which awaits no answer");
    // The answer to close carries nothing.
    const RelpResponse response =
        frame.data.empty() && exchanged_ == "close" ? RelpResponse{200, {}} : ParseRelpResponse(frame.data);
    answers_[offset].code = response.code;
    if (response.code != 200) answers_[offset].text = response.text;
    ++answered_;
}

void RelpTransport::Exchange(std::string_view command, std::size_t commands, Deadline limit) {
    exchanged_ = command;
    // Counts back from the last number given out, across the wrap. With three commands and
    // lastTxnr_ at 1, the first is kLastRelpTxnr - 1, and Take finds the answer to number 1 at
    // offset 1 + kLastRelpTxnr - (kLastRelpTxnr - 1) = 2.
    firstTxnr_ = lastTxnr_ >= commands ? lastTxnr_ - static_cast<std::uint32_t>(commands) + 1
                                       : lastTxnr_ + kLastRelpTxnr - static_cast<std::uint32_t>(commands) + 1;
    answers_.assign(commands, {});
    answered_ = 0;
    auto waitUntil = [&] { return std::min(limit, SteadyClock::now() + settings_.stallTimeout); };
    for (std::size_t written = 0; written < pending_.size();) {
        if (ReadAnswers()) throw EConnectionClosed();
        written += session_.Channel().WriteSome(std::string_view(pending_).substr(written), waitUntil());
    }
    Deadline deadline = waitUntil();
    while (true) {
        const std::size_t before = answered_;
        const bool ended = ReadAnswers();
        // Tested before ended: a receiver that closes right after its last answer has still
        // answered everything.
        if (answered_ == commands) return;
        if (ended) throw EConnectionClosed();
        // Only a new answer moves the deadline. With a stall timeout of 10 s, an answer after 9 s
        // allows waiting until 19 s, unless limit comes first.
        if (answered_ > before) deadline = waitUntil();
        session_.Connection().AcknowledgeAtOnce();
        if (!WaitForSocket(session_.Connection().Socket(), POLLIN, deadline)) ThrowNoAnswer();
    }
}

// Stops at the first command without a 200, since completed messages are the front part of a
// batch: answers of 200, 200, none, 200 count as 2.
std::size_t RelpTransport::AnsweredInOrder() const {
    std::size_t count = 0;
    while (count < answers_.size() && answers_[count].code == 200) ++count;
    return count;
}

BatchOutcome RelpTransport::SendBatch(std::span<const std::string_view> messages) {
    BatchOutcome outcome;
    if (Active()) {
        try {
            if (ReadAnswers()) throw EConnectionClosed();
        } catch (const EConnectionClosed&) {
            // The session ended between two batches, with every message answered: nothing is
            // lost, and a new one is made at once.
            SetActive(false);
        } catch (const EIdException&) {
            // A break or bytes against the protocol between two batches cost no message either,
            // but the receiver is told of, as the stream transport tells it, and backed off from.
            session_.Break();
            return outcome.EndWith(SendFault::NotWritten, std::current_exception());
        }
    }
    if (!Active())
        if (std::exception_ptr down = session_.ConnectUnlessBackingOff([this] { SetActive(true); }))
            return outcome.EndWith(SendFault::NotWritten, down);
    while (outcome.completed < messages.size()) {
        const std::size_t window = std::min(kWindow, messages.size() - outcome.completed);
        pending_.clear();
        for (std::size_t i = 0; i < window; ++i)
            AppendRelpFrame(pending_, NextTxnr(), "syslog", messages[outcome.completed + i]);
        try {
            Exchange("syslog", window, Deadline::max());
        } catch (const EIdException&) {
            outcome.completed += AnsweredInOrder();
            outcome.fault = SendFault::NotWritten;
            outcome.cause = std::current_exception();
            session_.Break();
            return outcome;
        }
        const std::size_t accepted = AnsweredInOrder();
        outcome.completed += accepted;
        if (accepted < window) {
            // Exchange returned, so every slot is filled and this one holds a refusal, not a
            // missing answer. The session stays open.
            const Answer& refusal = answers_[accepted];
            outcome.fault = SendFault::Refused;
            outcome.cause = std::make_exception_ptr(
                EMessageRefused("The receiver refused the message: " + AnswerText(refusal.code, refusal.text) + "."));
            return outcome;
        }
    }
    // Opening a session does not reset the back-off; getting through a batch does. A receiver that
    // greets and then breaks on the messages keeps lengthening the waits.
    session_.Backoff().Succeeded();
    return outcome;
}

BatchOutcome RelpTransport::Finish(Deadline deadline) {
    BatchOutcome outcome;
    if (!Active()) return outcome;
    try {
        pending_.clear();
        AppendRelpFrame(pending_, NextTxnr(), "close", {});
        // The code of the answer is not looked at; the name "close" lets Take accept one without
        // data.
        Exchange("close", 1, deadline);
        session_.Channel().Close(deadline);
        SetActive(false);
    } catch (const EIdException&) {
        outcome.cause = std::current_exception();
        session_.Break();
    }
    return outcome;
}

}  // namespace pulsegram
