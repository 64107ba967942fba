#include "syslog/net/tls_channel.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "syslog/net/socket_layer.h"
#include "syslog/net/tls_socket_bio.h"

namespace pulsegram {
namespace {

bool IsIpAddress(const std::string& text) {
    unsigned char address[sizeof(in6_addr)];
    return inet_pton(AF_INET, text.c_str(), address) == 1 || inet_pton(AF_INET6, text.c_str(), address) == 1;
}

// Server name indication carries a DNS name of at most 255 bytes (RFC 6066).
constexpr std::size_t kLongestServerName = 255;
// A receiver sends its handshake, answers to key updates and a closing alert, nothing more:
// this much room in the system (which doubles it for its bookkeeping) bounds what a peer that
// never reads can make it hold. A handshake that needs more, for a long chain, waits for room.
constexpr int kServerSendBufferBytes = 4 << 10;

}  // namespace

void TlsChannel::SessionFree::operator()(ssl_st* session) const { SSL_free(session); }

TlsChannel::TlsChannel(const TlsClientContext& context, int socket, const std::string& host)
    : context_(context.Get()), client_(&context), wire_(socket), socket_(socket), name_(context.NameFor(host)) {}

TlsChannel::TlsChannel(const TlsServerContext& context, int socket)
    : context_(context.Get()), client_(nullptr), wire_(socket), socket_(socket) {
    if (setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &kServerSendBufferBytes, sizeof kServerSendBufferBytes) != 0)
        throw EIdException(std::string("Cannot set up TLS: ") + std::strerror(errno));
    NewSession();
    // A read then ends after each record that is not data, such as a key update, so a peer's
    // stream of them is taken a turn at a time and counted as it comes, never in one long call.
    SSL_clear_mode(session_.get(), SSL_MODE_AUTO_RETRY);
    SSL_set_msg_callback(session_.get(), CountKeyUpdates);
    SSL_set_msg_callback_arg(session_.get(), this);
}

void TlsChannel::CountKeyUpdates(int written, int, int type, const void* message, std::size_t size, ssl_st*,
                                 void* channel) {
    if (!written && type == SSL3_RT_HANDSHAKE && size > 0 &&
        *static_cast<const unsigned char*>(message) == SSL3_MT_KEY_UPDATE)
        ++static_cast<TlsChannel*>(channel)->keyUpdates_;
}

TlsChannel::~TlsChannel() {
    if (session_ && usable_) {
        GatherWrites(SSL_get_wbio(session_.get()), nullptr);
        SSL_shutdown(session_.get());
    }
    ERR_clear_error();
}

void TlsChannel::NewSession() {
    ERR_clear_error();
    session_.reset(SSL_new(context_));
    bio_st* channel = session_ ? NewSocketBio(socket_) : nullptr;
    if (!channel) throw EIdException("Cannot set up TLS: " + OpenSslReason() + ".");
    SSL_set_bio(session_.get(), channel, channel);
}

void TlsChannel::Start(Deadline deadline) {
    NewSession();
    const bool nameIsAddress = IsIpAddress(name_);
    if (!nameIsAddress) {
        if (name_.size() > kLongestServerName)
            throw EIdException("The receiver's name \"" + name_ +
                               "\" is longer than the 255 bytes that TLS can carry.");
        if (SSL_set_tlsext_host_name(session_.get(), name_.c_str()) != 1)
            throw EIdException("Cannot name the receiver \"" + name_ + "\": " + OpenSslReason() + ".");
    }
    if (client_->VerifyPeer()) {
        const int named = nameIsAddress ? X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(session_.get()), name_.c_str())
                                        : SSL_set1_host(session_.get(), name_.c_str());
        if (named != 1)
            throw EIdException("Cannot check the receiver's name \"" + name_ + "\": " + OpenSslReason() + ".");
    }
    for (Step step; (step = Handshake()) != Step::Done;)
        if (!WaitForSocket(socket_, step == Step::Read ? POLLIN : POLLOUT, deadline))
            throw EIdException("TLS handshake failed: no answer within the connect timeout");
}

TlsChannel::Step TlsChannel::Handshake() {
    ERR_clear_error();
    errno = 0;
    const int result = client_ ? SSL_connect(session_.get()) : SSL_accept(session_.get());
    if (result == 1) {
        usable_ = true;
        return Step::Done;
    }
    const int error = SSL_get_error(session_.get(), result);
    if (error == SSL_ERROR_WANT_READ) return Step::Read;
    if (error == SSL_ERROR_WANT_WRITE) return Step::Write;
    // Without verification the result says nothing; the peer's own reason counts.
    const long verified =
        SSL_get_verify_mode(session_.get()) & SSL_VERIFY_PEER ? SSL_get_verify_result(session_.get()) : X509_V_OK;
    if (verified != X509_V_OK) {
        usable_ = false;
        ERR_clear_error();
        throw EIdException(std::string("TLS handshake failed: certificate verify failed: ") +
                           X509_verify_cert_error_string(verified));
    }
    FailSession(result, "TLS handshake failed: ");
}

bool TlsChannel::NothingArrived() const { return BIO_number_read(SSL_get_rbio(session_.get())) == 0; }

void TlsChannel::FailSession(int result, const std::string& what) {
    const int errnoValue = errno;
    const int error = SSL_get_error(session_.get(), result);
    usable_ = false;
    // A receiver may close with or without its closing alert; OpenSSL 3 reports the latter as
    // an unexpected end of file.
    const bool closed =
        error == SSL_ERROR_ZERO_RETURN || (error == SSL_ERROR_SYSCALL && ERR_peek_error() == 0 && errnoValue == 0) ||
        (error == SSL_ERROR_SSL && ERR_GET_REASON(ERR_peek_last_error()) == SSL_R_UNEXPECTED_EOF_WHILE_READING);
    if (closed) {
        ERR_clear_error();
        if (what.empty()) throw EConnectionClosed();
        throw EIdException(what + "Connection closed by the " + (client_ ? "receiver." : "sender."));
    }
    if (error == SSL_ERROR_SYSCALL && ERR_peek_error() == 0) {
        const SocketErrorText text = SocketErrorForErrno(errnoValue);
        throw EIdSocketError(text.code, what + text.text, what + std::strerror(errnoValue));
    }
    throw EIdException(what + OpenSslReason());
}

std::size_t TlsChannel::WriteSome(std::string_view bytes, Deadline deadline) {
    if (brokenAfterSending_) std::rethrow_exception(std::exchange(brokenAfterSending_, nullptr));
    while (true) {
        // With partial writes, each SSL_write_ex seals one record of at most 16 kB. They are
        // gathered and leave together, as plain TCP's frames do.
        std::size_t total = 0;
        int result = 1;
        GatherWrites(SSL_get_wbio(session_.get()), &sealed_);
        do {
            ERR_clear_error();
            errno = 0;
            std::size_t written = 0;
            result = SSL_write_ex(session_.get(), bytes.data() + total, bytes.size() - total, &written);
            total += written;
            if (written > 0) sealedLedger_.Record(sealed_.size(), total);
        } while (result == 1 && total < bytes.size());
        GatherWrites(SSL_get_wbio(session_.get()), nullptr);
        // What was sealed counts once it is sent; a failure after it comes again at the next write.
        if (total > 0) return SendSealed(deadline);
        const int error = SSL_get_error(session_.get(), result);
        if (error != SSL_ERROR_WANT_WRITE && error != SSL_ERROR_WANT_READ) FailSession(result, "");
        SendSealed(deadline);  // what the session wrote for itself before it has to wait
        if (!WaitForSocket(socket_, error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, deadline)) ThrowStalled();
    }
}

std::size_t TlsChannel::SendSealed(Deadline deadline) {
    std::size_t sent = 0;
    std::exception_ptr failure;
    try {
        while (sent < sealed_.size()) sent += wire_.WriteSome(std::string_view(sealed_).substr(sent), deadline);
    } catch (const EIdException&) {
        failure = std::current_exception();
        usable_ = false;
    }
    const std::size_t carried = sealedLedger_.CarriedBy(sent);
    sealed_.clear();
    sealedLedger_.Clear();
    if (failure && carried == 0) std::rethrow_exception(failure);
    brokenAfterSending_ = failure;
    return carried;
}

bool TlsChannel::ReadAvailable(std::string* into, std::size_t most) {
    char piece[4096];
    waitsToWrite_ = false;
    while (most > 0) {
        ERR_clear_error();
        errno = 0;
        std::size_t received = 0;
        const int result = SSL_read_ex(session_.get(), piece, std::min(sizeof piece, most), &received);
        if (keyUpdates_ > kMostKeyUpdates) {
            usable_ = false;
            ERR_clear_error();
            throw ETlsSessionAbuse("TLS session ended: the sender sent more than " + std::to_string(kMostKeyUpdates) +
                                   " key updates");
        }
        if (result == 1) {
            if (into) into->append(piece, received);
            most -= received;
            continue;
        }
        const int error = SSL_get_error(session_.get(), result);
        waitsToWrite_ = error == SSL_ERROR_WANT_WRITE;
        if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) return false;
        try {
            FailSession(result, "");
        } catch (const EConnectionClosed&) {
            return true;
        }
    }
    return false;
}

void TlsChannel::ThrowReceiversAlert() {
    try {
        ReadAvailable();
    } catch (const EConnectionClosed&) {
    } catch (const EIdSocketError&) {
    }
}

void TlsChannel::Drain() {
    if (brokenAfterSending_) std::rethrow_exception(std::exchange(brokenAfterSending_, nullptr));
    // What arrives on a syslog stream is the protocol's own (session tickets, key updates), an
    // alert, or the receiver's close; left unread, it would turn our close into a reset that
    // discards what the receiver has not read yet.
    if (ReadAvailable()) throw EConnectionClosed();
}

bool TlsChannel::ReadArrived(std::string& into, std::size_t most) {
    if (brokenAfterSending_) std::rethrow_exception(std::exchange(brokenAfterSending_, nullptr));
    const bool ended = ReadAvailable(&into, most);
    // A confirmed close waits for our closing alert after its own; without waiting, since the
    // peer reads, and whatever becomes of it the connection is closed next.
    if (ended && (SSL_get_shutdown(session_.get()) & SSL_RECEIVED_SHUTDOWN)) {
        SSL_shutdown(session_.get());
        ERR_clear_error();
    }
    return ended;
}

bool TlsChannel::ClosedInOrder() const { return (SSL_get_shutdown(session_.get()) & SSL_RECEIVED_SHUTDOWN) != 0; }

void TlsChannel::Close(Deadline deadline) {
    if (brokenAfterSending_) std::rethrow_exception(std::exchange(brokenAfterSending_, nullptr));
    bool ended = ReadAvailable();
    try {
        while (true) {
            ERR_clear_error();
            errno = 0;
            const int shut = SSL_shutdown(session_.get());
            if (shut >= 0) break;
            if (SSL_get_error(session_.get(), shut) != SSL_ERROR_WANT_WRITE) FailSession(shut, "");
            if (!WaitForSocket(socket_, POLLOUT, deadline)) ThrowStalled();
        }
        usable_ = false;
        if (!ended) wire_.EndSending();
    } catch (const EIdSocketError&) {
        ThrowReceiversAlert();
        throw;
    }
    while (!ended) {
        if (!WaitForSocket(socket_, POLLIN, deadline))
            throw EIdException("The receiver did not close the connection in time.");
        ended = ReadAvailable();
    }
}

}  // namespace pulsegram
