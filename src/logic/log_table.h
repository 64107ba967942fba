#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace pulsegram {

// The sent-messages log's columns, numbered from 0 in the order the table makes them. A column
// keeps its number wherever the user drags it, and the number alone selects its sort key, its
// direction flag and its header item.
enum class LogColumn {
    DateTime,
    Ip,
    Message,
    Facility,
    Severity,
};

inline constexpr int kLogColumnCount = 5;

constexpr int ColumnNumber(LogColumn column) { return static_cast<int>(column); }

// The key that selects a column's text in a row: -1 the caption (the first column), k >= 0 the
// sub-item k (column k + 1).
constexpr int SortKey(LogColumn column) { return ColumnNumber(column) - 1; }

enum class ColumnAlignment { Left = 0, Right = 1, Center = 2 };

struct LogColumnDesign {
    std::string_view caption;
    int width;  // in pixels; the "Message" column takes whatever the others leave
    ColumnAlignment alignment;
};

// Indexed by column number.
inline constexpr std::array<LogColumnDesign, kLogColumnCount> kLogColumns{{
    {"DateTime", 100, ColumnAlignment::Left},
    {"IP", 80, ColumnAlignment::Left},
    {"Message", 0, ColumnAlignment::Left},
    {"Facility", 100, ColumnAlignment::Left},
    {"Severity", 80, ColumnAlignment::Left},
}};

// One row of the log: a text for every column. The first column's text is the row's caption,
// the others are its sub-items in column order.
struct LogRow {
    std::array<std::string, kLogColumnCount> texts;

    std::string& operator[](LogColumn column) { return texts[ColumnNumber(column)]; }
    const std::string& operator[](LogColumn column) const { return texts[ColumnNumber(column)]; }
};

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
