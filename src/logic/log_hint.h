#pragma once

#include <string>
#include <string_view>

#include "logic/row_store.h"

namespace pulsegram {

// The table's hint until the first double-click on a row replaces it; hints are off until then.
inline constexpr std::string_view kLogStartHint = "Double Click to show the message";

// The text of the message view: the row's sub-items, each followed by CR LF.
std::string JoinSubItems(const RowRef& row);

// Cuts the 8-bit (UTF-8) text into lines of 50 bytes, CR LF after each full line. A cut that
// would split a character backs off to the character's first byte.
std::string WrapHintText(std::string_view Text);

}  // namespace pulsegram
