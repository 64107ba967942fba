#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "receive/counting_choices.h"
#include "syslog/id_exception.h"

namespace pulsegram {

struct Arrival;
struct SyslogRecord;

// The message lines could not be written (a full disk, a closed pipe): the run ends with this text.
class ELinesUnwritten : public EIdException {
public:
    using EIdException::EIdException;
};

// Writes each message as one line, text or JSON, to a file descriptor. Lines are gathered in
// memory and leave in large writes; Flush sends what is gathered, and the loop calls it after every
// round of reads, so that a terminal, a pipe or `tail -f` sees each line as it arrives.
class MessageLines {
public:
    // where names the destination in an error: "standard output", "--output \"lines.txt\"".
    MessageLines(LineFormat format, int descriptor, std::string where);

    // Never throws, so that a message's counting is never cut in half; a failure to write is kept
    // for the next Flush, and later lines are dropped.
    void Write(std::string_view message, const SyslogRecord& record, std::optional<std::uint64_t> number,
               const Arrival& arrival);
    // Throws ELinesUnwritten when a write failed since the last call.
    void Flush();

private:
    void AppendJson(std::string_view message, const SyslogRecord& record, std::optional<std::uint64_t> number,
                    const Arrival& arrival);
    void WriteGathered();

    LineFormat format_;
    int descriptor_;
    std::string where_;
    std::string gathered_;
    std::string failure_;
};

}  // namespace pulsegram
