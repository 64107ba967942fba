/*
 * Lets an OpenSSL session read and write a non-blocking socket through a custom BIO. NewSocketBio
 * attaches a Channel to the BIO it makes, and the callbacks registered by Method find it again
 * through ChannelOf, so the socket, the gathering target and the end-of-stream mark travel with
 * the BIO. GatherWrites redirects Write into memory until it is called with null; Read is not
 * affected.
 */
#include "syslog/net/tls_socket_bio.h"

#include <openssl/bio.h>
#include <sys/socket.h>

#include <cerrno>
#include <memory>

namespace pulsegram {
namespace {

// Belongs to its BIO and is deleted by Destroy, which leaves the socket open and the gathered
// string alone: both belong to others.
struct Channel {
    int socket;
    std::string* gathered = nullptr;
    bool ended = false;
};

Channel& ChannelOf(BIO* bio) { return *static_cast<Channel*>(BIO_get_data(bio)); }

bool WouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR; }

int Write(BIO* bio, const char* bytes, std::size_t size, std::size_t* written) {
    // A flag left from an earlier call would make a hard failure look like a retry.
    BIO_clear_retry_flags(bio);
    Channel& channel = ChannelOf(bio);
    if (channel.gathered) {
        channel.gathered->append(bytes, size);
        *written = size;
        return 1;
    }
    const ssize_t sent = send(channel.socket, bytes, size, MSG_NOSIGNAL);
    if (sent > 0) {
        *written = static_cast<std::size_t>(sent);
        return 1;
    }
    if (sent < 0 && WouldBlock()) BIO_set_retry_write(bio);
    return 0;
}

int Read(BIO* bio, char* bytes, std::size_t size, std::size_t* received) {
    BIO_clear_retry_flags(bio);
    Channel& channel = ChannelOf(bio);
    const ssize_t got = recv(channel.socket, bytes, size, 0);
    if (got > 0) {
        *received = static_cast<std::size_t>(got);
        return 1;
    }
    // The session tells a receiver's closing without its alert from a failed read by this.
    if (got == 0) channel.ended = true;
    if (got < 0 && WouldBlock()) BIO_set_retry_read(bio);
    return 0;
}

long Control(BIO* bio, int command, long, void*) {
    switch (command) {
        case BIO_CTRL_FLUSH: return 1;  // nothing is held back outside a gathering
        case BIO_CTRL_EOF: return ChannelOf(bio).ended ? 1 : 0;
        default: return 0;
    }
}

int Destroy(BIO* bio) {
    delete static_cast<Channel*>(BIO_get_data(bio));
    BIO_set_data(bio, nullptr);
    return 1;
}

// Made once, on first use, and kept for the life of the process. A failure is kept too: the null
// makes later NewSocketBio calls return null.
const BIO_METHOD* Method() {
    static BIO_METHOD* const method = [] {
        const int index = BIO_get_new_index();
        BIO_METHOD* made =
            index < 0 ? nullptr : BIO_meth_new(index | BIO_TYPE_SOURCE_SINK | BIO_TYPE_DESCRIPTOR, "pulsegram socket");
        if (made && (BIO_meth_set_write_ex(made, Write) != 1 || BIO_meth_set_read_ex(made, Read) != 1 ||
                     BIO_meth_set_ctrl(made, Control) != 1 || BIO_meth_set_destroy(made, Destroy) != 1)) {
            BIO_meth_free(made);
            made = nullptr;
        }
        return made;
    }();
    return method;
}

}  // namespace

bio_st* NewSocketBio(int socket) {
    // Held here until the BIO exists, so that a failed BIO_new frees it.
    auto channel = std::make_unique<Channel>(Channel{socket});
    const BIO_METHOD* method = Method();
    BIO* bio = method ? BIO_new(method) : nullptr;
    if (!bio) return nullptr;
    BIO_set_data(bio, channel.release());
    BIO_set_init(bio, 1);
    return bio;
}

void GatherWrites(bio_st* bio, std::string* into) { ChannelOf(bio).gathered = into; }

}  // namespace pulsegram
