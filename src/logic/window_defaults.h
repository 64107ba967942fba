#pragma once

#include <cstdint>
#include <string_view>

namespace pulsegram {

// The designed texts that the window writes in more than one place: at its creation, and again
// when Clear resets a field or the auto-sender falls back.
inline constexpr std::string_view kDesignedDestination = "127.0.0.1";
inline constexpr std::string_view kDesignedPort = "514";
inline constexpr std::string_view kDesignedInterval = "1000";

// The auto-sender timer's designed period, which it falls back to when the interval text is
// refused.
inline constexpr std::uint32_t kDesignedIntervalMilliseconds = 1000;

}  // namespace pulsegram
