#pragma once

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace pulsegram::testing {

// A pseudo-terminal of a given width, for a child that is to believe it writes to a person.
class PseudoTerminal {
public:
    explicit PseudoTerminal(unsigned short columns) {
        winsize size{};
        size.ws_row = 24;
        size.ws_col = columns;
        if (openpty(&terminal_, &side_, nullptr, nullptr, &size) != 0) terminal_ = side_ = -1;
    }
    ~PseudoTerminal() {
        CloseSide();
        if (terminal_ >= 0) close(terminal_);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool Opened() const { return terminal_ >= 0; }
    // The child's end, to be its standard error; closed here once the child has it, so that the
    // terminal ends with the child.
    int Side() const { return side_; }
    void CloseSide() {
        if (side_ >= 0) close(side_);
        side_ = -1;
    }

    // What the terminal shows until the child has ended or nothing came for quiet.
    std::string ReadUntilQuiet(std::chrono::milliseconds quiet) const {
        std::string shown;
        char buffer[4096];
        pollfd state{terminal_, POLLIN, 0};
        while (poll(&state, 1, static_cast<int>(quiet.count())) > 0) {
            const ssize_t got = read(terminal_, buffer, sizeof buffer);
            if (got <= 0) break;
            shown.append(buffer, static_cast<std::size_t>(got));
        }
        return shown;
    }

private:
    int terminal_ = -1;
    int side_ = -1;
};

}  // namespace pulsegram::testing
