/*
 * Turns interval text into a period and reports when the default had to stand in.
 */
#include "logic/auto_sender_interval.h"

#include "logic/integer_text.h"

namespace pulsegram {

IntervalChoice IntervalFromText(std::string_view text) {
    try {
        // The cast wraps negatives: "-1" gives 4294967295.
        return {static_cast<std::uint32_t>(IntegerFromText(text)), false};
    } catch (const EConvertError&) {
        return {kDesignedIntervalMilliseconds, true};
    }
}

}  // namespace pulsegram
