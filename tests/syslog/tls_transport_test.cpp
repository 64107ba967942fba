/*
 * Checks TlsTransport, which is configured through setters, against receivers on the loopback
 * address. Setters only store values: the files are loaded, the connection is opened and the
 * receiver is verified when Send or SetActive(true) is called, so every setting has to be made
 * before that. A failure at any of these steps comes out of that call as an exception, and the
 * tests compare its complete text. One set of certificates serves the whole suite, while each case
 * has its own receiver and transport.
 */
#include "syslog/tls_transport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

#include "support/failure_of.h"
#include "support/stream_receiver.h"
#include "syslog/id_exception.h"

namespace pulsegram {
namespace {

using namespace std::chrono_literals;
using testing::FailureOf;
using testing::StreamReceiver;
using testing::TestCertificates;
using testing::TlsServerFiles;

// 23 bytes, so with octet counting the receiver should see "23 " followed by the message, 26 bytes
// in all.
const std::string kMessage = "<13>1 - - - - - secured";
const std::string kFrame = std::to_string(kMessage.size()) + " " + kMessage;

// Holds only what the tests can share without affecting one another: the certificate files and the
// way a transport is aimed.
class Tls : public ::testing::Test {
protected:
    // Made once for the suite. Being static, the pointer can also be used in lambdas that capture
    // nothing, as in the case tables.
    static void SetUpTestSuite() { certificates = std::make_unique<TestCertificates>(); }
    static void TearDownTestSuite() { certificates.reset(); }

    // A transport that trusts the test CA, aimed at receiver.
    std::unique_ptr<TlsTransport> Aimed(StreamReceiver& receiver, const std::string& host = "127.0.0.1") {
        auto transport = std::make_unique<TlsTransport>();
        transport->SetCaFile(certificates->CaFile());
        transport->SetHost(host);
        transport->SetPort(receiver.Port());
        return transport;
    }

    static inline std::unique_ptr<TestCertificates> certificates;
};

TEST_F(Tls, VerifiesByDefaultWithOctetCountingOnPort6514) {
    // Built without Aimed, which would already have changed the CA file, the host and the port.
    const TlsTransport transport;
    EXPECT_TRUE(transport.VerifyPeer());
    EXPECT_EQ(transport.Framing(), Framing::OctetCounting);
    EXPECT_EQ(transport.Port(), 6514);
    EXPECT_EQ(transport.CaFile(), "");
    EXPECT_EQ(transport.ServerName(), "");
}

TEST_F(Tls, ReceiverWhoseCertificateCannotBeVerifiedGetsNothing) {
    const TlsServerFiles server = certificates->Server();
    const TlsServerFiles otherServer = certificates->ServerOfOtherCa();
    // Each setUp runs after Aimed and so overrides one of its settings. The last row fails before
    // any handshake, yet the same checks hold for it. receiverFiles refers to the two objects
    // above, which must outlive the table.
    const struct {
        const char* name;
        const TlsServerFiles& receiverFiles;
        std::function<void(TlsTransport&)> setUp;
        std::string error;
    } cases[] = {
        {"certificate from another CA", otherServer, [](TlsTransport&) {},
         "TLS handshake failed: certificate verify failed: unable to get local issuer certificate"},
        {"test CA not in the system's trust store", server, [](TlsTransport& t) { t.SetCaFile(""); },
         "TLS handshake failed: certificate verify failed: unable to get local issuer certificate"},
        {"host name not in the certificate", server, [](TlsTransport& t) { t.SetServerName("other.test"); },
         "TLS handshake failed: certificate verify failed: hostname mismatch"},
        {"IP address not in the certificate", server, [](TlsTransport& t) { t.SetServerName("127.0.0.2"); },
         "TLS handshake failed: certificate verify failed: IP address mismatch"},
        {"CA file that does not exist", server,
         [](TlsTransport& t) { t.SetCaFile(certificates->File("missing-ca.pem")); },
         "Cannot load the CA file \"" + certificates->File("missing-ca.pem") + "\": No such file or directory."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StreamReceiver receiver("127.0.0.1", &c.receiverFiles);
        const auto transport = Aimed(receiver);
        // Must come before Send, which is the call that puts the settings to use.
        c.setUp(*transport);
        // Loading, connecting and verifying all happen in this call, so one check covers a missing
        // CA file as well as a rejected certificate.
        EXPECT_EQ(FailureOf([&] { transport->Send(kMessage); }), c.error);
        EXPECT_FALSE(transport->Active());
        // Waits 100 ms for even one byte, which would mean that the message had been sent to a
        // receiver that was not verified.
        EXPECT_EQ(receiver.WaitForBytes(1, 100ms), "");
        // Counts completed handshakes, so it stays 0 even in the rows where the receiver was
        // reached over TCP.
        EXPECT_EQ(receiver.Connections(), 0u);
    }
}

TEST_F(Tls, NamesAcceptedByTheCertificate) {
    const TlsServerFiles server = certificates->Server();
    // The receiver listens on the address, and the sender connects to the host. The certificate is
    // checked against serverName, or against the host where serverName is empty.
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
        const auto transport = Aimed(receiver, c.host);
        // Setting an empty name is the same as setting none, so the first three rows keep the
        // check against the host.
        transport->SetServerName(c.serverName);
        transport->Send(kMessage);
        EXPECT_EQ(receiver.WaitForBytes(kFrame.size()), kFrame);
    }
}

TEST_F(Tls, VerificationSwitchedOffAcceptsAnyCertificate) {
    const TlsServerFiles otherServer = certificates->ServerOfOtherCa();
    StreamReceiver receiver("127.0.0.1", &otherServer);
    const auto transport = Aimed(receiver);
    // The CA file set by Aimed did not issue this certificate, and the name differs from the host.
    // With verification on, this receiver would be rejected, so the message can arrive only if the
    // switch takes effect.
    transport->SetServerName("other.test");
    transport->SetVerifyPeer(false);
    EXPECT_FALSE(transport->VerifyPeer());
    transport->Send(kMessage);
    EXPECT_EQ(receiver.WaitForBytes(kFrame.size()), kFrame);
}

TEST_F(Tls, ClientCertificateForAReceiverThatAsksForOne) {
    const TlsServerFiles asking = certificates->ServerAskingForClients();
    const std::string wrongPassword = "not the password";
    // The first two rows must deliver the message, and the others must fail while the settings are
    // loaded. The password is given as the text itself, not as a file, so no line end has to be
    // removed.
    const struct {
        const char* name;
        std::string certificate;
        std::string key;
        std::string password;
        std::string error;  // empty: the message arrives
    } cases[] = {
        {"certificate and key", certificates->ClientCertificate(), certificates->ClientKey(), "", ""},
        {"encrypted key with its password", certificates->ClientCertificate(), certificates->EncryptedClientKey(),
         TestCertificates::Password(), ""},
        {"encrypted key without a password", certificates->ClientCertificate(), certificates->EncryptedClientKey(), "",
         "Cannot load the private key file \"" + certificates->EncryptedClientKey() +
             "\": its password is missing or wrong."},
        {"encrypted key with a wrong password", certificates->ClientCertificate(), certificates->EncryptedClientKey(),
         wrongPassword,
         "Cannot load the private key file \"" + certificates->EncryptedClientKey() +
             "\": its password is missing or wrong."},
        {"key that is not the certificate's", certificates->ClientCertificate(), certificates->Server().keyFile, "",
         "Cannot load the private key file \"" + certificates->Server().keyFile + "\": key values mismatch."},
        {"certificate without a key", certificates->ClientCertificate(), "", "",
         "A client certificate needs its private key file, and a private key its certificate file."},
        {"missing certificate file", certificates->File("missing.pem"), certificates->ClientKey(), "",
         "Cannot load the certificate file \"" + certificates->File("missing.pem") + "\": No such file or directory."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StreamReceiver receiver("127.0.0.1", &asking);
        const auto transport = Aimed(receiver);
        // All three are set in every row, including empty values. An empty key counts as no key,
        // which gives the error about the missing half of the pair, and an empty password as no
        // password.
        transport->SetCertificateFile(c.certificate);
        transport->SetPrivateKeyFile(c.key);
        transport->SetPrivateKeyPassword(c.password);
        if (c.error.empty()) {
            transport->Send(kMessage);
            EXPECT_EQ(receiver.WaitForBytes(kFrame.size()), kFrame);
        } else {
            EXPECT_EQ(FailureOf([&] { transport->Send(kMessage); }), c.error);
            // The sum is 0 only if no handshake was either completed or failed, so the bad file
            // was found before the receiver was involved. Checking Connections alone would miss a
            // handshake that was begun and broken off.
            EXPECT_EQ(receiver.Connections() + receiver.FailedHandshakes(), 0u);
        }
    }
}

// Under TLS 1.3 the client finishes its handshake before the receiver has judged it, so the
// refusal reaches the sender at its next send.
TEST_F(Tls, ReceiverThatRefusesAClientWithoutCertificate) {
    const TlsServerFiles asking = certificates->ServerAskingForClients();
    StreamReceiver receiver("127.0.0.1", &asking);
    const auto transport = Aimed(receiver);
    // If a message were sent as well, the receiver might close with unread bytes waiting. TCP may
    // then reset the connection, and the alert with the reason could be lost before the sender
    // reads it.
    transport->SetActive(true);  // the handshake only, so the receiver reads all the client sent
    // The receiver judges the client on its own time, so this looks every 5 ms until it has
    // refused. The 5-second limit keeps a receiver that never refuses from hanging the test.
    for (auto deadline = std::chrono::steady_clock::now() + 5s;
         receiver.FailedHandshakes() == 0 && std::chrono::steady_clock::now() < deadline;)
        std::this_thread::sleep_for(5ms);
    // Ends the test if the time ran out, because the Send below would then have no refusal to
    // report.
    ASSERT_EQ(receiver.FailedHandshakes(), 1u);
    // SetActive raised no error although the client was refused. The waiting alert is found by
    // this Send, which must throw the receiver's reason and not report the message as sent.
    EXPECT_EQ(FailureOf([&] { transport->Send(kMessage); }), "tlsv13 alert certificate required");
    EXPECT_FALSE(transport->Active());
    // The message of the failed Send must not have reached the receiver either.
    EXPECT_EQ(receiver.WaitForBytes(1, 100ms), "");
}

// A plain TCP receiver takes the client's hello for a message and never answers it.
TEST_F(Tls, HandshakeWithAReceiverThatDoesNotSpeakTlsEndsAtTheConnectTimeout) {
    StreamReceiver plain;
    const auto transport = Aimed(plain);
    // Set before Send, which opens the connection. The TCP part succeeds at once, so the 300 ms
    // can run out only if the limit also covers the wait for the handshake.
    transport->SetConnectTimeout(300ms);
    EXPECT_EQ(FailureOf([&] { transport->Send(kMessage); }),
              "TLS handshake failed: no answer within the connect timeout");
    // A connection stuck in its handshake must be closed, not kept for the next Send.
    EXPECT_FALSE(transport->Active());
}

}  // namespace
}  // namespace pulsegram
