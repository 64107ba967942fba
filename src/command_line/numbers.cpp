/*
 * Makes CLI11 validators that check an option's text before it is converted. Each returns an empty
 * string to accept and an error text to refuse. WholeNumber also rewrites the text in place.
 */
#include "command_line/numbers.h"

#include <algorithm>
#include <charconv>
#include <regex>
#include <string>

namespace pulsegram {

CLI::Validator WholeNumber(std::uint64_t lowest, std::uint64_t highest) {
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
                return "\"" + text + "\" is not a whole number in decimal digits";
            const std::string given = text;
            // Strips leading zeros but keeps the last digit: "0514" becomes "514", and "000"
            // becomes "0" as the erased count is held to 2.
            text.erase(0, std::min(text.find_first_not_of('0'), text.size() - 1));
            std::uint64_t value = 0;
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
            // A value too large for 64 bits sets error, so it is reported as out of range.
            if (error == std::errc() && value >= lowest && value <= highest) return "";
            return "\"" + given + "\" is outside " + std::to_string(lowest) + " to " + std::to_string(highest);
        },
        "");
}

CLI::Validator RealNumber(double lowest, bool lowestAllowed) {
    static const std::regex decimal("[0-9]*\\.?[0-9]*([eE][-+]?[0-9]+)?");
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            double value = 0;
            // The pattern alone would let "." and "e5" through, so a digit must come before any
            // exponent; with neither present both searches give npos, and the text is refused.
            if (!std::regex_match(text, decimal) || text.find_first_of("0123456789") >= text.find_first_of("eE") ||
                !CLI::detail::lexical_cast(text, value))
                return "\"" + text + "\" is not a decimal number";
            if (value > lowest || (lowestAllowed && value == lowest)) return "";
            return lowestAllowed ? "must be 0 or more" : "must be more than 0";
        },
        "");
}

}  // namespace pulsegram
