#include "syslog/tls_transport.h"

#include <arpa/inet.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evperr.h>
#include <openssl/pemerr.h>
#include <openssl/proverr.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "syslog/id_exception.h"
#include "syslog/socket_layer.h"
#include "syslog/tls_socket_bio.h"

namespace pulsegram {
namespace {

std::string ReasonOf(unsigned long error) {
    if (error == 0) return "unknown error";
    if (ERR_SYSTEM_ERROR(error)) return std::strerror(ERR_GET_REASON(error));
    if (const char* reason = ERR_reason_error_string(error)) return reason;
    char text[256];
    ERR_error_string_n(error, text, sizeof text);
    return text;
}

// The reason of the first error OpenSSL queued on this thread, which is the cause of those
// after it; the queue is emptied.
std::string OpenSslReason() {
    const unsigned long error = ERR_peek_error();
    ERR_clear_error();
    return ReasonOf(error);
}

// The reason a key did not load. A key that could not be decrypted has a missing or wrong
// password, whichever of OpenSSL's decoders tried the file first and gave its own reason.
std::string KeyLoadReason() {
    const unsigned long first = ERR_peek_error();
    for (unsigned long error; (error = ERR_get_error()) != 0;) {
        const int library = ERR_GET_LIB(error), reason = ERR_GET_REASON(error);
        if ((library == ERR_LIB_PROV && reason == PROV_R_BAD_DECRYPT) ||
            (library == ERR_LIB_EVP && reason == EVP_R_BAD_DECRYPT) ||
            (library == ERR_LIB_PEM && (reason == PEM_R_BAD_DECRYPT || reason == PEM_R_BAD_PASSWORD_READ))) {
            ERR_clear_error();
            return "its password is missing or wrong";
        }
    }
    return ReasonOf(first);
}

[[noreturn]] void FailToLoad(const std::string& what, const std::string& path, const std::string& reason) {
    throw EIdException("Cannot load the " + what + " \"" + path + "\": " + reason + ".");
}

bool IsIpAddress(const std::string& text) {
    unsigned char address[sizeof(in6_addr)];
    return inet_pton(AF_INET, text.c_str(), address) == 1 || inet_pton(AF_INET6, text.c_str(), address) == 1;
}

int GivePassword(char* buffer, int size, int, void* password) {
    const auto& text = *static_cast<const std::string*>(password);
    if (text.empty() || text.size() > static_cast<std::size_t>(size)) return 0;
    std::memcpy(buffer, text.data(), text.size());
    return static_cast<int>(text.size());
}

void Wipe(std::string& secret) {
    OPENSSL_cleanse(secret.data(), secret.size());
    secret.clear();
}

}  // namespace

void TlsTransport::ContextFree::operator()(ssl_ctx_st* context) const { SSL_CTX_free(context); }
void TlsTransport::SessionFree::operator()(ssl_st* session) const { SSL_free(session); }

TlsTransport::TlsTransport() : StreamTransport(Framing::OctetCounting) { SetPort(kSyslogTlsPort); }

TlsTransport::~TlsTransport() {
    SetActive(false);  // while the session can still send its closing alert
    Wipe(privateKeyPassword_);
}

void TlsTransport::SetCaFile(std::string path) {
    caFile_ = std::move(path);
    context_.reset();
}

void TlsTransport::SetVerifyPeer(bool verify) {
    verifyPeer_ = verify;
    context_.reset();
}

void TlsTransport::SetServerName(std::string name) { serverName_ = std::move(name); }

void TlsTransport::SetCertificateFile(std::string path) {
    certificateFile_ = std::move(path);
    context_.reset();
}

void TlsTransport::SetPrivateKeyFile(std::string path) {
    privateKeyFile_ = std::move(path);
    context_.reset();
}

void TlsTransport::SetPrivateKeyPassword(std::string password) {
    Wipe(privateKeyPassword_);
    privateKeyPassword_ = std::move(password);
    Wipe(password);
    context_.reset();
}

ssl_ctx_st* TlsTransport::Context() {
    if (context_) return context_.get();
    ERR_clear_error();
    std::unique_ptr<ssl_ctx_st, ContextFree> context(SSL_CTX_new(TLS_client_method()));
    if (!context || SSL_CTX_set_min_proto_version(context.get(), TLS1_2_VERSION) != 1)
        throw EIdException("Cannot set up TLS: " + OpenSslReason() + ".");
    // TLS 1.3's suites, AES-128 first: every one of them is strong, and on processors with AES
    // instructions the shorter key seals a load a quarter faster.
    if (SSL_CTX_set_ciphersuites(context.get(),
                                 "TLS_AES_128_GCM_SHA256:TLS_AES_256_GCM_SHA384:"
                                 "TLS_CHACHA20_POLY1305_SHA256") != 1)
        throw EIdException("Cannot set up TLS: " + OpenSslReason() + ".");
    SSL_CTX_set_mode(context.get(), SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    if (verifyPeer_) {
        SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, nullptr);
        if (caFile_.empty()) {
            if (SSL_CTX_set_default_verify_paths(context.get()) != 1)
                throw EIdException("Cannot load the system's trusted certificates: " + OpenSslReason() + ".");
        } else if (SSL_CTX_load_verify_locations(context.get(), caFile_.c_str(), nullptr) != 1) {
            FailToLoad("CA file", caFile_, OpenSslReason());
        }
    } else {
        SSL_CTX_set_verify(context.get(), SSL_VERIFY_NONE, nullptr);
    }
    if (certificateFile_.empty() != privateKeyFile_.empty())
        throw EIdException("A client certificate needs its private key file, and a private key its certificate file.");
    // An encrypted key takes its password from memory, never from a prompt on the terminal.
    SSL_CTX_set_default_passwd_cb(context.get(), GivePassword);
    SSL_CTX_set_default_passwd_cb_userdata(context.get(), &privateKeyPassword_);
    if (!certificateFile_.empty() && SSL_CTX_use_certificate_chain_file(context.get(), certificateFile_.c_str()) != 1)
        FailToLoad("certificate file", certificateFile_, OpenSslReason());
    if (!privateKeyFile_.empty()) {
        if (SSL_CTX_use_PrivateKey_file(context.get(), privateKeyFile_.c_str(), SSL_FILETYPE_PEM) != 1) {
            FailToLoad("private key file", privateKeyFile_, KeyLoadReason());
        }
    }
    context_ = std::move(context);
    return context_.get();
}

void TlsTransport::PrepareConnect() { Context(); }

void TlsTransport::StartSession(Deadline deadline) {
    session_.reset(SSL_new(Context()));
    bio_st* channel = session_ ? NewSocketBio(Socket()) : nullptr;
    if (!channel) throw EIdException("Cannot set up TLS: " + OpenSslReason() + ".");
    SSL_set_bio(session_.get(), channel, channel);
    const std::string& name = serverName_.empty() ? Host() : serverName_;
    const bool nameIsAddress = IsIpAddress(name);
    // Server name indication carries host names only.
    if (!nameIsAddress) SSL_set_tlsext_host_name(session_.get(), name.c_str());
    if (verifyPeer_) {
        const int named = nameIsAddress ? X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(session_.get()), name.c_str())
                                        : SSL_set1_host(session_.get(), name.c_str());
        if (named != 1)
            throw EIdException("Cannot check the receiver's name \"" + name + "\": " + OpenSslReason() + ".");
    }
    while (true) {
        ERR_clear_error();
        errno = 0;
        const int result = SSL_connect(session_.get());
        if (result == 1) break;
        const int error = SSL_get_error(session_.get(), result);
        if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) {
            const long verified = SSL_get_verify_result(session_.get());
            if (verified != X509_V_OK) {
                sessionUsable_ = false;
                ERR_clear_error();
                throw EIdException(std::string("TLS handshake failed: certificate verify failed: ") +
                                   X509_verify_cert_error_string(verified));
            }
            FailSession(result, "TLS handshake failed: ");
        }
        try {
            WaitForSocket(error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, deadline);
        } catch (const EIdSocketError& failure) {
            throw EIdException(std::string("TLS handshake failed: ") +
                               (failure.Code() == ETIMEDOUT ? "no answer within the connect timeout" : failure.what()));
        }
    }
    sessionUsable_ = true;
}

void TlsTransport::FailSession(int result, const std::string& what) {
    const int errnoValue = errno;
    const int error = SSL_get_error(session_.get(), result);
    sessionUsable_ = false;
    // A receiver may close with or without its closing alert; OpenSSL 3 reports the latter as
    // an unexpected end of file.
    const bool closed =
        error == SSL_ERROR_ZERO_RETURN || (error == SSL_ERROR_SYSCALL && ERR_peek_error() == 0 && errnoValue == 0) ||
        (error == SSL_ERROR_SSL && ERR_GET_REASON(ERR_peek_last_error()) == SSL_R_UNEXPECTED_EOF_WHILE_READING);
    if (closed) {
        ERR_clear_error();
        throw EIdException(what + "Connection closed by the receiver.");
    }
    if (error == SSL_ERROR_SYSCALL && ERR_peek_error() == 0) {
        const SocketErrorText text = SocketErrorForErrno(errnoValue);
        throw EIdSocketError(text.code, what + text.text);
    }
    throw EIdException(what + OpenSslReason());
}

void TlsTransport::EndSession() {
    if (session_ && sessionUsable_) {
        // One try at the closing alert, without waiting for the receiver's.
        SSL_shutdown(session_.get());
    }
    session_.reset();
    sessionUsable_ = false;
    sealed_.clear();
    sealedEnds_.clear();
    brokenAfterSending_ = nullptr;
    ERR_clear_error();
}

std::size_t TlsTransport::WriteSome(std::string_view bytes) {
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
            if (written > 0) sealedEnds_.push_back({sealed_.size(), total});
        } while (result == 1 && total < bytes.size());
        GatherWrites(SSL_get_wbio(session_.get()), nullptr);
        // What was sealed counts once it is sent; a failure after it comes again at the next write.
        if (total > 0) return SendSealed();
        const int error = SSL_get_error(session_.get(), result);
        if (error != SSL_ERROR_WANT_WRITE && error != SSL_ERROR_WANT_READ) FailSession(result, "");
        SendSealed();  // what the session wrote for itself before it has to wait
        WaitForSocket(error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, Deadline::max());
    }
}

std::size_t TlsTransport::SendSealed() {
    std::size_t sent = 0;
    std::exception_ptr failure;
    try {
        while (sent < sealed_.size()) sent += StreamTransport::WriteSome(std::string_view(sealed_).substr(sent));
    } catch (const EIdException&) {
        failure = std::current_exception();
        sessionUsable_ = false;
    }
    // The caller's bytes in the records that left whole.
    std::size_t carried = 0;
    for (const SealedEnd& end : sealedEnds_)
        if (end.sealed <= sent) carried = end.carried;
    sealed_.clear();
    sealedEnds_.clear();
    if (failure && carried == 0) std::rethrow_exception(failure);
    brokenAfterSending_ = failure;
    return carried;
}

void TlsTransport::CheckConnection() {
    pollfd state{Socket(), POLLIN | POLLRDHUP, 0};
    if (poll(&state, 1, 0) <= 0) return;
    // What arrives on a syslog stream is the protocol's own (session tickets, key updates) or the
    // receiver's closing alert; it is read here and dropped.
    char unused[4096];
    while (true) {
        ERR_clear_error();
        errno = 0;
        std::size_t received = 0;
        const int result = SSL_read_ex(session_.get(), unused, sizeof unused, &received);
        if (result == 1) continue;
        const int error = SSL_get_error(session_.get(), result);
        if (error == SSL_ERROR_WANT_READ && (state.revents & (POLLRDHUP | POLLHUP)) == 0) return;
        if (error == SSL_ERROR_WANT_WRITE) return;
        if (error == SSL_ERROR_WANT_READ) {
            sessionUsable_ = false;
            throw EIdException("Connection closed by the receiver.");
        }
        FailSession(result, "");
    }
}

}  // namespace pulsegram
