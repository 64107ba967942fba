#include "auto_sender_interval.h"

#include "integer_text.h"

namespace pulsegram {

IntervalChoice IntervalFromText(std::string_view text) {
    try {
        return {static_cast<std::uint32_t>(IntegerFromText(text)), false};
    } catch (const EConvertError&) {
        return {kFallbackIntervalMilliseconds, true};
    }
}

}  // namespace pulsegram
