#pragma once

namespace pulsegram {

// Which messages share a stream, whose numbers are checked together: those of one sender (its
// mark, or its host and app), those of one peer address, or all.
enum class StreamKey { Sender, Peer, All };

// How each message's line is written, if at all.
enum class LineFormat { None, Text, Json };

}  // namespace pulsegram
