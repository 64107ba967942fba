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

void AppendJson(std::string_view value, std::string& out) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (const char c : value) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    out += "\\u00";
                    out += kHex[(c >> 4) & 15];
                    out += kHex[c & 15];
                } else {
                    out += c;
                }
        }
    }
}

void AppendBackslashed(std::string_view value, std::string_view special, std::string& out) {
    for (const char c : value) {
        if (special.find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
}

void AppendCefValue(std::string_view value, std::string& out) {
    for (const char c : value) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else {
            if (c == '\\' || c == '=') out += '\\';
            out += c;
        }
    }
}

void AppendSpacedLineBreaks(std::string_view value, std::string_view breaks, std::string_view special,
                            std::string& out) {
    for (const char c : value) {
        if (breaks.find(c) != std::string_view::npos) {
            out += ' ';
            continue;
        }
        if (special.find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
}

void AppendCsv(std::string_view value, std::string& out) {
    if (value.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += value;
        return;
    }
    out += '"';
    for (const char c : value) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

void AppendKv(std::string_view value, std::string& out) {
    const bool plain = !value.empty() && std::none_of(value.begin(), value.end(), [](char c) {
        return c == ' ' || c == '=' || c == '"' || IsControl(c);
    });
    if (plain) {
        out += value;
        return;
    }
    out += '"';
    AppendBackslashed(value, "\"\\", out);
    out += '"';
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

void AppendFiltered(ValueFilter filter, std::string_view value, std::string& out) {
    switch (filter) {
        case ValueFilter::Json: return AppendJson(value, out);
        case ValueFilter::CefHeader: return AppendSpacedLineBreaks(value, "\r\n", "\\|", out);
        case ValueFilter::CefValue: return AppendCefValue(value, out);
        case ValueFilter::Leef: return AppendSpacedLineBreaks(value, "\t\r\n", "", out);
        case ValueFilter::Csv: return AppendCsv(value, out);
        case ValueFilter::Kv: return AppendKv(value, out);
        case ValueFilter::Quoted: return AppendBackslashed(value, "\"\\", out);
        case ValueFilter::Upper:
            for (const char c : value) out += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
            return;
        case ValueFilter::Lower:
            for (const char c : value) out += LowerAscii(c);
            return;
    }
}

}  // namespace pulsegram
