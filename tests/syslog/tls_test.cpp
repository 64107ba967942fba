/*
 * Checks over real connections on the loopback address how a stream transport with TLS settings
 * verifies its receiver, shows a client certificate and reports failures. Settings become a
 * TlsClientContext, which loads its files when built; a StreamTransport then holds that context
 * and opens its connection on the first Send. The certificates are made once and shared by the
 * whole suite, while receivers, settings and transports are built anew in each test or table row.
 * Failures are compared as complete texts, so a change of wording in the transport, or in the
 * OpenSSL reasons it passes on, shows up here.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "support/child_process.h"
#include "support/failure_of.h"
#include "support/stream_receiver.h"
#include "syslog/id_exception.h"
#include "syslog/net/tls_context.h"
#include "syslog/transport/stream_transport.h"

namespace pulsegram {
namespace {

using namespace std::chrono_literals;
using testing::FailureOf;
using testing::StreamReceiver;
using testing::TestCertificates;
using testing::TlsServerFiles;

// 23 bytes long, so kFrame is "23 <13>1 - - - - - secured", 26 bytes in all. The count is taken
// from the text and stays right if the message is changed.
const std::string kMessage = "<13>1 - - - - - secured";
const std::string kFrame = std::to_string(kMessage.size()) + " " + kMessage;

// The tests share one set of certificate files, so a test may add files beside them but must not
// change those that others read.
class Tls : public ::testing::Test {
protected:
    // Runs once before the first test, so table rows and lambdas can use the static pointer
    // without capturing anything.
    static void SetUpTestSuite() { certificates = std::make_unique<TestCertificates>(); }
    // Releases the certificates while the test program is still running, not during the
    // destruction of static objects after main.
    static void TearDownTestSuite() { certificates.reset(); }

    // Settings that trust the test CA.
    static TlsSettings Trusting() {
        // Returns a fresh copy each time, so a case that changes its settings cannot affect the
        // next one.
        TlsSettings settings;
        settings.caFile = certificates->CaFile();
        return settings;
    }

    // A transport with these settings, aimed at receiver.
    static std::unique_ptr<StreamTransport> Aimed(StreamReceiver& receiver, const TlsSettings& tls,
                                                  const std::string& host = "127.0.0.1") {
        // The port is read here, so the receiver must exist before the transport is built, and it
        // must stay alive while the transport sends. Callers declare the receiver first, which
        // also makes it the last to be destroyed.
        StreamSettings settings(host, receiver.Port(), Framing::OctetCounting);
        // The files named in tls are loaded on this line, so a bad setting throws from Aimed and
        // not from Send. The context is shared and const, and changing tls afterwards has no
        // effect on it.
        settings.tls = std::make_shared<const TlsClientContext>(tls);
        return std::make_unique<StreamTransport>(std::move(settings));
    }

    std::string WriteFile(const std::string& name, const std::string& content) const {
        const std::string path = certificates->File(name);
        // Binary mode keeps "\n" and "\r\n" as given, which the password cases depend on. The
        // temporary stream is closed at the end of the statement, so the content is on disk before
        // the path is returned. A file of the same name is replaced.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    static inline std::unique_ptr<TestCertificates> certificates;
};

// Settings are loaded once, before any connection, and a bad one names its file and the reason
// at once: no connection could mend it.
// A wrong password decrypts to bytes whose padding looks right about once in 256; those fail as
// a key in whatever words OpenSSL's decoder has, and must still read as a wrong password.
TEST_F(Tls, EveryWrongPasswordIsToldAsOne) {
    // Everything but the password is valid, so the password is the one thing that can make loading
    // fail.
    TlsSettings settings = Trusting();
    settings.certificateFile = certificates->ClientCertificate();
    settings.keyFile = certificates->EncryptedClientKey();
    settings.keyPasswordFile = certificates->File("wrong-password-n");
    // Put together before the loop, because every round must give this same text, whichever step
    // of the decoding failed.
    const std::string told =
        "Cannot load the private key file \"" + settings.keyFile + "\": its password is missing or wrong.";
    // At about one in 256, 1500 passwords give some six whose padding looks right by chance. A
    // handful of tries would probably never reach that path.
    for (int n = 0; n < 1500; ++n) {
        // The same file is overwritten in each round, with "wrong 0", "wrong 1" and so on. It has
        // to be closed before the context below reads it, which the temporary stream ensures.
        std::ofstream(settings.keyPasswordFile, std::ios::binary) << "wrong " << n << "\n";
        try {
            TlsClientContext context(settings);
            // Reached only if the constructor did not throw, which means that the key was opened
            // with a wrong password.
            ADD_FAILURE() << "password " << n << " was taken";
        } catch (const ETlsSettingsError& error) {
            // Stops at the first differing text, where EXPECT_EQ could repeat the same failure
            // many times over. The number printed with it tells which password to try again.
            ASSERT_EQ(error.what(), told) << "password " << n;
        }
    }
}

TEST_F(Tls, BadSettingsAreFoundBeforeAnyConnection) {
    const std::string notPem = WriteFile("not-pem.pem", "this is not a certificate\n");
    const std::string wrongPassword = WriteFile("wrong-password", "not the password\n");
    const std::string noPassword = WriteFile("no-password", "");
    const std::string missing = certificates->File("missing.pem");
    const std::string encrypted = certificates->EncryptedClientKey();
    // Each row starts from settings that load and spoils them in one way. The lambdas capture the
    // paths above by reference, so those strings must outlive the table. The expected texts name
    // the file at fault: with a bad password that is the key file, and only a password file that
    // cannot be read is named itself.
    const struct {
        const char* name;
        std::function<void(TlsSettings&)> setUp;
        std::string error;
    } cases[] = {
        {"CA file that does not exist", [&](TlsSettings& s) { s.caFile = missing; },
         "Cannot load the CA file \"" + missing + "\": No such file or directory."},
        {"CA file that is not PEM", [&](TlsSettings& s) { s.caFile = notPem; },
         "Cannot load the CA file \"" + notPem + "\": no certificate or crl found."},
        {"encrypted key without a password",
         [&](TlsSettings& s) {
             s.certificateFile = certificates->ClientCertificate();
             s.keyFile = encrypted;
         },
         "Cannot load the private key file \"" + encrypted + "\": its password is missing or wrong."},
        {"encrypted key with an empty password file",
         [&](TlsSettings& s) {
             s.certificateFile = certificates->ClientCertificate();
             s.keyFile = encrypted;
             s.keyPasswordFile = noPassword;
         },
         "Cannot load the private key file \"" + encrypted + "\": its password is missing or wrong."},
        {"encrypted key with a wrong password",
         [&](TlsSettings& s) {
             s.certificateFile = certificates->ClientCertificate();
             s.keyFile = encrypted;
             s.keyPasswordFile = wrongPassword;
         },
         "Cannot load the private key file \"" + encrypted + "\": its password is missing or wrong."},
        {"key of the same type that is not the certificate's",
         [&](TlsSettings& s) {
             // Certificate and key are both valid and of the same type, so the clash is found
             // while the key is being loaded and the text speaks of loading.
             s.certificateFile = certificates->ClientCertificate();
             s.keyFile = certificates->Server().keyFile;
         },
         "Cannot load the private key file \"" + certificates->Server().keyFile + "\": key values mismatch."},
        {"RSA certificate with an EC key",
         [&](TlsSettings& s) {
             // OpenSSL keeps certificates and keys apart by type, so an EC key does not clash with
             // an RSA certificate while it is loaded. The mismatch appears only when the pair is
             // checked, which is why this text names both files.
             s.certificateFile = certificates->RsaCertificate();
             s.keyFile = certificates->ClientKey();
         },
         "The private key file \"" + certificates->ClientKey() + "\" does not belong to the certificate file \"" +
             certificates->RsaCertificate() + "\": no certificate assigned."},
        {"certificate without a key", [&](TlsSettings& s) { s.certificateFile = certificates->ClientCertificate(); },
         "A client certificate needs its private key file, and a private key its certificate file."},
        {"missing certificate file",
         [&](TlsSettings& s) {
             // The key is given as well, because a certificate alone would end in the error of the
             // row above and never reach the missing file.
             s.certificateFile = missing;
             s.keyFile = certificates->ClientKey();
         },
         "Cannot load the certificate file \"" + missing + "\": No such file or directory."},
        {"missing password file",
         [&](TlsSettings& s) {
             s.certificateFile = certificates->ClientCertificate();
             s.keyFile = encrypted;
             s.keyPasswordFile = missing;
         },
         "Cannot load the key password file \"" + missing + "\": No such file or directory."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TlsSettings settings = Trusting();
        c.setUp(settings);
        // No receiver exists here, so the error can come only from loading. The braces matter:
        // with parentheses the statement would declare a new variable called settings instead of
        // building a context from the existing one.
        EXPECT_EQ(FailureOf<ETlsSettingsError>([&] { TlsClientContext{settings}; }), c.error);
    }
}

TEST_F(Tls, ReceiverWhoseCertificateCannotBeVerifiedGetsNothing) {
    // The table keeps references to these three objects, so they are declared before it and live
    // until the test ends.
    const TlsServerFiles server = certificates->Server();
    const TlsServerFiles otherServer = certificates->ServerOfOtherCa();
    const TlsServerFiles wildcard = certificates->WildcardServer();
    const struct {
        const char* name;
        const TlsServerFiles& receiverFiles;
        std::function<void(TlsSettings&)> setUp;
        std::string error;
    } cases[] = {
        {"certificate from another CA", otherServer, [](TlsSettings&) {},
         "TLS handshake failed: certificate verify failed: unable to get local issuer certificate"},
        {"test CA not in the system's trust store", server, [](TlsSettings& s) { s.caFile = ""; },
         "TLS handshake failed: certificate verify failed: unable to get local issuer certificate"},
        {"host name not in the certificate", server, [](TlsSettings& s) { s.serverName = "other.test"; },
         "TLS handshake failed: certificate verify failed: hostname mismatch"},
        {"IP address not in the certificate", server, [](TlsSettings& s) { s.serverName = "127.0.0.2"; },
         "TLS handshake failed: certificate verify failed: IP address mismatch"},
        {"partial wildcard", wildcard, [](TlsSettings& s) { s.serverName = "foo.example.test"; },
         "TLS handshake failed: certificate verify failed: hostname mismatch"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StreamReceiver receiver("127.0.0.1", &c.receiverFiles);
        TlsSettings settings = Trusting();
        c.setUp(settings);
        const auto transport = Aimed(receiver, settings);
        // Send opens the connection, and the handshake must fail before the message is written.
        EXPECT_EQ(FailureOf([&] { transport->Send(kMessage); }), c.error);
        EXPECT_FALSE(transport->Active());
        // Waits 100 ms for a single byte, so that a message sent in spite of the failure would
        // have time to arrive and be noticed.
        EXPECT_EQ(receiver.WaitForBytes(1, 100ms), "");
        // The receiver was reached over TCP, yet this stays 0: a connection whose handshake fails
        // is not counted here.
        EXPECT_EQ(receiver.Connections(), 0u);
    }
}

// Under TLS 1.2 a sender offers only the suites of Mozilla's "intermediate" guidance: a receiver
// (openssl s_server) that takes nothing else, here ECDHE with CBC, is refused.
TEST_F(Tls, ASenderOffersOnlyStrongSuitesUnderTls12) {
    const TlsServerFiles server = certificates->Server();
    // The second row is the control: with an accepted suite the same setup succeeds, so the first
    // failure is due to the suite. "sslv3 alert handshake failure" is OpenSSL's name for that
    // alert under later protocol versions too and does not mean that SSLv3 was used.
    const struct {
        const char* suites;
        std::string error;
    } cases[] = {
        {"ECDHE-ECDSA-AES128-SHA", "TLS handshake failed: sslv3 alert handshake failure"},
        {"ECDHE-ECDSA-AES256-GCM-SHA384", "(no failure)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.suites);
        const std::uint16_t port = testing::FreeTcpPort();
        // Serves as all three standard streams of the child, which keeps the server's input and
        // output away from those of the test.
        const int nothing = open("/dev/null", O_RDWR | O_CLOEXEC);
        testing::ChildProcess receiver(
            {"openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(port), "-cert", server.certificateFile,
             "-key", server.keyFile, "-tls1_2", "-cipher", c.suites, "-quiet"},
            {}, testing::StandardStreams{nothing, nothing, nothing});
        // The child has its own copies by now. Closing this one in each round keeps descriptors
        // from piling up.
        close(nothing);
        // The server needs time to start, and a Send before it listens would fail with a
        // connection error instead of a TLS one. ASSERT ends the test, since nothing after it
        // would mean anything.
        ASSERT_TRUE(testing::WaitForTcpListener(port));
        StreamSettings settings("127.0.0.1", port, Framing::OctetCounting);
        settings.tls = std::make_shared<const TlsClientContext>(Trusting());
        StreamTransport transport(std::move(settings));
        // FailureOf gives "(no failure)" when nothing is thrown, so one comparison serves both
        // rows.
        EXPECT_EQ(FailureOf([&] { transport.Send(kMessage); }), c.error);
    }
}

TEST_F(Tls, NamesAcceptedByTheCertificate) {
    const TlsServerFiles server = certificates->Server();
    // The address is where the receiver listens and the host is what the sender is told to reach.
    // With an empty serverName the certificate is checked against the host; otherwise serverName
    // takes its place.
    const struct {
        const char* address;
        const char* host;
        const char* serverName;
    } cases[] = {
        {"127.0.0.1", "localhost", ""},
        {"127.0.0.1", "127.0.0.1", ""},
        {"::1", "::1", ""},
        {"127.0.0.1", "127.0.0.1", "localhost"},  // reached by address, verified by name
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        StreamReceiver receiver(c.address, &server);
        TlsSettings settings = Trusting();
        settings.serverName = c.serverName;
        // The transport is a temporary and is gone before the next line reads, so the message must
        // arrive complete even though the sender has already been destroyed.
        Aimed(receiver, settings, c.host)->Send(kMessage);
        EXPECT_EQ(receiver.WaitForBytes(kFrame.size()), kFrame);
    }
}

TEST_F(Tls, ServerNameLongerThanTlsCarriesIsRefused) {
    StreamReceiver receiver("127.0.0.1", nullptr);
    TlsSettings settings = Trusting();
    // 251 letters and the 5 bytes of ".test" make 256, one more than the limit.
    settings.serverName = std::string(251, 'a') + ".test";
    // Both Aimed and Send are inside the lambda, so the test holds whichever of them refuses the
    // name. The receiver has no certificate files, so a handshake that was started anyway could
    // not give this text.
    EXPECT_EQ(FailureOf([&] { Aimed(receiver, settings)->Send(kMessage); }),
              "The receiver's name \"" + settings.serverName + "\" is longer than the 255 bytes that TLS can carry.");
}

TEST_F(Tls, VerificationSwitchedOffAcceptsAnyCertificate) {
    const TlsServerFiles otherServer = certificates->ServerOfOtherCa();
    StreamReceiver receiver("127.0.0.1", &otherServer);
    // Starts from the defaults and not from Trusting(), so no CA file is named. The server name
    // differs from the address dialled as well, so neither the issuer nor the name may be held
    // against the receiver.
    TlsSettings settings;
    settings.serverName = "other.test";
    settings.insecure = true;
    Aimed(receiver, settings)->Send(kMessage);
    EXPECT_EQ(receiver.WaitForBytes(kFrame.size()), kFrame);
}

TEST_F(Tls, ClientCertificateForAReceiverThatAsksForOne) {
    const TlsServerFiles asking = certificates->ServerAskingForClients();
    const struct {
        const char* name;
        std::string key;
        std::string password;
    } cases[] = {
        {"certificate and key", certificates->ClientKey(), ""},
        {"encrypted key with its password", certificates->EncryptedClientKey(), TestCertificates::Password() + "\n"},
        {"password file written with CR LF", certificates->EncryptedClientKey(), TestCertificates::Password() + "\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StreamReceiver receiver("127.0.0.1", &asking);
        TlsSettings settings = Trusting();
        settings.certificateFile = certificates->ClientCertificate();
        settings.keyFile = c.key;
        // An empty password means that the key is not encrypted, and keyPasswordFile then stays
        // unset.
        if (!c.password.empty()) settings.keyPasswordFile = WriteFile("password", c.password);
        const auto transport = Aimed(receiver, settings);
        transport->Send(kMessage);
        // A Send that returns is no proof that the receiver accepted the certificate, as a refusal
        // can arrive later. Finish waits up to 5 seconds for the close, and 0 unconfirmed messages
        // shows that the receiver accepted.
        EXPECT_EQ(transport->Finish(SteadyClock::now() + 5s).unconfirmed, 0u);
        EXPECT_EQ(receiver.WaitForBytes(kFrame.size()), kFrame);
    }
}

// Under TLS 1.3 the client finishes its handshake before the receiver has judged it, so the
// message leaves; the receiver's refusal comes at the close, which is then not confirmed, in
// the receiver's words.
TEST_F(Tls, ReceiverThatRefusesAClientWithoutCertificateLeavesTheMessageUnconfirmed) {
    const TlsServerFiles asking = certificates->ServerAskingForClients();
    StreamReceiver receiver("127.0.0.1", &asking);
    const auto transport = Aimed(receiver, Trusting());
    transport->Send(kMessage);
    // Send has returned without an error, so this outcome is the one place where the sender learns
    // of the refusal.
    const BatchOutcome closed = transport->Finish(SteadyClock::now() + 5s);
    EXPECT_EQ(closed.unconfirmed, 1u);
    EXPECT_EQ(closed.Text(), "tlsv13 alert certificate required");
    // The message left the sender but must not count as received, because the receiver ended the
    // handshake before reading it.
    EXPECT_EQ(receiver.WaitForBytes(1, 100ms), "");
    EXPECT_EQ(receiver.FailedHandshakes(), 1u);
}

// A plain TCP receiver takes the client's hello for a message and never answers it.
TEST_F(Tls, HandshakeWithAReceiverThatDoesNotSpeakTlsEndsAtTheConnectTimeout) {
    StreamReceiver plain;
    // Built by hand because Aimed offers no way to set the connect timeout.
    StreamSettings settings("127.0.0.1", plain.Port(), Framing::OctetCounting);
    // The TCP connection itself succeeds at once, so this limit has to cover the handshake too;
    // otherwise Send would wait for an answer that never comes. It is short because the test
    // spends all of it.
    settings.connectTimeout = 300ms;
    settings.tls = std::make_shared<const TlsClientContext>(Trusting());
    StreamTransport transport(settings);
    EXPECT_EQ(FailureOf([&] { transport.Send(kMessage); }),
              "TLS handshake failed: no answer within the connect timeout");
    // The half-open connection must be given up after the timeout, so that a later Send cannot use
    // it.
    EXPECT_FALSE(transport.Active());
}

}  // namespace
}  // namespace pulsegram
