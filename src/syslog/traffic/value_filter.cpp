#include "syslog/traffic/value_filter.h"

#include <algorithm>
#include <utility>

#include "syslog/ascii.h"
#include "syslog/traffic/template_error.h"

namespace pulsegram {
namespace {

const std::pair<std::string_view, ValueFilter> kFilters[] = {
    {"json", ValueFilter::Json},
    {"cef-header", ValueFilter::CefHeader},
    {"cef-value", ValueFilter::CefValue},
    {"leef", ValueFilter::Leef},
    {"csv", ValueFilter::Csv},
    {"kv", ValueFilter::Kv},
    {"quoted", ValueFilter::Quoted},
    {"upper", ValueFilter::Upper},
    {"lower", ValueFilter::Lower},
};

bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }

char* WriteJson(std::string_view value, char* out) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (const char c : value) {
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
        if (c == '"') *out++ = '"';
        *out++ = c;
    }
    *out++ = '"';
    return out;
}

char* WriteKv(std::string_view value, char* out) {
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

ValueFilter ParseValueFilter(std::string_view name) {
    for (const auto& [known, filter] : kFilters)
        if (name == known) return filter;
    std::string names;
    for (const std::string_view known : ValueFilterNames()) names += (names.empty() ? "" : ", ") + std::string(known);
    throw ETemplateError("unknown filter \"" + std::string(name) + "\": give one of " + names + ".");
}

std::size_t FilteredSize(ValueFilter filter, std::size_t size) {
    switch (filter) {
        // \u00XX for a control character.
        case ValueFilter::Json: return 6 * size;
        case ValueFilter::CefHeader:
        case ValueFilter::CefValue:
        case ValueFilter::Quoted: return 2 * size;
        case ValueFilter::Csv:
        case ValueFilter::Kv: return 2 * size + 2;
        case ValueFilter::Leef:
        case ValueFilter::Upper:
        case ValueFilter::Lower: return size;
    }
    return 6 * size;
}

char* WriteFiltered(ValueFilter filter, std::string_view value, char* out) {
    switch (filter) {
        case ValueFilter::Json: return WriteJson(value, out);
        case ValueFilter::CefHeader: return WriteBackslashed(value, "\\|", "\r\n", false, out);
        case ValueFilter::CefValue: return WriteBackslashed(value, "\\=", "", true, out);
        case ValueFilter::Leef: return WriteBackslashed(value, "", "\t\r\n", false, out);
        case ValueFilter::Csv: return WriteCsv(value, out);
        case ValueFilter::Kv: return WriteKv(value, out);
        case ValueFilter::Quoted: return WriteBackslashed(value, "\"\\", "", false, out);
        case ValueFilter::Upper:
            return std::transform(value.begin(), value.end(), out,
                                  [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
        case ValueFilter::Lower: return std::transform(value.begin(), value.end(), out, LowerAscii);
    }
    return out;
}

}  // namespace pulsegram
