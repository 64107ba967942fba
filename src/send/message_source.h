#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace pulsegram {

// The input could not be read; what was read before it stands.
class EInputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An input line longer than any message may be: it is refused, and the next line is read next.
class ELineTooLong : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads lines from a file descriptor in large blocks. A line is the bytes before its LF (the LF
// is not part of it, nothing else is taken off); a last line without LF counts as a line.
class LineReader {
public:
    LineReader(int descriptor, std::size_t longestLine) : descriptor_(descriptor), longestLine_(longestLine) {}

    // The next line into line; false after the last. A line longer than the longest is
    // ELineTooLong, after which the reader is at the next line.
    bool Next(std::string& line);
    // Whether the next line is not yet read and would have to be waited for (a pipe that
    // has nothing more for now).
    bool WouldWait() const;

private:
    bool Fill();

    int descriptor_;
    std::size_t longestLine_;
    std::vector<char> buffer_ = std::vector<char>(1 << 16);
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool ended_ = false;
};

// The texts of a run's messages in order: one text count times, or the lines of an input in
// turn, count times through all of them. Their numbers are the PacketMaker's to write.
class MessageSource {
public:
    MessageSource(std::string text, std::uint64_t count);
    // The lines are kept for the later rounds only when there are some (count above 1). With
    // skipEmpty, empty lines are not messages.
    MessageSource(LineReader& lines, std::uint64_t count, bool skipEmpty = false);

    // The next text, into text (its storage is reused); false after the last.
    bool Next(std::string& text);
    bool WouldWait() const;
    // The number of the text that Next gave last, from 1.
    std::uint64_t Number() const { return produced_; }
    // The round of --count (from 0) of the text that Next gave last.
    std::uint64_t Round() const { return givenRound_; }
    // How many texts are still to come, when that is known: always for a text, for lines once
    // the input has been read to its end.
    std::optional<std::uint64_t> Remaining() const;

private:
    void Give(std::string& text, const std::string& body);

    std::string text_;
    LineReader* lines_ = nullptr;
    std::uint64_t count_;
    bool skipEmpty_ = false;
    std::uint64_t produced_ = 0;
    std::uint64_t givenRound_ = 0;
    // Lines: the round now read (from 0), the lines kept, and the next of them to give.
    std::uint64_t round_ = 0;
    bool inputEnded_ = false;
    std::vector<std::string> kept_;
    std::size_t nextKept_ = 0;
    std::string line_;
};

}  // namespace pulsegram
