#pragma once

#include <memory>
#include <string>
#include <vector>

#include "syslog/id_exception.h"

struct ssl_ctx_st;
struct ssl_method_st;

namespace pulsegram {

// A TLS setting that cannot be used (a file that is missing or not PEM, a key that does not
// match its certificate, a wrong password). It is found before any connection is made, and no
// connection could mend it.
class ETlsSettingsError : public EIdException {
public:
    using EIdException::EIdException;
};

// What a TLS side is told to trust and to present.
struct TlsSettings {
    // PEM file of the certificates to trust instead of the system's; empty for the system's.
    // For a server: the CA whose certificates senders must present; empty when none is asked for.
    std::string caFile;
    // Own certificate (PEM, with its chain) and private key: a client's for mutual TLS.
    std::string certificateFile;
    std::string keyFile;
    // The key's password is the first line of this file (a CR before its LF is not part of it),
    // a regular file whose first line ends within 4 KiB.
    std::string keyPasswordFile;
    // The name the receiver's certificate must carry, when it differs from the host.
    std::string serverName;
    // The receiver is then neither verified nor named; the program is expected to warn.
    bool insecure = false;
};

// An OpenSSL context, freed with its owner.
class TlsContext {
public:
    // The security level (OpenSSL's SSL_CTX_set_security_level) of every context.
    static constexpr int kSecurityLevel = 2;

    ssl_ctx_st* Get() const { return context_.get(); }
    // What the program should tell before it goes on: a key or password file that others may read.
    const std::vector<std::string>& Warnings() const { return warnings_; }

protected:
    TlsContext() = default;
    ~TlsContext();
    TlsContext(const TlsContext&) = delete;
    TlsContext& operator=(const TlsContext&) = delete;

    // What both sides share: TLS 1.2 or later, strong suites only, security level 2,
    // renegotiation refused.
    void Create(const ssl_method_st* method);
    // Trusts the certificates of the PEM file.
    void Trust(const std::string& caFile);
    // Presents the certificate file (PEM, with its chain) and its private key, whose password
    // is read from the password file when it is set; the key must belong to the certificate.
    void Present(const TlsSettings& settings);

private:
    struct ContextFree {
        void operator()(ssl_ctx_st* context) const;
    };

    void WarnIfKeyOpenToOthers(const std::string& keyFile);

    std::unique_ptr<ssl_ctx_st, ContextFree> context_;
    std::vector<std::string> warnings_;
};

// The TLS client side that every connection of a run shares, read-only: the receiver verified
// against the CA file or the system's trust store, and names matched whole (no partial
// wildcards such as f*.example.com). Everything is loaded once, here: a bad setting is an
// ETlsSettingsError naming the file and the reason. The key's password lives only while the
// key is read.
class TlsClientContext : public TlsContext {
public:
    explicit TlsClientContext(const TlsSettings& settings);

    bool VerifyPeer() const { return verifyPeer_; }
    // The name to verify and to send as SNI for a host.
    const std::string& NameFor(const std::string& host) const { return serverName_.empty() ? host : serverName_; }

private:
    bool verifyPeer_;
    std::string serverName_;
};

// The TLS server side that every accepted connection shares, read-only: its certificate and key
// (both needed), and with a CA file, a client certificate from that CA required of every
// sender (mutual TLS). serverName and insecure have no meaning here. A bad setting is an
// ETlsSettingsError, as for the client.
class TlsServerContext : public TlsContext {
public:
    explicit TlsServerContext(const TlsSettings& settings);
};

// The reason of the first error OpenSSL queued on this thread, which is the cause of those
// after it; the queue is emptied.
std::string OpenSslReason();

}  // namespace pulsegram
