/*
 * Checks a parsed SD-ELEMENT against the rules for its names and values. FindSdRuleBreak chooses
 * by the "@" in the SD-ID: with one, FindNameRuleBreak checks the form of the ID; without one, the
 * ID is looked up in kRegistered and FindRegisteredRuleBreak runs the check listed for each
 * parameter. Nothing is kept between calls. A broken rule is returned, not thrown, with an offset
 * built from those the element carries.
 */
#include "syslog/message/structured_data_rules.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <algorithm>
#include <limits>
#include <span>

namespace pulsegram {
namespace {

// Plain ASCII ranges keep the locale out of the result, and a byte of a longer UTF-8 sequence fits
// none of them.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAlphanumeric(char c) { return IsDigit(c) || IsAlpha(c); }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// True for empty text, so callers have to rule that out by a test of the length.
bool AllOf(std::string_view text, bool (*is)(char)) { return std::all_of(text.begin(), text.end(), is); }

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    // The sizes must be compared first, because this form of std::equal reads as many characters
    // of b as a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

// Digits without a leading zero, at most highest (digits too) when it is given. Compared as text
// so that no length of digits can overflow.
bool IsDecimal(std::string_view text, std::string_view highest = {}) {
    if (text.empty() || !AllOf(text, IsDigit) || (text.size() > 1 && text[0] == '0')) return false;
    // Numbers without leading zeros order by length first and then as text. Against "2147483647",
    // "999" passes as shorter, "2147483648" fails in the last digit, and any eleven digits fail by
    // length.
    return highest.empty() || text.size() < highest.size() || (text.size() == highest.size() && text <= highest);
}

// RFC 5424 section 7.2.2: the IANA number, and sub-identifiers below it, separated by periods.
bool IsEnterpriseNumber(std::string_view text) {
    while (true) {
        const std::size_t dot = text.find('.');
        // "32473.1.2" takes three rounds. A period at the end leaves empty text for the last
        // round, which IsDecimal refuses, as it does the gap between two periods in a row.
        if (!IsDecimal(text.substr(0, dot))) return false;
        if (dot == std::string_view::npos) return true;
        text.remove_prefix(dot + 1);
    }
}

bool IsFlag(std::string_view text) { return text == "0" || text == "1"; }
bool IsMicroseconds(std::string_view text) { return IsDecimal(text); }
// IsDecimal accepts a lone "0", so the lower bound of 1 needs its own test.
bool IsSequenceId(std::string_view text) { return text != "0" && IsDecimal(text, "2147483647"); }
// SNMP's TimeTicks (RFC 2578): hundredths of a second in 32 bits.
bool IsTimeTicks(std::string_view text) { return IsDecimal(text, "4294967295"); }

// Dotted decimal IPv4 or an IPv6 text of RFC 4291 section 2.2, as RFC 5424 section 6.2.4 asks.
bool IsIpAddress(std::string_view text) {
    // inet_pton would stop at a NUL and judge only what comes before it.
    if (text.find('\0') != std::string_view::npos) return false;
    // inet_pton needs a terminated string, which a view does not promise.
    const std::string address(text);
    // An IPv6 address takes all 16 bytes and an IPv4 address the first 4. Just the return value
    // matters here.
    unsigned char bytes[16];
    return inet_pton(AF_INET, address.c_str(), bytes) == 1 || inet_pton(AF_INET6, address.c_str(), bytes) == 1;
}

// The upper limit of 8 characters for this and the other open-ended kinds is checked in
// IsLanguageTag before they are called.
bool IsLanguage(std::string_view subtag) { return subtag.size() >= 2 && AllOf(subtag, IsAlpha); }
bool IsExtlang(std::string_view subtag) { return subtag.size() == 3 && AllOf(subtag, IsAlpha); }
bool IsScript(std::string_view subtag) { return subtag.size() == 4 && AllOf(subtag, IsAlpha); }
bool IsRegion(std::string_view subtag) {
    return (subtag.size() == 2 && AllOf(subtag, IsAlpha)) || (subtag.size() == 3 && AllOf(subtag, IsDigit));
}
// With four characters the first decides: "1996" is a variant, while "Latn" is a script.
bool IsVariant(std::string_view subtag) { return subtag.size() >= 5 || (subtag.size() == 4 && IsDigit(subtag[0])); }
bool IsPrivateUseMark(std::string_view subtag) { return subtag.size() == 1 && Lower(subtag[0]) == 'x'; }
bool IsSingleton(std::string_view subtag) { return subtag.size() == 1 && !IsPrivateUseMark(subtag); }
// An extension takes subtags until one of a single character, which starts the next extension or
// the private use part.
bool IsExtensionPart(std::string_view subtag) { return subtag.size() >= 2; }

// A well-formed language tag of BCP 47 (RFC 5646 section 2.1). Each kind of subtag differs in
// length or letters from the kinds that may follow it, so taking the subtags greedily in the
// order of the grammar reads the tag the only way it can be read.
bool IsLanguageTag(std::string_view text) {
    // These tags do not fit the grammar below, so they are compared whole: "i-klingon" would fail
    // at once because its first subtag is too short for a language.
    static constexpr std::string_view kIrregular[] = {
        "en-GB-oed", "i-ami", "i-bnn", "i-default", "i-enochian", "i-hak",     "i-klingon", "i-lux",    "i-mingo",
        "i-navajo",  "i-pwn", "i-tao", "i-tay",     "i-tsu",      "sgn-BE-FR", "sgn-BE-NL", "sgn-CH-DE"};
    for (const std::string_view tag : kIrregular)
        if (EqualIgnoringCase(text, tag)) return true;

    std::vector<std::string_view> subtags;
    for (std::size_t start = 0;;) {
        const std::size_t dash = text.find('-', start);
        // A count of npos takes the rest of the text. Empty text still gives one empty subtag, so
        // subtags[0] exists and the check after this loop refuses it.
        subtags.push_back(text.substr(start, dash == std::string_view::npos ? dash : dash - start));
        if (dash == std::string_view::npos) break;
        start = dash + 1;
    }
    for (const std::string_view subtag : subtags)
        if (subtag.empty() || subtag.size() > 8 || !AllOf(subtag, IsAlphanumeric)) return false;

    std::size_t i = 0;
    // Moves i past at most the given number of fitting subtags and returns how many it took. Zero
    // means an optional part is absent, so callers test the result where the part is required.
    const auto take = [&](bool (*fits)(std::string_view), std::size_t most) {
        std::size_t taken = 0;
        for (; taken < most && i < subtags.size() && fits(subtags[i]); ++taken) ++i;
        return taken;
    };
    constexpr std::size_t kAny = std::numeric_limits<std::size_t>::max();
    if (!IsPrivateUseMark(subtags[0])) {
        if (take(IsLanguage, 1) == 0) return false;
        // Extended language subtags may follow just a language of 2 or 3 letters. "zh-yue-Hant-HK"
        // is read as language, extlang, script and region, and then i is 4, the end.
        if (subtags[0].size() <= 3) take(IsExtlang, 3);
        take(IsScript, 1);
        take(IsRegion, 1);
        take(IsVariant, kAny);
        // A singleton needs something after it: "en-a" fails here, while "de-u-co-phonebk" passes.
        while (take(IsSingleton, 1) == 1)
            if (take(IsExtensionPart, kAny) == 0) return false;
        // Subtags left over can only be a private use part, so "en-US-GB" goes on to the last line
        // and fails there, GB being no "x".
        if (i == subtags.size()) return true;
    }
    // What follows "x" is one or more subtags of 1 to 8 letters or digits, as every subtag here is.
    return take(IsPrivateUseMark, 1) == 1 && i < subtags.size();
}

// Characters of a PARAM-VALUE as written: each escape is one, and so is each UTF-8 sequence.
std::size_t Characters(std::string_view value) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) ++i;
        // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so valid UTF-8
        // counts once per sequence. "a\]é" is 5 bytes but 3 characters.
        if ((static_cast<unsigned char>(value[i]) & 0xC0) != 0x80) ++count;
    }
    return count;
}

bool IsSoftware(std::string_view text) { return !text.empty() && Characters(text) <= 48; }
bool IsSoftwareVersion(std::string_view text) { return !text.empty() && Characters(text) <= 32; }

// The form completes the sentence "the ... of ... must be" in the error message, so it has to
// describe what valid accepts.
struct RegisteredParam {
    std::string_view name;
    bool (*valid)(std::string_view value);
    const char* form;
};

// The span does not own its parameters; it points at the constant arrays below.
struct RegisteredId {
    std::string_view id;
    std::span<const RegisteredParam> params;
};

constexpr RegisteredParam kTimeQuality[] = {
    {"tzKnown", IsFlag, "\"0\" or \"1\""},
    {"isSynced", IsFlag, "\"0\" or \"1\""},
    {"syncAccuracy", IsMicroseconds, "a count of microseconds in decimal without leading zeros"},
};
constexpr RegisteredParam kOrigin[] = {
    {"ip", IsIpAddress, "an IPv4 address in dotted decimal or an IPv6 address"},
    {"enterpriseId", IsEnterpriseNumber,
     "a private enterprise number: decimal numbers without leading zeros separated by dots, such as 32473 or "
     "32473.1.2"},
    {"software", IsSoftware, "1 to 48 characters"},
    {"swVersion", IsSoftwareVersion, "1 to 32 characters"},
};
constexpr RegisteredParam kMeta[] = {
    {"sequenceId", IsSequenceId, "a decimal number from 1 to 2147483647 without leading zeros"},
    {"sysUpTime", IsTimeTicks, "a decimal number from 0 to 4294967295 without leading zeros"},
    {"language", IsLanguageTag, "a language tag of BCP 47, such as en or de-CH"},
};
// A further registered SD-ID needs its parameter array and a row here, and the message at the end
// of FindSdRuleBreak that lists the IDs must be kept in step.
constexpr RegisteredId kRegistered[] = {
    {"timeQuality", kTimeQuality},
    {"origin", kOrigin},
    {"meta", kMeta},
};

// "a, b and c"
std::string NamesOf(std::span<const RegisteredParam> params) {
    std::string names;
    for (std::size_t i = 0; i < params.size(); ++i) {
        // The last name gets " and " before it, as in "sequenceId, sysUpTime and language".
        if (i != 0) names += i + 1 == params.size() ? " and " : ", ";
        names += params[i].name;
    }
    return names;
}

// Needs an SD-ID that contains "@", as the caller has made sure. Without one, at + 1 would wrap to
// 0 and the whole ID would be judged as a number.
std::optional<SdRuleBreak> FindNameRuleBreak(const SdElementText& element) {
    const std::string_view id = element.id;
    const std::size_t at = id.find('@');
    if (at == 0) return SdRuleBreak{element.idAt, "an SD-ID needs a name before \"@\", as in name@32473"};
    // A second "@" would fail the number check too; looking for it first gives the more exact
    // message and offset.
    const std::size_t second = id.find('@', at + 1);
    if (second != std::string_view::npos)
        return SdRuleBreak{element.idAt + second,
                           "an SD-ID has one \"@\" at most, between its name and a private enterprise number"};
    // For an ID that ends in "@" the rest is empty, which counts as a broken rule.
    if (!IsEnterpriseNumber(id.substr(at + 1)))
        return SdRuleBreak{element.idAt + at + 1,
                           "after \"@\" an SD-ID has a private enterprise number: decimal numbers without leading "
                           "zeros separated by dots, such as 32473 or 32473.1.2"};
    return std::nullopt;
}

std::optional<SdRuleBreak> FindRegisteredRuleBreak(const SdElementText& element, const RegisteredId& registered) {
    // isSynced and syncAccuracy may come in either order, so both are noted in the loop and
    // compared after it.
    const SdParamText* syncAccuracy = nullptr;
    bool notSynced = false;
    // A name may occur more than once, and each occurrence is judged by itself.
    for (const SdParamText& param : element.params) {
        const auto rule = std::find_if(registered.params.begin(), registered.params.end(),
                                       [&](const RegisteredParam& r) { return r.name == param.name; });
        if (rule == registered.params.end())
            return SdRuleBreak{param.nameAt, "\"" + std::string(param.name) + "\" is not a PARAM-NAME of the SD-ID \"" +
                                                 std::string(element.id) + "\", which has " +
                                                 NamesOf(registered.params)};
        if (!rule->valid(param.value))
            return SdRuleBreak{param.valueAt, "the " + std::string(param.name) + " of " + std::string(element.id) +
                                                  " must be " + rule->form};
        if (param.name == "syncAccuracy" && syncAccuracy == nullptr) syncAccuracy = &param;
        if (param.name == "isSynced" && param.value == "0") notSynced = true;
    }
    // RFC 5424 section 7.1.3: an accuracy means nothing for a clock that is not synchronized.
    if (syncAccuracy != nullptr && notSynced)
        return SdRuleBreak{syncAccuracy->nameAt, "syncAccuracy must not be given when isSynced is \"0\""};
    return std::nullopt;
}

}  // namespace

std::optional<SdRuleBreak> FindSdRuleBreak(const SdElementText& element) {
    // The "@" is tested before the table, so "origin@32473" is a private ID whose parameters are
    // not held to those of origin.
    if (element.id.find('@') != std::string_view::npos) return FindNameRuleBreak(element);
    for (const RegisteredId& registered : kRegistered)
        if (registered.id == element.id) return FindRegisteredRuleBreak(element, registered);
    return SdRuleBreak{element.idAt, "the SD-ID \"" + std::string(element.id) +
                                         "\" is not registered with IANA; use timeQuality, origin or meta, or a name "
                                         "of your own as " +
                                         std::string(element.id) + "@<private enterprise number>"};
}

}  // namespace pulsegram
