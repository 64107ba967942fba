/*
 * Turns a filter's text into a ValueFilter, bounds the size of its output and writes values
 * through it. The caller must have room for FilteredSize bytes before it calls WriteFiltered, as
 * the writers check no bounds; a writer that comes to emit more needs a larger bound there. The
 * escaping filters work byte by byte and copy bytes above 0x7f unchanged, so UTF-8 text stays
 * whole.
 */
#include "syslog/traffic/value_filter.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <utility>

#include "syslog/ascii.h"
#include "syslog/traffic/template_error.h"

namespace pulsegram {
namespace {

// The names double as the list shown to users, so digits:N stands here as a form to fill in;
// ParseValueFilter reads real widths before it searches this table.
const std::pair<std::string_view, FilterKind> kFilters[] = {
    {"json", FilterKind::Json},
    {"cef-header", FilterKind::CefHeader},
    {"cef-value", FilterKind::CefValue},
    {"leef", FilterKind::Leef},
    {"csv", FilterKind::Csv},
    {"kv", FilterKind::Kv},
    {"quoted", FilterKind::Quoted},
    {"upper", FilterKind::Upper},
    {"lower", FilterKind::Lower},
    {"digits:N", FilterKind::Digits},
};

// Without the cast, bytes from 0x80 up would be negative where char is signed, and would count as
// control characters.
bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }

char* WriteJson(std::string_view value, char* out) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (const char c : value) {
        // The letter that follows the backslash in a short escape, or 0 when the character has
        // none.
        const char named = c == '"' ? '"' : c == '\\' ? '\\' : c == '\n' ? 'n' : c == '\r' ? 'r' : c == '\t' ? 't' : 0;
        if (named != 0) {
            *out++ = '\\';
            *out++ = named;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            out = std::copy_n("\\u00", 4, out);
            *out++ = kHex[(c >> 4) & 15];
            *out++ = kHex[c & 15];
        } else {
            *out++ = c;
        }
    }
    return out;
}

// A backslash before each of special; each of breaks as a space, or with lineBreaks as \n, \r.
char* WriteBackslashed(std::string_view value, std::string_view special, std::string_view breaks, bool lineBreaks,
                       char* out) {
    // The tests run in order: line breaks as escapes, then breaks as spaces, then special. Each
    // character gives at most two bytes, and a CR LF pair turned into spaces gives two of them.
    for (const char c : value) {
        if (lineBreaks && (c == '\n' || c == '\r')) {
            *out++ = '\\';
            *out++ = c == '\n' ? 'n' : 'r';
        } else if (breaks.find(c) != std::string_view::npos) {
            *out++ = ' ';
        } else {
            if (special.find(c) != std::string_view::npos) *out++ = '\\';
            *out++ = c;
        }
    }
    return out;
}

char* WriteCsv(std::string_view value, char* out) {
    if (value.find_first_of(",\"\r\n") == std::string_view::npos) return std::copy(value.begin(), value.end(), out);
    *out++ = '"';
    for (const char c : value) {
        // Doubles a quote by writing one ahead of the copy, so a"b becomes "a""b" with its outer
        // quotes.
        if (c == '"') *out++ = '"';
        *out++ = c;
    }
    *out++ = '"';
    return out;
}

// FNV-1a's 64 bits of the value, as width decimal digits with zeros in front.
char* WriteDigitsOf(std::string_view value, std::size_t width, char* out) {
    std::uint64_t hash = 0xcbf29ce484222325;
    for (const char c : value) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3;
    // Fills from the right with the lowest digits, so a hash ending in 4567 gives 567 for width 3.
    // Different values can therefore share their digits, the more easily the smaller the width.
    for (std::size_t i = width; i-- > 0; hash /= 10) out[i] = static_cast<char>('0' + hash % 10);
    return out + width;
}

char* WriteKv(std::string_view value, char* out) {
    // An empty value is not plain and becomes a pair of quotes. A backslash alone does not call
    // for quotes, so a\b goes out as it is, while inside quotes it is doubled.
    const bool plain = !value.empty() && std::none_of(value.begin(), value.end(), [](char c) {
        return c == ' ' || c == '=' || c == '"' || IsControl(c);
    });
    if (plain) return std::copy(value.begin(), value.end(), out);
    *out++ = '"';
    out = WriteBackslashed(value, "\"\\", "", false, out);
    *out++ = '"';
    return out;
}

}  // namespace

const std::vector<std::string_view>& ValueFilterNames() {
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> list;
        for (const auto& [name, filter] : kFilters) list.push_back(name);
        return list;
    }();
    return names;
}

ValueFilter ParseValueFilter(std::string_view text) {
    constexpr std::string_view kDigits = "digits:";
    // Taken first, as the width varies and no table entry could match it.
    if (text.substr(0, kDigits.size()) == kDigits) {
        const std::string_view width = text.substr(kDigits.size());
        ValueFilter digits{FilterKind::Digits, 0};
        const auto [end, error] = std::from_chars(width.data(), width.data() + width.size(), digits.width);
        // Comparing end with the end of the text refuses a width with something after it, such as
        // digits:6x.
        if (width.empty() || error != std::errc() || end != width.data() + width.size() || digits.width < 1 ||
            digits.width > 19)
            throw ETemplateError("the filter \"" + std::string(text) + "\" takes how many digits, from 1 to 19.");
        return digits;
    }
    for (const auto& [known, kind] : kFilters)
        if (text == known && kind != FilterKind::Digits) return {kind, 0};
    std::string names;
    for (const std::string_view known : ValueFilterNames()) names += (names.empty() ? "" : ", ") + std::string(known);
    throw ETemplateError("unknown filter \"" + std::string(text) + "\": give one of " + names + ".");
}

// Upper bounds for the worst value, where every character needs its longest form, so a result is
// often shorter.
std::size_t FilteredSize(ValueFilter filter, std::size_t size) {
    switch (filter.kind) {
        // \u00XX for a control character.
        case FilterKind::Json: return 6 * size;
        case FilterKind::CefHeader:
        case FilterKind::CefValue:
        case FilterKind::Quoted: return 2 * size;
        case FilterKind::Csv:
        // The 2 is for the outer quotes, which kv writes even around an empty value.
        case FilterKind::Kv: return 2 * size + 2;
        case FilterKind::Leef:
        case FilterKind::Upper:
        case FilterKind::Lower: return size;
        case FilterKind::Digits: return filter.width;
    }
    // Reached only by a kind outside the enumeration; it takes the largest factor above.
    return 6 * size;
}

// The output must not overlap value, as an escape would overwrite characters not yet read.
char* WriteFiltered(ValueFilter filter, std::string_view value, char* out) {
    switch (filter.kind) {
        case FilterKind::Json: return WriteJson(value, out);
        // The two CEF filters differ in what they escape: a|b=c becomes a\|b=c in a header and
        // a|b\=c in an extension value.
        case FilterKind::CefHeader: return WriteBackslashed(value, "\\|", "\r\n", false, out);
        case FilterKind::CefValue: return WriteBackslashed(value, "\\=", "", true, out);
        case FilterKind::Leef: return WriteBackslashed(value, "", "\t\r\n", false, out);
        case FilterKind::Csv: return WriteCsv(value, out);
        case FilterKind::Kv: return WriteKv(value, out);
        case FilterKind::Quoted: return WriteBackslashed(value, "\"\\", "", false, out);
        case FilterKind::Upper:
            // Compares with a to z directly instead of calling toupper, so the locale has no say
            // and other bytes pass unchanged.
            return std::transform(value.begin(), value.end(), out,
                                  [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
        case FilterKind::Lower: return std::transform(value.begin(), value.end(), out, LowerAscii);
        case FilterKind::Digits: return WriteDigitsOf(value, filter.width, out);
    }
    return out;
}

}  // namespace pulsegram
