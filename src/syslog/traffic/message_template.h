#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "syslog/message/sequence_mark.h"
#include "syslog/traffic/line_files.h"
#include "syslog/traffic/message_time.h"
#include "syslog/traffic/seeded_random.h"

namespace pulsegram {

// What the kit's mark names besides a message's number: the run and its stream, and a ramp's
// step what it offers.
struct MarkStream {
    std::string_view run;
    std::uint32_t stream = 1;
    const StepOffer* offer = nullptr;
};

// What the fields of one message are drawn for.
struct TemplateContext {
    // From 1.
    std::uint64_t number = 1;
    // The message's time stamp, which ${time} writes too.
    MessageTime time;
    // The clock's time as the message is made, microseconds since 1970 UTC: what the mark
    // carries for latency, even when the time stamp is fixed.
    std::int64_t madeMicroseconds = 0;
    // The run's stream when the run is numbered (--sequence); null when it is not.
    const MarkStream* mark = nullptr;
    // The message's host name, as its header has it: drawn for it or fixed; empty before the
    // header's own is drawn, and where a layout has none.
    std::string_view hostname = {};
};

// A message template: text with fields drawn anew for every message, such as
//   ${time:rfc3339} user=${word:users} src=${ipv4:10.0.0.0/8} port=${int:1024..65535}
// Fields are ${NAME} or ${NAME:ARGUMENTS}, with filters after them (${line:ua.txt|json}); in the
// text, \\ \t \n \r stand for a backslash, a tab, a line feed and a carriage return, and \$ for
// a $ that would start a field; a $ that no { follows is itself. The fields:
//   seq                  the message's number
//   hostname             the message's host name, as its header has it, for a format that names
//                        its device in its text too
//   mark                 the kit's mark as one token, pg:RUN:STREAM:NUMBER:TIME (numbered runs)
//   if-sequence:TEXT     TEXT, itself a template, in numbered runs only
//   time, time:LAYOUT    the time stamp in local time, utc, utc:LAYOUT the same in UTC
//   int:LOW..HIGH        an integer; zeros before LOW or HIGH pad it to their width
//   ipv4:NETS, ipv6:NETS an address in one of the nets, CIDR (10.0.0.0/8) or, for IPv4, a range
//                        (10.0.0.5..10.0.0.9); of a comma list, each net as likely, or by its *N
//   choice:A,B*3,C       one of the list; *N after an item weighs it N times
//   line:FILE            a line of a file
//   word, word:NAME      a word of a built-in dictionary (english by default)
//   uuid, hex:N          a random UUID (version 4), N hexadecimal digits
//   keep:NAME:FIELD      FIELD (any field above, with its filters), its value kept as NAME
//   let:NAME:FIELD       the same, but nothing written: for a value the format writes later than
//                        a sum of it
//   same:NAME            the value kept as NAME earlier in the same message, for a format that
//                        writes one value twice (an address and its mapped form, a user in a
//                        header and in the text)
//   sum:NAME,NAME...     the sum of whole numbers kept earlier in the same message (bytes sent
//                        and received, and their total)
// A field or an argument it cannot use is an ETemplateError that quotes it.
class MessageTemplate {
public:
    MessageTemplate();
    MessageTemplate(std::string_view text, LineFiles& files);
    MessageTemplate(MessageTemplate&&) noexcept;
    MessageTemplate& operator=(MessageTemplate&&) noexcept;
    ~MessageTemplate();

    // Appends the message's text to out.
    void Expand(const TemplateContext& context, SeededRandom& random, std::string& out);
    // Writes the message's text at out, which has room for MaxSize() bytes; returns its end. A
    // load run makes millions of messages a second, so the fields write into one buffer whose
    // size is known from the template.
    char* Write(const TemplateContext& context, SeededRandom& random, char* out);
    // The most bytes a message of this template has.
    std::size_t MaxSize() const { return maxSize_; }

    // The template as it was written.
    const std::string& Text() const { return text_; }
    // Whether a ${mark} stands anywhere in it, in an if-sequence too.
    bool HasMark() const { return hasMark_; }
    // Whether a ${mark} stands outside every if-sequence: a run that is not numbered cannot make it.
    bool NeedsMark() const { return needsMark_; }
    // Whether any field draws from the random source, so that the run's seed matters.
    bool Draws() const { return draws_; }
    // No field at all: the text is the same for every message.
    bool Fixed() const { return pieces_.size() <= 1 && (pieces_.empty() || !pieces_.front().field); }

    class Field;

private:
    struct Piece {
        std::string literal;
        std::unique_ptr<Field> field;
    };

    // The values that this message's ${keep} fields drew, shared with the templates nested in it.
    using KeptValues = std::vector<std::string>;
    struct KeptName {
        std::string name;
        std::size_t index;
        std::size_t maxSize;
    };

    MessageTemplate(std::string_view text, LineFiles& files, std::shared_ptr<KeptValues> kept,
                    std::vector<KeptName> keptNames);
    void Parse(std::string_view text, LineFiles& files);

    std::string text_;
    std::vector<Piece> pieces_;
    std::size_t maxSize_ = 0;
    std::shared_ptr<KeptValues> kept_;
    // The names a ${same} may use here: those kept before it, here or around this template.
    std::vector<KeptName> keptNames_;
    bool hasMark_ = false;
    bool needsMark_ = false;
    bool draws_ = false;
};

}  // namespace pulsegram
