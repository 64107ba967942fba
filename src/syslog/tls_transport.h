#pragma once

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "syslog/stream_transport.h"

struct ssl_st;
struct ssl_ctx_st;

namespace pulsegram {

// Syslog over TLS (RFC 5425) on the stream transport: TLS 1.2 or later, octet counting, port
// 6514 by default. The receiver's certificate is verified against the system's trust store,
// or a CA file when one is given, and must name the host (its DNS name, or the IP address
// when Host is one). Settings take effect at the next connection.
class TlsTransport : public StreamTransport {
public:
    TlsTransport();
    ~TlsTransport() override;

    // PEM file of the certificates to trust instead of the system's; empty for the system's.
    const std::string& CaFile() const { return caFile_; }
    void SetCaFile(std::string path);
    // Off only by explicit choice: the receiver is then neither verified nor named, and the
    // program is expected to warn about it.
    bool VerifyPeer() const { return verifyPeer_; }
    void SetVerifyPeer(bool verify);
    // The name the receiver's certificate must carry, when it differs from Host.
    const std::string& ServerName() const { return serverName_; }
    void SetServerName(std::string name);
    // Own certificate (PEM, with its chain) and private key for mutual TLS. The key's
    // password, if it has one, is kept only in memory and wiped when replaced or destroyed.
    const std::string& CertificateFile() const { return certificateFile_; }
    void SetCertificateFile(std::string path);
    const std::string& PrivateKeyFile() const { return privateKeyFile_; }
    void SetPrivateKeyFile(std::string path);
    void SetPrivateKeyPassword(std::string password);

protected:
    void PrepareConnect() override;
    void StartSession(Deadline deadline) override;
    void EndSession() override;
    std::size_t WriteSome(std::string_view bytes) override;
    void CheckConnection() override;

private:
    struct ContextFree {
        void operator()(ssl_ctx_st* context) const;
    };
    struct SessionFree {
        void operator()(ssl_st* session) const;
    };

    // Where a sealed record ends, and how many of the caller's bytes it and those before it carry.
    struct SealedEnd {
        std::size_t sealed;
        std::size_t carried;
    };

    ssl_ctx_st* Context();
    [[noreturn]] void FailSession(int result, const std::string& what);
    // Sends the sealed records and returns the caller's bytes in those that left whole.
    std::size_t SendSealed();

    std::string caFile_;
    bool verifyPeer_ = true;
    std::string serverName_;
    std::string certificateFile_;
    std::string privateKeyFile_;
    std::string privateKeyPassword_;
    std::unique_ptr<ssl_ctx_st, ContextFree> context_;
    std::unique_ptr<ssl_st, SessionFree> session_;
    // The session may send its closing alert: no fatal error happened on it.
    bool sessionUsable_ = false;
    std::string sealed_;
    std::vector<SealedEnd> sealedEnds_;
    // The connection broke after some records were sent; the next write reports it.
    std::exception_ptr brokenAfterSending_;
};

}  // namespace pulsegram
