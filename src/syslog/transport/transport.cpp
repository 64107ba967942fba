/*
 * Sends a single message as a batch of one and turns the stored exception back into a throw or a
 * text.
 */
#include "syslog/transport/transport.h"

#include <thread>

namespace pulsegram {

std::string BatchOutcome::Text() const {
    if (!cause) return {};
    try {
        std::rethrow_exception(cause);
    } catch (const std::exception& failure) {
        return failure.what();
    }
}

void Transport::Send(std::string_view message) {
    std::this_thread::sleep_until(ReadyAt());
    const BatchOutcome outcome = SendBatch({&message, 1});
    // NotWritten throws too, so sending again is left to the caller.
    if (outcome.fault != SendFault::None) std::rethrow_exception(outcome.cause);
}

}  // namespace pulsegram
