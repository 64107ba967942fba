#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pulsegram {

// The built-in word lists that templates draw from (${word:NAME}), in a fixed order, so that a
// seed gives the same words everywhere: english (common words), users (login names such as
// jsmith), first-names, last-names, countries, user-agents (browsers, crawlers and command-line
// clients as web servers log them).
struct Dictionary {
    std::string_view name;
    std::string_view description;
    std::span<const std::string> words;
};

// The dictionary of that name, or null.
const Dictionary* FindDictionary(std::string_view name);
std::span<const Dictionary> Dictionaries();

}  // namespace pulsegram
