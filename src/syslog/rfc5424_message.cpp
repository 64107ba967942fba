/*
 * Builds RFC 5424 syslog packets from fields that are checked when they are set. The setters here
 * refuse a bad value with EInvalidSyslogMessage before they store it, so a refused call leaves the
 * message as it was. ComposeHeaderParts caches the text on both sides of the timestamp, and
 * BuildPacket joins it with the timestamp, the structured data and MSG, and applies the size
 * limit. StructuredDataReader walks the structured data text once for its syntax, then has the
 * collected elements checked against the rules for their names.
 */
#include "syslog/rfc5424_message.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "syslog/id_exception.h"
#include "syslog/rfc3339.h"
#include "syslog/socket_layer.h"
#include "syslog/structured_data_rules.h"
#include "syslog/utf8_cut.h"

namespace pulsegram {
namespace {

constexpr std::size_t kHostnameMax = 255;
constexpr std::size_t kAppNameMax = 48;
constexpr std::size_t kProcIdMax = 128;
constexpr std::size_t kMsgIdMax = 32;
constexpr std::size_t kSdNameMax = 32;
constexpr std::string_view kNil = "-";
// The meta element as any number makes it, to check against the structured data it joins.
constexpr std::string_view kSequenceIdProbe = "[meta sequenceId=\"1\"]";
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Space (32) and DEL (127) are outside. Bytes of 128 and above fail whether char is signed
// (negative, so below 33) or unsigned (above 126).
bool IsPrintUsAscii(char c) { return c >= 33 && c <= 126; }
bool IsSdNameChar(char c) { return IsPrintUsAscii(c) && c != '=' && c != ']' && c != '"'; }

std::string Number(std::size_t value) { return std::to_string(value); }

std::string Bytes(std::size_t count) { return Number(count) + (count == 1 ? " byte" : " bytes"); }

[[noreturn]] void Refuse(const std::string& text) { throw EInvalidSyslogMessage(text); }

void CheckRange(const char* part, int value, int low, int high) {
    if (value < low || value > high)
        Refuse("Invalid TIMESTAMP: " + std::string(part) + " " + std::to_string(value) + " is outside " +
               std::to_string(low) + " to " + std::to_string(high) + ".");
}

// Reads the structured data text one element at a time; each failure names the byte (counted
// from 1) where the text leaves the syntax.
class StructuredDataReader {
public:
    explicit StructuredDataReader(std::string_view text) : text_(text) {}

    // Accepts "-" or one or more elements with nothing between them. In "[a b]" the name b ends at
    // the "]", where "=" was expected, so the error names byte 5.
    void Check() {
        if (text_ == kNil) return;
        if (text_.empty()) Refuse("Invalid STRUCTURED-DATA: it is empty; \"-\" stands for no structured data.");
        std::vector<SdElementText> elements;
        while (position_ < text_.size()) {
            Expect('[', "an SD-ELEMENT starts with \"[\"");
            SdElementText& element = elements.emplace_back();
            element.idAt = position_;
            element.id = ReadName("an", "SD-ID");
            // The range stops before the element just added, which would otherwise match itself.
            if (std::any_of(elements.begin(), elements.end() - 1,
                            [&](const SdElementText& other) { return other.id == element.id; }))
                Fail("the SD-ID \"" + std::string(element.id) + "\" is already used in this message", element.idAt);
            while (!Take(']')) {
                Expect(' ', "expected a space before the next SD-PARAM, or \"]\" to end the SD-ELEMENT");
                SdParamText& param = element.params.emplace_back();
                param.nameAt = position_;
                param.name = ReadName("a", "PARAM-NAME");
                Expect('=', "expected \"=\" after the PARAM-NAME");
                Expect('"', "a PARAM-VALUE starts with '\"'");
                param.valueAt = position_;
                param.value = ReadValue();
            }
        }
        // The names' rules only once the whole text has the syntax: a syntax error is the first
        // thing to mend, wherever it stands.
        for (const SdElementText& element : elements)
            if (const std::optional<SdRuleBreak> broken = FindSdRuleBreak(element)) Fail(broken->rule, broken->at);
    }

private:
    [[noreturn]] void Fail(const std::string& rule, std::size_t at) const {
        Refuse("Invalid STRUCTURED-DATA at byte " + Number(at + 1) + ": " + rule + ".");
    }
    // Reports the current position. At the end of the text there is no byte to name, so the
    // message says that it ends too early.
    [[noreturn]] void Fail(const std::string& rule) const {
        if (position_ >= text_.size()) Refuse("Invalid STRUCTURED-DATA: it ends too early; " + rule + ".");
        Fail(rule, position_);
    }

    bool Take(char c) {
        if (position_ >= text_.size() || text_[position_] != c) return false;
        ++position_;
        return true;
    }

    void Expect(char c, const char* rule) {
        if (!Take(c)) Fail(rule);
    }

    std::string_view ReadName(const char* article, const char* kind) {
        const std::size_t start = position_;
        while (position_ < text_.size() && IsSdNameChar(text_[position_])) ++position_;
        const std::size_t length = position_ - start;
        if (length == 0)
            Fail(std::string("expected ") + article + " " + kind +
                 ": 1 to 32 printable US-ASCII characters other than '=', ']', '\"' and space");
        if (length > kSdNameMax)
            Fail(std::string("the ") + kind + " has " + Number(length) + " characters, at most 32 are allowed", start);
        return text_.substr(start, length);
    }

    // Expects the opening quote to be consumed already, and consumes the closing one. The value is
    // returned as written, escapes still in place: for a\]b before the closing quote, the view is
    // those four characters.
    std::string_view ReadValue() {
        const std::size_t start = position_;
        while (true) {
            if (position_ >= text_.size())
                Fail("the PARAM-VALUE that starts at byte " + Number(start + 1) + " has no closing '\"'");
            const char c = text_[position_];
            if (c == '"') break;
            if (c == ']') Fail("\"]\" in a PARAM-VALUE must be escaped as \"\\]\"");
            if (c == '\\') {
                // A backslash as the last byte is paired with a NUL, which is no legal escape, so
                // it is refused without reading past the end.
                const char next = position_ + 1 < text_.size() ? text_[position_ + 1] : '\0';
                if (next != '"' && next != '\\' && next != ']')
                    Fail("a backslash in a PARAM-VALUE must be escaped as \"\\\\\"");
                ++position_;
            }
            ++position_;
        }
        const std::string_view value = text_.substr(start, position_ - start);
        const std::size_t valid = Utf8ValidPrefixLength(value);
        if (valid != value.size()) Fail("a PARAM-VALUE must be valid UTF-8", start + valid);
        ++position_;  // the closing quote
        return value;
    }

    std::string_view text_;
    std::size_t position_ = 0;
};

}  // namespace

void CheckStructuredData(std::string_view text) { StructuredDataReader(text).Check(); }

// Whether or not the machine's name is accepted, a SetHostname call runs ComposeHeaderParts, so
// the cached header parts are filled before the first BuildPacket.
Rfc5424Message::Rfc5424Message() {
    // A machine whose name is no valid HOSTNAME is named by the nil value, as RFC 5424 (6.2.4)
    // allows when the sender does not know a name to give.
    try {
        SetHostname(SocketLayer::Use()->LocalHostName());
    } catch (const EInvalidSyslogMessage&) {
        SetHostname("");
    }
    SetTimeStamp(CurrentPreciseLocalDateTime());
}

void Rfc5424Message::SetFacility(TIdSyslogFacility value) {
    if (static_cast<unsigned>(value) > static_cast<unsigned>(TIdSyslogFacility::sfLocalUseSeven))
        Refuse("Invalid facility " + std::to_string(static_cast<unsigned>(value)) + ": it is outside 0 to 23.");
    facility_ = value;
    ComposeHeaderParts();
}

void Rfc5424Message::SetSeverity(TIdSyslogSeverity value) {
    if (static_cast<unsigned>(value) > static_cast<unsigned>(TIdSyslogSeverity::slDebug))
        Refuse("Invalid severity " + std::to_string(static_cast<unsigned>(value)) + ": it is outside 0 to 7.");
    severity_ = value;
    ComposeHeaderParts();
}

void Rfc5424Message::SetTimeStamp(const PreciseDateTime& value) {
    CheckRange("year", value.year, 0, 9999);
    CheckRange("month", value.month, 1, 12);
    // The order matters: by now year and month are in range, so DaysInMonth is not asked about a
    // month such as 13.
    CheckRange("day", value.day, 1, DaysInMonth(value.year, value.month));
    CheckRange("hour", value.hour, 0, 23);
    CheckRange("minute", value.minute, 0, 59);
    CheckRange("second", value.second, 0, 59);
    CheckRange("microsecond", value.microsecond, 0, 999999);
    CheckRange("UTC offset in minutes", value.utcOffsetMinutes, -(23 * 60 + 59), 23 * 60 + 59);
    if (value.offsetUnknown && value.utcOffsetMinutes != 0)
        Refuse(
            "Invalid TIMESTAMP: a time with an unknown local offset is UTC and written with -00:00, but its UTC "
            "offset is " +
            std::to_string(value.utcOffsetMinutes) + " minutes.");
    // The header parts need no new composing: the timestamp is not among them, and BuildPacket
    // formats it each time.
    timeStamp_ = value;
}

// Stores "-" and the empty string alike as empty; ComposeHeaderParts writes "-" for both. The
// length is checked before the characters, so a value that breaks both rules is reported for its
// length.
void Rfc5424Message::SetHeaderField(std::string& field, std::string value, const char* name, std::size_t maxLength) {
    if (value == kNil) value.clear();
    if (value.size() > maxLength)
        Refuse(std::string("Invalid ") + name + ": it has " + Number(value.size()) + " characters, at most " +
               Number(maxLength) + " are allowed.");
    const auto bad = std::find_if_not(value.begin(), value.end(), IsPrintUsAscii);
    if (bad != value.end())
        Refuse(std::string("Invalid ") + name + ": character " +
               Number(static_cast<std::size_t>(bad - value.begin()) + 1) + " has the code " +
               std::to_string(static_cast<unsigned char>(*bad)) +
               "; only printable US-ASCII (codes 33 to 126) is allowed.");
    field = std::move(value);
    ComposeHeaderParts();
}

void Rfc5424Message::SetHostname(std::string value) {
    SetHeaderField(hostname_, std::move(value), "HOSTNAME", kHostnameMax);
}
void Rfc5424Message::SetAppName(std::string value) {
    SetHeaderField(appName_, std::move(value), "APP-NAME", kAppNameMax);
}
void Rfc5424Message::SetProcId(std::string value) { SetHeaderField(procId_, std::move(value), "PROCID", kProcIdMax); }
void Rfc5424Message::SetMsgId(std::string value) { SetHeaderField(msgId_, std::move(value), "MSGID", kMsgIdMax); }

void Rfc5424Message::SetStructuredData(std::string value) {
    if (value == kNil) value.clear();
    // With a sequenceId set, the text is checked together with the meta element that BuildPacket
    // will append, so a second element named meta is refused here already.
    if (!value.empty()) CheckStructuredData(sequenceId_ == 0 ? value : value + std::string(kSequenceIdProbe));
    structuredData_ = std::move(value);
    ComposeHeaderParts();
}

namespace {
void CheckUtf8Msg(std::string_view msg) {
    const std::size_t valid = Utf8ValidPrefixLength(msg);
    if (valid != msg.size())
        Refuse("Invalid MSG: byte " + Number(valid + 1) + " is not valid UTF-8, which the BOM announces.");
}
}  // namespace

// Together with SetBom this keeps one rule, in whichever order the two are called: while bom_ is
// set, msg_ is valid UTF-8. Without the BOM, any bytes are accepted.
void Rfc5424Message::SetMsg(std::string value) {
    if (bom_) CheckUtf8Msg(value);
    msg_ = std::move(value);
}

void Rfc5424Message::SetBom(bool value) {
    if (value) CheckUtf8Msg(msg_);
    bom_ = value;
}

// 0 switches the meta element off. Going from one nonzero number to another needs no new check,
// because SetStructuredData checks its text with the element while a number is set.
void Rfc5424Message::SetSequenceId(std::uint32_t value) {
    if (value > kLargestSequenceId)
        Refuse("Invalid sequenceId " + std::to_string(value) + ": it is outside 1 to 2147483647.");
    // The element is checked once with the structured data it joins; its number is only digits.
    if (sequenceId_ == 0 && value != 0 && !structuredData_.empty())
        CheckStructuredData(structuredData_ + std::string(kSequenceIdProbe));
    sequenceId_ = value;
}

// Caches the text on each side of the timestamp. If Pri() is 134, priPart_ is "<134>1 "; with only
// the hostname web1 set, headerTail_ is " web1 - - - ". A setter that changes one of these fields
// must call this, or BuildPacket goes on using the old value.
void Rfc5424Message::ComposeHeaderParts() {
    priPart_ = "<" + std::to_string(Pri()) + ">1 ";
    headerTail_.clear();
    for (const std::string* field : {&hostname_, &appName_, &procId_, &msgId_}) {
        headerTail_.push_back(' ');
        headerTail_.append(field->empty() ? kNil : std::string_view(*field));
    }
    headerTail_.push_back(' ');
}

void Rfc5424Message::BuildPacket(std::string& packet) const {
    packet.clear();
    packet.append(priPart_);
    AppendRfc3339(packet, timeStamp_);
    packet.append(headerTail_);
    if (structuredData_.empty() && sequenceId_ == 0) packet.append(kNil);
    packet.append(structuredData_);
    if (sequenceId_ != 0) {
        // A 32-bit number has at most 10 digits, so 16 bytes are enough. to_chars writes no
        // closing NUL, so the length comes from end.
        char digits[16];
        const char* const end = std::to_chars(digits, digits + sizeof digits, sequenceId_).ptr;
        packet.append("[meta sequenceId=\"").append(digits, static_cast<std::size_t>(end - digits)).append("\"]");
    }
    const std::size_t headerBytes = packet.size();
    // Only MSG may be shortened: a packet cut inside the structured data would no longer parse. A
    // maxSize_ of 0 means no limit.
    if (maxSize_ != 0 && headerBytes > maxSize_)
        throw EInvalidSyslogMessage("The RFC 5424 header (" + Bytes(headerBytes) +
                                    " up to the structured data) does not fit in the maximum size of " +
                                    Bytes(maxSize_) + ".");
    // Without MSG the packet ends right after the structured data, with no trailing space. With
    // bom_ set, an empty msg_ still sends the space and the BOM.
    if (!bom_ && msg_.empty()) return;
    packet.push_back(' ');
    if (bom_) packet.append(kBom);
    packet.append(msg_);
    // The limit counts the whole packet: with a limit of 480 and a header of 100 bytes, 380 are
    // left for the space, the BOM and the text.
    if (maxSize_ != 0) packet.resize(Utf8SafeCutLength(packet, maxSize_));
}

std::string Rfc5424Message::BuildPacket() const {
    std::string packet;
    BuildPacket(packet);
    return packet;
}

}  // namespace pulsegram
