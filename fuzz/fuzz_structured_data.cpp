// CheckStructuredData over any text: it accepts exactly what the RFC 5424 grammar, written
// here as regular expressions, accepts with values in strict UTF-8 and no SD-ID twice, and
// refuses everything else with a text that names STRUCTURED-DATA.
#include <cstdint>
#include <cstdlib>
#include <regex>
#include <set>
#include <string>

#include "strict_utf8.h"
#include "syslog/id_exception.h"
#include "syslog/rfc5424_message.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// Printable US-ASCII but '"' (34), '=' (61) and ']' (93); 1 to 32 of them.
const std::string kName = R"([!#-<>-\\^-~]{1,32})";
// Anything but '"', '\' and ']', or one of those three escaped by a backslash.
const std::string kValue = R"((?:[^"\\\]]|\\["\\\]])*)";
const std::regex kWhole("-|(?:\\[" + kName + "(?: " + kName + "=\"" + kValue + "\")*\\])+");
const std::regex kElementStart("\\[(" + kName + ")");
const std::regex kParam(" " + kName + "=\"(" + kValue + ")\"");

bool Accepted(const std::string& text) {
    if (!std::regex_match(text, kWhole)) return false;
    if (text == "-") return true;
    std::set<std::string> ids;
    auto position = text.cbegin();
    std::smatch match;
    while (position != text.cend()) {
        Check(std::regex_search(position, text.cend(), match, kElementStart, std::regex_constants::match_continuous));
        if (!ids.insert(match[1]).second) return false;
        position = match[0].second;
        while (std::regex_search(position, text.cend(), match, kParam, std::regex_constants::match_continuous)) {
            if (!IsValidUtf8(std::string_view(&*match[1].first, static_cast<std::size_t>(match[1].length()))))
                return false;
            position = match[0].second;
        }
        Check(*position == ']');
        ++position;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The expressions above recurse once per character; longer texts add nothing new.
    if (size > 256) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    bool accepted = true;
    try {
        pulsegram::CheckStructuredData(text);
    } catch (const pulsegram::EInvalidSyslogMessage& error) {
        accepted = false;
        Check(std::string(error.what()).starts_with("Invalid STRUCTURED-DATA"));
    }
    Check(accepted == Accepted(text));
    return 0;
}
