/*
 * Passes single messages and batches to Deliver, whose running count tells a failed batch how many
 * messages left before the failure.
 */
#include "syslog/transport.h"

#include <exception>

namespace pulsegram {

void Transport::Send(std::string_view message) {
    std::size_t sent = 0;
    Deliver({&message, 1}, sent);
}

void Transport::SendBatch(std::span<const std::string_view> messages) {
    std::size_t sent = 0;
    try {
        Deliver(messages, sent);
    } catch (const std::exception& failure) {
        throw EBatchSendError(sent, failure.what());
    }
}

}  // namespace pulsegram
