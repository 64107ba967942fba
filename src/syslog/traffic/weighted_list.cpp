#include "syslog/traffic/weighted_list.h"

#include <algorithm>
#include <charconv>

#include "syslog/traffic/template_error.h"

namespace pulsegram {

std::string UnescapeTemplateText(std::string_view text, std::string_view more, const std::string& place) {
    std::string plain;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '\\') {
            plain += text[at];
            continue;
        }
        if (++at == text.size()) throw ETemplateError(place + "it ends with a lone backslash; write \\\\ for one.");
        const char c = text[at];
        if (c == 't')
            plain += '\t';
        else if (c == 'n')
            plain += '\n';
        else if (c == 'r')
            plain += '\r';
        else if (c == '\\' || more.find(c) != std::string_view::npos)
            plain += c;
        else
            throw ETemplateError(place + "\\" + c + " is no escape; write \\\\ for a backslash.");
    }
    return plain;
}

std::vector<WeightedItem> ParseWeightedList(std::string_view text, const std::string& place) {
    std::vector<WeightedItem> items;
    std::size_t start = 0;
    for (std::size_t at = 0; at <= text.size(); ++at) {
        if (at < text.size() && text[at] == '\\') {
            ++at;
            continue;
        }
        if (at < text.size() && text[at] != ',') continue;
        std::string_view item = text.substr(start, at - start);
        start = at + 1;
        WeightedItem& made = items.emplace_back();
        const std::size_t star = item.rfind('*');
        if (star != std::string_view::npos && (star == 0 || item[star - 1] != '\\')) {
            const std::string_view digits = item.substr(star + 1);
            const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), made.weight);
            if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || made.weight == 0 ||
                made.weight > 1000000)
                throw ETemplateError(place + "the weight after * in \"" + std::string(item) +
                                     "\" must be a whole number from 1 to 1000000 (write \\* for a star).");
            item = item.substr(0, star);
        }
        made.text = UnescapeTemplateText(item, ",*|}$", place);
    }
    return items;
}

WeightedPick::WeightedPick(const std::vector<std::uint64_t>& weights) {
    std::uint64_t total = 0;
    for (const std::uint64_t weight : weights) {
        total += weight;
        ends_.push_back(total);
        even_ = even_ && weight == weights.front();
    }
    if (!even_ && total <= kLargestTable)
        for (std::size_t i = 0; i < weights.size(); ++i)
            byUnit_.insert(byUnit_.end(), weights[i], static_cast<std::uint32_t>(i));
}

std::size_t WeightedPick::DrawWeighted(SeededRandom& random) const {
    const std::uint64_t drawn = random.Below(ends_.back());
    if (!byUnit_.empty()) return byUnit_[drawn];
    return static_cast<std::size_t>(std::upper_bound(ends_.begin(), ends_.end(), drawn) - ends_.begin());
}

}  // namespace pulsegram
