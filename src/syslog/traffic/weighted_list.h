#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "syslog/traffic/seeded_random.h"

namespace pulsegram {

// A template's backslash escapes: \\ \t \n \r, and a backslash before one of more (\$ in text;
// \, \* \| \} in a field's list) for that character itself. place begins each error: the field,
// or the template's text.
std::string UnescapeTemplateText(std::string_view text, std::string_view more, const std::string& place);

struct WeightedItem {
    std::string text;
    std::uint64_t weight = 1;
};

// "GET*8,POST*2,DELETE": items by comma, each weighed by the whole number after its last *
// (1 without), with the escapes of a field's list. An ETemplateError begins with place.
std::vector<WeightedItem> ParseWeightedList(std::string_view text, const std::string& place);

// Draws an index, each as likely as its weight.
class WeightedPick {
public:
    explicit WeightedPick(const std::vector<std::uint64_t>& weights);
    // A load run draws several times a message: the common cases stay inline.
    std::size_t Draw(SeededRandom& random) const {
        if (ends_.size() == 1) return 0;
        if (even_) return random.Below(ends_.size());
        return DrawWeighted(random);
    }
    std::size_t Size() const { return ends_.size(); }

private:
    std::size_t DrawWeighted(SeededRandom& random) const;

    // Each weight added to those before it.
    std::vector<std::uint64_t> ends_;
    bool even_ = true;
    // For weights that add up to little, the index of every unit of weight: a draw is one look.
    static constexpr std::uint64_t kLargestTable = 4096;
    std::vector<std::uint32_t> byUnit_;
};

}  // namespace pulsegram
