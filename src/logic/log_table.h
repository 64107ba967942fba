#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace pulsegram {

// The sent-messages log's columns. A column keeps its number wherever the user drags it, and
// the number alone selects its sort key, its direction flag and its header item.
enum class ColumnAlignment { Left = 0, Right = 1, Center = 2 };

struct LogColumn {
    std::string_view caption;
    int width;  // in pixels; the "Message" column takes whatever the others leave
    ColumnAlignment alignment;
};

inline constexpr int kLogColumnCount = 5;
inline constexpr int kIpColumn = 1;
inline constexpr int kMessageColumn = 2;

inline constexpr std::array<LogColumn, kLogColumnCount> kLogColumns{{
    {"DateTime", 100, ColumnAlignment::Left},
    {"IP", 80, ColumnAlignment::Left},
    {"Message", 0, ColumnAlignment::Left},
    {"Facility", 100, ColumnAlignment::Left},
    {"Severity", 80, ColumnAlignment::Left},
}};

// Image numbers in the window's image list.
inline constexpr int kRowImage = 0;
inline constexpr int kSortAscendingImage = 6;
inline constexpr int kSortDescendingImage = 7;

struct RgbColour {
    int red;
    int green;
    int blue;
    bool operator==(const RgbColour&) const = default;
};

inline constexpr RgbColour kTintedRowColour{183, 183, 255};

// The background follows the row's current position, not the row: the 2nd, 4th, ... rows
// from the top are tinted; the others keep the window colour (no value).
constexpr std::optional<RgbColour> RowBackgroundColour(std::size_t position) {
    if (position % 2 == 1) return kTintedRowColour;
    return std::nullopt;
}

}  // namespace pulsegram
