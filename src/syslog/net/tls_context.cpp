#include "syslog/net/tls_context.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evperr.h>
#include <openssl/pemerr.h>
#include <openssl/proverr.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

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

// The reason a key did not load. A key that asked for a password and did not load has a missing
// or wrong one: a wrong password may also decrypt to bytes whose padding happens to look right
// (about once in 256), which then fail as a key in whatever words the decoder has. Otherwise a
// key that could not be decrypted says so in one of several decoders' words.
std::string KeyLoadReason(bool passwordAsked) {
    if (passwordAsked) {
        ERR_clear_error();
        return "its password is missing or wrong";
    }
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
    throw ETlsSettingsError("Cannot load the " + what + " \"" + path + "\": " + reason + ".");
}

[[noreturn]] void FailToSetUp() { throw ETlsSettingsError("Cannot set up TLS: " + OpenSslReason() + "."); }

// A secret that is wiped from memory when it goes.
class Secret {
public:
    ~Secret() { OPENSSL_cleanse(text.data(), text.size()); }
    std::string text;
    // OpenSSL asked for it: the key is encrypted.
    bool asked = false;
};

// A password is a line, not a document: a file without a line end within this is refused
// rather than read on (a device such as /dev/zero has no end).
constexpr std::size_t kLongestPasswordFile = 4096;

// ssh's rule for keys: a secret that others may read or change is worth a word, though a test
// setup often has it so and it is used all the same.
void WarnIfOpenToOthers(int file, const std::string& what, const std::string& path,
                        std::vector<std::string>& warnings) {
    struct stat status {};
    if (fstat(file, &status) != 0 || (status.st_mode & (S_IRWXG | S_IRWXO)) == 0) return;
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
    warnings.push_back("the " + what + " \"" + path + "\" is open to others (mode " + mode +
                       "); it should be readable by its owner alone.");
}

// The first line of the file, without its line end (LF, or CR LF as an editor on another
// system may write it). Only a regular file is read, opened without waiting, so that a named
// pipe nobody writes to cannot hold up the start.
void ReadPassword(const std::string& path, Secret& password, std::vector<std::string>& warnings) {
    const std::string what = "key password file";
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (file < 0) FailToLoad(what, path, std::strerror(errno));
    struct Closer {
        int file;
        ~Closer() { close(file); }
    } closer{file};
    struct stat status {};
    if (fstat(file, &status) != 0) FailToLoad(what, path, std::strerror(errno));
    if (!S_ISREG(status.st_mode)) FailToLoad(what, path, "not a regular file");
    WarnIfOpenToOthers(file, what, path, warnings);
    Secret read;
    read.text.resize(kLongestPasswordFile);
    std::size_t size = 0;
    while (size < read.text.size()) {
        const ssize_t got = ::read(file, read.text.data() + size, read.text.size() - size);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) FailToLoad(what, path, std::strerror(errno));
        if (got == 0) break;
        size += static_cast<std::size_t>(got);
    }
    const std::size_t end = read.text.find('\n');
    if (end >= size && size == read.text.size())
        FailToLoad(what, path, "no line end within its first " + std::to_string(kLongestPasswordFile) + " bytes");
    password.text.assign(read.text, 0, std::min(end, size));
    if (!password.text.empty() && password.text.back() == '\r') password.text.pop_back();
}

int GivePassword(char* buffer, int size, int, void* secret) {
    if (secret == nullptr) return 0;
    static_cast<Secret*>(secret)->asked = true;
    const std::string& text = static_cast<const Secret*>(secret)->text;
    if (text.empty() || text.size() > static_cast<std::size_t>(size)) return 0;
    std::memcpy(buffer, text.data(), text.size());
    return static_cast<int>(text.size());
}

}  // namespace

std::string OpenSslReason() {
    const unsigned long error = ERR_peek_error();
    ERR_clear_error();
    return ReasonOf(error);
}

void TlsContext::ContextFree::operator()(ssl_ctx_st* context) const { SSL_CTX_free(context); }

TlsContext::~TlsContext() = default;

void TlsContext::Create(const ssl_method_st* method) {
    ERR_clear_error();
    context_.reset(SSL_CTX_new(method));
    SSL_CTX* const context = context_.get();
    if (!context || SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION) != 1) FailToSetUp();
    // TLS 1.3's suites, AES-128 first: every one of them is strong, and on processors with AES
    // instructions the shorter key seals a load a quarter faster.
    if (SSL_CTX_set_ciphersuites(context,
                                 "TLS_AES_128_GCM_SHA256:TLS_AES_256_GCM_SHA384:"
                                 "TLS_CHACHA20_POLY1305_SHA256") != 1)
        FailToSetUp();
    // TLS 1.2's suites as Mozilla's "intermediate" guidance has them: forward secrecy and an AEAD
    // only, so neither a CBC suite nor a key exchange without forward secrecy is ever agreed.
    if (SSL_CTX_set_cipher_list(context,
                                "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:"
                                "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
                                "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305") != 1)
        FailToSetUp();
    // Keys of at least 2048 bits (RSA) or 224 (EC) and no SHA-1 signatures, on every machine:
    // the system's configuration may set a lower level.
    SSL_CTX_set_security_level(context, kSecurityLevel);
    SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    // A syslog stream has nothing to renegotiate, and a peer that asks in the middle of a load
    // would only stall it.
    SSL_CTX_set_options(context, SSL_OP_NO_RENEGOTIATION);
}

void TlsContext::Trust(const std::string& caFile) {
    if (SSL_CTX_load_verify_locations(context_.get(), caFile.c_str(), nullptr) != 1)
        FailToLoad("CA file", caFile, OpenSslReason());
}

void TlsContext::Present(const TlsSettings& settings) {
    SSL_CTX* const context = context_.get();
    if (SSL_CTX_use_certificate_chain_file(context, settings.certificateFile.c_str()) != 1)
        FailToLoad("certificate file", settings.certificateFile, OpenSslReason());
    // An encrypted key takes its password from memory, never from a prompt on the terminal.
    Secret password;
    if (!settings.keyPasswordFile.empty()) ReadPassword(settings.keyPasswordFile, password, warnings_);
    WarnIfKeyOpenToOthers(settings.keyFile);
    SSL_CTX_set_default_passwd_cb(context, GivePassword);
    SSL_CTX_set_default_passwd_cb_userdata(context, &password);
    const bool loaded = SSL_CTX_use_PrivateKey_file(context, settings.keyFile.c_str(), SSL_FILETYPE_PEM) == 1;
    SSL_CTX_set_default_passwd_cb_userdata(context, nullptr);
    if (!loaded) FailToLoad("private key file", settings.keyFile, KeyLoadReason(password.asked));
    if (SSL_CTX_check_private_key(context) != 1)
        throw ETlsSettingsError("The private key file \"" + settings.keyFile +
                                "\" does not belong to the certificate file \"" + settings.certificateFile +
                                "\": " + OpenSslReason() + ".");
}

void TlsContext::WarnIfKeyOpenToOthers(const std::string& keyFile) {
    const int file = open(keyFile.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (file < 0) return;  // OpenSSL's load says why
    WarnIfOpenToOthers(file, "private key file", keyFile, warnings_);
    close(file);
}

TlsClientContext::TlsClientContext(const TlsSettings& settings)
    : verifyPeer_(!settings.insecure), serverName_(settings.serverName) {
    Create(TLS_client_method());
    SSL_CTX* const context = Get();
    if (verifyPeer_) {
        SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
        X509_VERIFY_PARAM_set_hostflags(SSL_CTX_get0_param(context), X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        if (settings.caFile.empty()) {
            if (SSL_CTX_set_default_verify_paths(context) != 1)
                throw ETlsSettingsError("Cannot load the system's trusted certificates: " + OpenSslReason() + ".");
        } else {
            Trust(settings.caFile);
        }
    } else {
        SSL_CTX_set_verify(context, SSL_VERIFY_NONE, nullptr);
    }
    if (settings.certificateFile.empty() != settings.keyFile.empty())
        throw ETlsSettingsError(
            "A client certificate needs its private key file, and a private key its certificate file.");
    if (!settings.certificateFile.empty()) Present(settings);
}

TlsServerContext::TlsServerContext(const TlsSettings& settings) {
    if (settings.certificateFile.empty() || settings.keyFile.empty())
        throw ETlsSettingsError("A TLS server needs its certificate file and its private key file.");
    Create(TLS_server_method());
    SSL_CTX* const context = Get();
    // A receiver has no use for resuming sessions: senders keep their connection for the whole
    // load, and every one of them is verified afresh rather than trusted on an earlier word. So
    // it issues no tickets under TLS 1.3 nor 1.2 and keeps no cache: nothing is kept per sender,
    // and a sender that offers an old session gets a full handshake instead (under 1.2 with a
    // client CA, a ticket it had been given would otherwise fail the handshake outright).
    if (SSL_CTX_set_num_tickets(context, 0) != 1) FailToSetUp();
    SSL_CTX_set_options(context, SSL_OP_NO_TICKET);
    // The receiver's order of suites, AES-128 first, but ChaCha20 for a sender that puts it
    // first: one without AES instructions seals with it several times faster.
    SSL_CTX_set_options(context, SSL_OP_CIPHER_SERVER_PREFERENCE | SSL_OP_PRIORITIZE_CHACHA);
    SSL_CTX_set_session_cache_mode(context, SSL_SESS_CACHE_OFF);
    Present(settings);
    if (settings.caFile.empty()) return;
    Trust(settings.caFile);
    // The CA's name goes in the certificate request, so that a sender with several
    // certificates knows which one to present.
    STACK_OF(X509_NAME)* names = SSL_load_client_CA_file(settings.caFile.c_str());
    if (!names) FailToLoad("CA file", settings.caFile, OpenSslReason());
    SSL_CTX_set_client_CA_list(context, names);
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
}

}  // namespace pulsegram
