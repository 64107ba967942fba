/*
 * Parses STRUCTURED-DATA in one forward pass over a cursor, position_, that the reading methods
 * share. Read loops over elements and their parameters, ReadName and ReadValue take the longer
 * pieces, and Take and Expect take single bytes. The first fault throws, so a caller gets no
 * partial result. Names and values are views into the caller's text, which must outlive them, and
 * values keep their escapes until UnescapeSdValue removes them.
 */
#include "syslog/message/structured_data_reader.h"

#include <algorithm>

#include "syslog/ascii.h"
#include "syslog/id_exception.h"
#include "syslog/utf8_cut.h"

namespace pulsegram {
namespace {

constexpr std::size_t kSdNameMax = 32;

bool IsSdNameChar(char c) { return IsPrintUsAscii(c) && c != '=' && c != ']' && c != '"'; }

std::string Number(std::size_t value) { return std::to_string(value); }

class StructuredDataReader {
public:
    explicit StructuredDataReader(std::string_view text) : text_(text) {}

    SdElementsRead Read(bool wholeText) {
        SdElementsRead read;
        std::vector<SdElementText>& elements = read.elements;
        // wholeText decides what a byte other than "[" means between elements. For "[a@1] hi"
        // false ends the loop with length 5, while true enters it and Expect fails at byte 6.
        // Empty text gives no elements either way.
        while (position_ < text_.size() && (wholeText || text_[position_] == '[')) {
            Expect('[', "an SD-ELEMENT starts with \"[\"");
            // The reference stays valid because nothing is added to elements until this element is
            // finished.
            SdElementText& element = elements.emplace_back();
            element.idAt = position_;
            element.id = ReadName("an", "SD-ID");
            // The new element is already in the vector, so the search stops before the last one,
            // or every SD-ID would match itself.
            if (std::any_of(elements.begin(), elements.end() - 1,
                            [&](const SdElementText& other) { return other.id == element.id; }))
                Fail("the SD-ID \"" + std::string(element.id) + "\" is already used in this message", element.idAt);
            // A space promises another parameter, so "[a@1 ]" fails in ReadName, which finds an
            // empty name.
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
        read.length = position_;
        return read;
    }

private:
    [[noreturn]] void Fail(const std::string& rule, std::size_t at) const {
        throw EInvalidSyslogMessage("Invalid STRUCTURED-DATA at byte " + Number(at + 1) + ": " + rule + ".");
    }
    [[noreturn]] void Fail(const std::string& rule) const {
        if (position_ >= text_.size())
            throw EInvalidSyslogMessage("Invalid STRUCTURED-DATA: it ends too early; " + rule + ".");
        Fail(rule, position_);
    }

    // The cursor moves only on a match, so a failed Expect still reports the byte that did not
    // fit.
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
        // The name is read to its end before its length is judged, so that the message can give
        // the full length.
        const std::size_t length = position_ - start;
        if (length == 0)
            Fail(std::string("expected ") + article + " " + kind +
                 ": 1 to 32 printable US-ASCII characters other than '=', ']', '\"' and space");
        if (length > kSdNameMax)
            Fail(std::string("the ") + kind + " has " + Number(length) + " characters, at most 32 are allowed", start);
        return text_.substr(start, length);
    }

    std::string_view ReadValue() {
        const std::size_t start = position_;
        while (true) {
            if (position_ >= text_.size())
                Fail("the PARAM-VALUE that starts at byte " + Number(start + 1) + " has no closing '\"'");
            const char c = text_[position_];
            if (c == '"') break;
            if (c == ']') Fail("\"]\" in a PARAM-VALUE must be escaped as \"\\]\"");
            if (c == '\\') {
                // A backslash as the last byte gets '\0' for its successor, which is none of the
                // three and so is refused.
                const char next = position_ + 1 < text_.size() ? text_[position_ + 1] : '\0';
                if (next != '"' && next != '\\' && next != ']')
                    Fail("a backslash in a PARAM-VALUE must be escaped as \"\\\\\"");
                // This steps over the backslash and the step below over the byte it escapes, so an
                // escaped quote does not end the value.
                ++position_;
            }
            ++position_;
        }
        const std::string_view value = text_.substr(start, position_ - start);
        // Searching byte by byte before this check is sound, since a quote, bracket or backslash
        // byte cannot be part of a longer UTF-8 sequence.
        const std::size_t valid = Utf8ValidPrefixLength(value);
        if (valid != value.size()) Fail("a PARAM-VALUE must be valid UTF-8", start + valid);
        ++position_;  // the closing quote
        return value;
    }

    std::string_view text_;
    std::size_t position_ = 0;
};

}  // namespace

SdElementsRead ReadSdElements(std::string_view text, bool wholeText) {
    return StructuredDataReader(text).Read(wholeText);
}

std::string UnescapeSdValue(std::string_view value) {
    std::string plain;
    plain.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        // The reader lets a backslash stand only before the three bytes it escapes.
        if (value[i] == '\\' && i + 1 < value.size()) ++i;
        // The byte after a skipped backslash is copied untested, so two backslashes give one and
        // "a\]b" gives "a]b".
        plain.push_back(value[i]);
    }
    return plain;
}

}  // namespace pulsegram
