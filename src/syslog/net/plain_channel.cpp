/*
 * Moves bytes over a TCP socket without blocking in the socket calls themselves. A write tries
 * send first and polls only when the system has no room, while dropping and collecting input share
 * one Read loop and differ only in what they do with each piece. Close half-closes, then drops
 * input until the receiver ends its side.
 */
#include "syslog/net/plain_channel.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "syslog/net/socket_layer.h"

namespace pulsegram {

void ThrowStalled() {
    throw EIdException("The receiver took nothing for the whole time allowed; the connection is given up.");
}

std::size_t PlainChannel::WriteSome(std::string_view bytes, Deadline deadline) {
    while (true) {
        const ssize_t written = send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (written >= 0) return static_cast<std::size_t>(written);
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) ThrowSocketError(errno);
        if (!WaitForSocket(socket_, POLLOUT, deadline)) ThrowStalled();
    }
}

template <typename Keep>
bool PlainChannel::Read(std::size_t most, Keep keep) {
    char piece[4096];
    // For most = 10000 the pieces are at most 4096, 4096 and 1808 bytes. At 0 the loop stops
    // before recv, whose 0 for an empty request would look like the receiver's end.
    while (most > 0) {
        const ssize_t received = recv(socket_, piece, std::min(sizeof piece, most), MSG_DONTWAIT);
        if (received > 0) {
            keep(piece, static_cast<std::size_t>(received));
            most -= static_cast<std::size_t>(received);
            continue;
        }
        if (received == 0) return true;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return false;
        ThrowSocketError(errno);
    }
    // The limit was reached, so more bytes or the receiver's end may still be waiting.
    return false;
}

bool PlainChannel::DropWhatArrived() {
    return Read(std::numeric_limits<std::size_t>::max(), [](const char*, std::size_t) {});
}

bool PlainChannel::ReadArrived(std::string& into, std::size_t most) {
    return Read(most, [&into](const char* bytes, std::size_t size) { into.append(bytes, size); });
}

void PlainChannel::Drain() {
    if (DropWhatArrived()) throw EConnectionClosed();
}

void PlainChannel::EndSending() {
    if (shutdown(socket_, SHUT_WR) != 0) ThrowSocketError(errno);
}

void PlainChannel::Close(Deadline deadline) {
    EndSending();
    while (!DropWhatArrived())
        if (!WaitForSocket(socket_, POLLIN, deadline))
            throw EIdException("The receiver did not close the connection in time.");
}

}  // namespace pulsegram
