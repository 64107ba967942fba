#include "syslog/verify/sequence_number.h"

#include <charconv>
#include <string_view>

namespace pulsegram {
namespace {

constexpr std::uint64_t kMetaSequenceIdMax = 2147483647;

std::optional<std::uint64_t> Decimal(std::string_view text) {
    if (text.empty() || (text.size() > 1 && text[0] == '0')) return std::nullopt;
    std::uint64_t value = 0;
    // from_chars reports a value past 64 bits, however many digits, as out of range.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::uint64_t> ReadSequenceNumber(const SyslogRecord& record) {
    if (record.format == SyslogFormat::Raw) return std::nullopt;
    for (const SdElement& element : record.structuredData) {
        if (element.id != "meta") continue;
        for (const SdParam& param : element.params) {
            if (param.name != "sequenceId") continue;
            const std::optional<std::uint64_t> number = Decimal(param.value);
            if (number && (*number == 0 || *number > kMetaSequenceIdMax)) return std::nullopt;
            return number;
        }
    }
    return Decimal(record.msg.substr(0, record.msg.find(' ')));
}

}  // namespace pulsegram
