#pragma once

#include <cstdint>
#include <string_view>

#include "logic/window_defaults.h"

namespace pulsegram {

struct IntervalChoice {
    std::uint32_t milliseconds;
    bool fellBack;  // the text was refused; the interval field must show the fallback
};

// The auto-sender's period for an interval text: the integer-text rule's result taken as an
// unsigned 32-bit pattern, or 1000 ms when the rule refuses the text.
IntervalChoice IntervalFromText(std::string_view text);

}  // namespace pulsegram
