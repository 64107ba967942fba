// CheckStructuredData over any text: it accepts exactly what the RFC 5424 grammar, written
// here as regular expressions, accepts with values in strict UTF-8 and no SD-ID twice, and
// whose SD-IDs and values follow the rules of sections 6.3.2 and 7, read here apart from the
// library's reading; and it refuses everything else with a text that names STRUCTURED-DATA.
#include <cstdint>
#include <cstdlib>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "strict_utf8.h"
#include "syslog/id_exception.h"
#include "syslog/message/rfc5424_message.h"

namespace {

// abort ends the process, which libFuzzer reports as a crash and saves the input for; unlike
// assert it also works in builds with NDEBUG.
void Check(bool condition) {
    if (!condition) std::abort();
}

// Printable US-ASCII but '"' (34), '=' (61) and ']' (93); 1 to 32 of them.
const std::string kName = R"([!#-<>-\\^-~]{1,32})";
// Anything but '"', '\' and ']', or one of those three escaped by a backslash.
const std::string kValue = R"((?:[^"\\\]]|\\["\\\]])*)";
// Used with regex_match, so the whole text has to fit: a single "-", or elements back to back.
// [a@1 b="c"][d@2] matches, while a space between the two elements does not.
const std::regex kWhole("-|(?:\\[" + kName + "(?: " + kName + "=\"" + kValue + "\")*\\])+");
const std::regex kElementStart("\\[(" + kName + ")");
// Group 2 holds the value as it stands in the text, with its backslashes.
const std::regex kParam(" (" + kName + ")=\"(" + kValue + ")\"");

// No leading zeros: "0" and "10" match, "01" does not.
const std::string kNumber = "(?:0|[1-9][0-9]*)";
const std::string kEnterpriseNumber = kNumber + "(?:\\." + kNumber + ")*";
const std::regex kDecimal(kNumber);
const std::regex kEnterprise(kEnterpriseNumber);
const std::regex kPrivateId("[^@]+@" + kEnterpriseNumber);

// IPv4address and IPv6address of RFC 3986 section 3.2.2.
std::string IpExpression() {
    // 0 to 255 without leading zeros, so 256 and 01 both fail.
    const std::string octet = "(?:25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])";
    const std::string ipv4 = octet + "(?:\\." + octet + "){3}";
    const std::string h16 = "[0-9A-Fa-f]{1,4}";
    const std::string ls32 = "(?:" + h16 + ":" + h16 + "|" + ipv4 + ")";
    // Up to most + 1 groups in front of "::", or none. Each alternative below leaves room for at
    // most seven written groups, so "::" stands for at least one: before(1) gives two, groups(3)
    // three and ls32 two.
    const auto before = [&](int most) { return "(?:(?:" + h16 + ":){0," + std::to_string(most) + "}" + h16 + ")?"; };
    const auto groups = [&](int count) { return "(?:" + h16 + ":){" + std::to_string(count) + "}"; };
    return ipv4 + "|" + groups(6) + ls32 + "|::" + groups(5) + ls32 + "|" + before(0) + "::" + groups(4) + ls32 + "|" +
           before(1) + "::" + groups(3) + ls32 + "|" + before(2) + "::" + groups(2) + ls32 + "|" + before(3) +
           "::" + groups(1) + ls32 + "|" + before(4) + "::" + ls32 + "|" + before(5) + "::" + h16 + "|" + before(6) +
           "::";
}

const std::regex kIp(IpExpression());

// Language-Tag of RFC 5646 section 2.1, grandfathered tags included.
const std::regex kLanguageTag(
    "(?:[a-z]{2,3}(?:-[a-z]{3}){0,3}|[a-z]{4,8})(?:-[a-z]{4})?(?:-(?:[a-z]{2}|[0-9]{3}))?"
    "(?:-(?:[a-z0-9]{5,8}|[0-9][a-z0-9]{3}))*(?:-[0-9a-wyz](?:-[a-z0-9]{2,8})+)*(?:-x(?:-[a-z0-9]{1,8})+)?"
    "|x(?:-[a-z0-9]{1,8})+"
    "|en-gb-oed|i-(?:ami|bnn|default|enochian|hak|klingon|lux|mingo|navajo|pwn|tao|tay|tsu)|sgn-(?:be-fr|be-nl|ch-de)"
    "|art-lojban|cel-gaulish|no-bok|no-nyn|zh-guoyu|zh-hakka|zh-min|zh-min-nan|zh-xiang",
    std::regex::icase);

// The checks run in this order for a reason: the match leaves only digits and the length bound
// keeps std::stoull from overflowing, so it cannot throw. Ten digits are enough for 4294967295;
// 4294967296 passes the length bound and fails the comparison.
bool NumberUpTo(const std::string& text, unsigned long long highest) {
    return std::regex_match(text, kDecimal) && text.size() <= 10 && std::stoull(text) <= highest;
}

// Expects a value that matched kValue, where a character follows every backslash, so the skip
// stays inside the text. An escaped character counts once and continuation bytes count nothing:
// a\"é is six bytes with é as two, less one if the backslash is dropped, and counts as 3.
std::size_t UnescapedCodePoints(const std::string& value) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\') ++i;
        count += !IsContinuation(static_cast<unsigned char>(value[i]));
    }
    return count;
}

// A name that its SD-ID does not define falls through to false, as does a known name under another
// SD-ID.
bool ValidValue(const std::string& id, const std::string& name, const std::string& value) {
    if (id == "timeQuality") {
        if (name == "tzKnown" || name == "isSynced") return value == "0" || value == "1";
        if (name == "syncAccuracy") return std::regex_match(value, kDecimal);
    } else if (id == "origin") {
        if (name == "ip") return std::regex_match(value, kIp);
        if (name == "enterpriseId") return std::regex_match(value, kEnterprise);
        if (name == "software") return !value.empty() && UnescapedCodePoints(value) <= 48;
        if (name == "swVersion") return !value.empty() && UnescapedCodePoints(value) <= 32;
    } else if (id == "meta") {
        // As leading zeros are refused, "0" is the only spelling of zero, and the range becomes 1
        // to 2147483647.
        if (name == "sequenceId") return value != "0" && NumberUpTo(value, 2147483647);
        if (name == "sysUpTime") return NumberUpTo(value, 4294967295);
        if (name == "language") return std::regex_match(value, kLanguageTag);
    }
    return false;
}

// An SD-ID with '@' is judged by its shape alone and its parameters are free; one without '@' has
// to be one of the three names. A repeated parameter name is no reason to refuse.
bool FollowsTheRules(const std::string& id, const std::vector<std::pair<std::string, std::string>>& params) {
    if (id.find('@') != std::string::npos) return std::regex_match(id, kPrivateId);
    if (id != "timeQuality" && id != "origin" && id != "meta") return false;
    // Both flags are gathered over all parameters, so syncAccuracy together with isSynced="0" is
    // refused in either order.
    bool accuracy = false;
    bool notSynced = false;
    for (const auto& [name, value] : params) {
        if (!ValidValue(id, name, value)) return false;
        accuracy = accuracy || name == "syncAccuracy";
        notSynced = notSynced || (name == "isSynced" && value == "0");
    }
    return !(accuracy && notSynced);
}

// The grammar is checked first, and the walk below relies on it: a failed Check in here means that
// the expressions disagree with each other, not that the library is wrong.
bool Accepted(const std::string& text) {
    if (!std::regex_match(text, kWhole)) return false;
    if (text == "-") return true;
    std::set<std::string> ids;
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> elements;
    auto position = text.cbegin();
    std::smatch match;
    while (position != text.cend()) {
        // match_continuous ties the match to position; without it the search could skip text and
        // find a later element.
        Check(std::regex_search(position, text.cend(), match, kElementStart, std::regex_constants::match_continuous));
        // Copied out, because the parameter searches below overwrite match.
        const std::string id = match[1];
        if (!ids.insert(id).second) return false;
        position = match[0].second;
        std::vector<std::pair<std::string, std::string>> params;
        while (std::regex_search(position, text.cend(), match, kParam, std::regex_constants::match_continuous)) {
            // kValue lets any other byte through, so the encoding is checked here. For an empty
            // value the iterator points at the closing quote, so it can still be dereferenced.
            if (!IsValidUtf8(std::string_view(&*match[2].first, static_cast<std::size_t>(match[2].length()))))
                return false;
            params.emplace_back(match[1], match[2]);
            position = match[0].second;
        }
        Check(*position == ']');
        ++position;
        elements.emplace_back(id, std::move(params));
    }
    for (const auto& [id, params] : elements)
        if (!FollowsTheRules(id, params)) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The expressions above recurse once per character; longer texts add nothing new.
    if (size > 256) return 0;
    // Built with its length, so zero bytes stay part of the text.
    const std::string text(reinterpret_cast<const char*>(data), size);
    bool accepted = true;
    try {
        // Only the expected exception type is caught; any other one escapes and ends the run as a
        // crash.
        pulsegram::CheckStructuredData(text);
    } catch (const pulsegram::EInvalidSyslogMessage& error) {
        accepted = false;
        Check(std::string(error.what()).starts_with("Invalid STRUCTURED-DATA"));
    }
    // Compares both ways: accepting too much fails just as refusing too much does.
    Check(accepted == Accepted(text));
    return 0;
}
