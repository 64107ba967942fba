/*
 * Provides local TCP servers for a sender to connect to, and the certificates for their TLS. All
 * of them open their sockets through Listen. StreamReceiver and RelpReceiver each serve theirs
 * from one background thread, which stores what arrives in bytes_ under mutex_ while WaitForBytes
 * polls it from the caller's thread. That thread polls with a short timeout, so it notices
 * stopping_ soon, and it is joined before the listener closes. The other two listeners have no
 * thread: one is read by its caller and one never accepts.
 */
#include "stream_receiver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "syslog/net/deadline.h"
#include "syslog/net/file_descriptor.h"

namespace pulsegram::testing {
namespace {

using namespace std::chrono_literals;

// Reads errno, so it must be called before another call can change it.
[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

// An accepted socket with its TLS session, which is null for plain TCP. Copies share the same
// handles and nothing is released by itself, so CloseConnection is due once for each accepted
// socket.
struct Connection {
    int socket;
    SSL* session;
};

void CloseConnection(const Connection& connection) {
    // SSL_set_fd leaves the descriptor to the caller, so freeing the session does not close it.
    if (connection.session) SSL_free(connection.session);
    close(connection.socket);
}

// The shell discards the command's output, so a failure names just the command; run it by hand to
// see why it failed.
void Run(const std::string& command) {
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) throw std::runtime_error("failed: " + command);
}

}  // namespace

StreamReceiver::StreamReceiver(std::string address, const TlsServerFiles* tls)
    : address_(std::move(address)), tls_(tls) {
    if (tls_) {
        SSL_CTX* context = SSL_CTX_new(TLS_server_method());
        if (!context || SSL_CTX_use_certificate_chain_file(context, tls_->certificateFile.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(context, tls_->keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
            throw std::runtime_error("receiver TLS setup failed");
        // Records are read in large blocks rather than a header and a body at a time, so that a
        // receiver under load costs about what a plain one does beside it.
        SSL_CTX_set_read_ahead(context, 1);
        // The buffer has room for many records of at most 16 KiB of data. One read from the socket
        // can therefore take in several, which is why Run asks SSL_has_pending as well as poll.
        SSL_CTX_set_default_read_buffer_len(context, 256 * 1024);
        if (!tls_->clientCaFile.empty()) {
            SSL_CTX_load_verify_locations(context, tls_->clientCaFile.c_str(), nullptr);
            // A client that sends no certificate, or one the CA file does not vouch for, fails the
            // handshake and is counted in failedHandshakes_. Without a CA file no certificate is
            // asked for.
            SSL_CTX_set_verify(context, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
        }
        context_ = context;
    }
    Start();
}

StreamReceiver::~StreamReceiver() {
    // The thread makes sessions from the context, so it must have ended before the context is
    // freed. Without TLS the context is null, which SSL_CTX_free accepts.
    Stop();
    SSL_CTX_free(static_cast<SSL_CTX*>(context_));
}

void StreamReceiver::Start() {
    // Listen stores the bound port in port_, so a Start after a Stop asks for the same port and
    // senders can reconnect to it.
    listener_ = Listen(address_, port_);
    stopping_ = false;
    thread_ = std::thread(&StreamReceiver::Run, this);
}

void StreamReceiver::Stop() {
    // Makes a second Stop do nothing, as when the destructor follows an explicit one.
    if (!thread_.joinable()) return;
    stopping_ = true;
    thread_.join();
    close(listener_);
    listener_ = -1;
}

std::string StreamReceiver::WaitForBytes(std::size_t size, std::chrono::milliseconds wait) {
    // The pause sits in the loop's step, after the body's lock is released, so that Run can append
    // meanwhile. At the deadline the text so far is returned, even if it is shorter than size.
    for (auto deadline = std::chrono::steady_clock::now() + wait;; std::this_thread::sleep_for(5ms)) {
        std::lock_guard lock(mutex_);
        if (bytes_.size() >= size || std::chrono::steady_clock::now() >= deadline) return bytes_;
    }
}

// Counts connections accepted so far, including those closed since. With TLS, one counts once its
// handshake has succeeded.
std::size_t StreamReceiver::Connections() {
    std::lock_guard lock(mutex_);
    return connections_;
}

std::size_t StreamReceiver::FailedHandshakes() {
    std::lock_guard lock(mutex_);
    return failedHandshakes_;
}

void StreamReceiver::Run() {
    // A TLS session writes too (its tickets after the handshake); a sender that has already
    // ended must not take the receiving process down with SIGPIPE.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    // The mask applies to this thread alone; a write to a closed connection then fails with an
    // error instead of a signal.
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    std::vector<Connection> connections;
    std::vector<pollfd> watched;
    char buffer[65536];
    while (!stopping_) {
        // Entry 0 is the listener and entry i belongs to connections[i - 1]. While reading_ is
        // off, connections are still accepted but not read, so a sender's data backs up.
        watched.assign(1, pollfd{listener_, POLLIN, 0});
        if (reading_)
            for (const Connection& connection : connections) watched.push_back({connection.socket, POLLIN, 0});
        // Read ahead, a session may hold records that the socket no longer signals.
        const auto buffered = [](const Connection& connection) {
            return connection.session && SSL_has_pending(connection.session) == 1;
        };
        const bool anyBuffered = reading_ && std::any_of(connections.begin(), connections.end(), buffered);
        // With records already buffered the poll must not wait, since the socket may stay silent.
        // Otherwise 20 ms bounds how long an idle thread takes to notice stopping_.
        if (poll(watched.data(), watched.size(), anyBuffered ? 0 : 20) <= 0 && !anyBuffered) continue;
        if (watched[0].revents & POLLIN) {
            const int accepted = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (accepted >= 0) {
                Connection connection{accepted, nullptr};
                bool usable = true;
                if (context_) {
                    // The handshake runs on this one thread and holds up the other connections.
                    // The limit ends a receive after 5 seconds of silence, so a client that says
                    // nothing cannot block the thread for good.
                    const timeval limit{5, 0};
                    setsockopt(accepted, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
                    connection.session = SSL_new(static_cast<SSL_CTX*>(context_));
                    SSL_set_fd(connection.session, accepted);
                    usable = SSL_accept(connection.session) == 1;
                    // The error queue belongs to the thread and is shared by its sessions, so one
                    // client's failure must not be left in it for the next.
                    ERR_clear_error();
                }
                // Taken after the handshake, so callers waiting on the mutex are not held up by
                // it. The lock is for the counters; the list itself is local to this thread.
                std::lock_guard lock(mutex_);
                if (usable) {
                    ++connections_;
                    connections.push_back(connection);
                } else {
                    ++failedHandshakes_;
                    CloseConnection(connection);
                }
            }
        }
        // Goes backwards because a closed connection is erased on the way: that shifts just the
        // entries already served and one accepted in this round, which has no entry in watched
        // yet. With two watched connections i is 2, then 1.
        for (std::size_t i = watched.size() - 1; i >= 1; --i) {
            Connection& connection = connections[i - 1];
            if (watched[i].revents == 0 && !buffered(connection)) continue;
            bool open = true;
            do {
                const int received = connection.session
                                         ? SSL_read(connection.session, buffer, sizeof buffer)
                                         : static_cast<int>(recv(connection.socket, buffer, sizeof buffer, 0));
                // Zero is the sender's end and a negative result an error; both close the
                // connection.
                if (received <= 0) {
                    open = false;
                    break;
                }
                if (discarding_) {
                    discarded_ += static_cast<std::size_t>(received);
                    // In a do loop this jumps to the condition, so a TLS session's buffered
                    // records are still drained. The thresholds below are skipped, as discarded
                    // bytes are not stored.
                    continue;
                }
                std::lock_guard lock(mutex_);
                bytes_.append(buffer, static_cast<std::size_t>(received));
                // bytes_ holds the data of all connections together, so the limit is a total. It
                // is left as it is here, so a later connection that sends more is reset too.
                if (bytes_.size() >= closeAfter_) {
                    // A reset, whatever is left unread.
                    const linger abort{1, 0};
                    setsockopt(connection.socket, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
                    open = false;
                    break;
                }
                // Spent on first use by the SIZE_MAX below, so a sender that connects again is
                // served on. Linux answers a close with unread data by a reset, which is why a
                // plain socket is emptied first; a TLS session sends its closing alert instead.
                if (bytes_.size() >= hangUpAfter_) {
                    hangUpAfter_ = SIZE_MAX;
                    // In order: everything that arrived was read, so the close is a FIN.
                    if (!connection.session)
                        for (ssize_t more; (more = recv(connection.socket, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;)
                            bytes_.append(buffer, static_cast<std::size_t>(more));
                    else
                        SSL_shutdown(connection.session);
                    open = false;
                    break;
                }
            } while (connection.session && SSL_has_pending(connection.session) == 1);
            if (!open) {
                ERR_clear_error();
                CloseConnection(connection);
                connections.erase(connections.begin() + static_cast<std::ptrdiff_t>(i - 1));
            }
        }
    }
    // The list lasts for one run of the thread, so a Stop ends the open connections and a later
    // Start begins with none.
    for (const Connection& connection : connections) CloseConnection(connection);
}

// The script and the listener are in place before the thread starts, because it uses both without
// a lock.
RelpReceiver::RelpReceiver(std::string address, Script script) : script_(std::move(script)) {
    listener_ = Listen(address, port_);
    thread_ = std::thread(&RelpReceiver::Run, this);
}

RelpReceiver::~RelpReceiver() {
    stopping_ = true;
    thread_.join();
    close(listener_);
}

std::string RelpReceiver::WaitForBytes(std::size_t size, std::chrono::milliseconds wait) {
    for (auto deadline = std::chrono::steady_clock::now() + wait;; std::this_thread::sleep_for(5ms)) {
        std::lock_guard lock(mutex_);
        if (bytes_.size() >= size || std::chrono::steady_clock::now() >= deadline) return bytes_;
    }
}

// Answers the complete frames at the front of unanswered and leaves a partial one there for the
// next call. False tells Run to close the connection, because a reply asked for it or the sending
// failed.
bool RelpReceiver::Answer(int connection, std::string& unanswered) {
    std::size_t at = 0;
    bool open = true;
    std::string replies;
    while (open) {
        // TXNR SP COMMAND SP DATALEN [SP DATA] LF, read here without the library's own parser.
        const std::size_t afterTxnr = unanswered.find(' ', at);
        // After a failed search npos + 1 wraps to 0 and the next search starts at the front of the
        // text. What it finds there is not used, since the check below covers all three positions.
        const std::size_t afterCommand = unanswered.find(' ', afterTxnr + 1);
        const std::size_t lengthEnd = unanswered.find_first_of(" \n", afterCommand + 1);
        if (afterTxnr == std::string::npos || afterCommand == std::string::npos || lengthEnd == std::string::npos)
            break;
        const std::size_t length = std::stoul(unanswered.substr(afterCommand + 1, lengthEnd - afterCommand - 1));
        // For "1 open 5 hello\n" lengthEnd is 8 and the length 5, so end is 8 + 6 + 1 = 15, just
        // past the line feed. For "2 close 0\n" there is no data and no space before it: 9 + 0 + 1
        // = 10.
        const std::size_t end = lengthEnd + (length > 0 ? 1 + length : 0) + 1;
        // A frame cut off by the end of a receive waits here for the rest of its bytes.
        if (unanswered.size() < end) break;
        const auto txnr = static_cast<std::uint32_t>(std::stoul(unanswered.substr(at, afterTxnr - at)));
        const std::string command = unanswered.substr(afterTxnr + 1, afterCommand - afterTxnr - 1);
        at = end;
        // The script may answer a frame in its own way; without a script, or when it returns
        // nothing, the ordinary answer below is used.
        std::optional<Reply> reply = script_ ? script_(txnr, command) : std::nullopt;
        if (!reply) {
            // Transaction 2 with the command syslog gets "2 rsp 6 200 OK\n", and transaction 3
            // with close gets "3 rsp 0\n" followed by a hang-up.
            const std::string ok = command == "open"    ? "200 OK\nrelp_version=0\ncommands=syslog"
                                   : command == "close" ? ""
                                                        : "200 OK";
            reply =
                Reply{std::to_string(txnr) + " rsp " + std::to_string(ok.size()) + (ok.empty() ? "" : " ") + ok + "\n",
                      command == "close"};
        }
        // Replies are collected and sent together after the loop, so the one that asks for a
        // hang-up still goes out before the close. Frames behind it get no answer.
        replies += reply->bytes;
        open = !reply->hangUp;
    }
    unanswered.erase(0, at);
    for (std::size_t sent = 0; sent < replies.size();) {
        // send may take just a part, hence the loop. MSG_NOSIGNAL turns a departed peer into an
        // error instead of SIGPIPE.
        const ssize_t wrote = send(connection, replies.data() + sent, replies.size() - sent, MSG_NOSIGNAL);
        if (wrote <= 0) return false;
        sent += static_cast<std::size_t>(wrote);
    }
    return open;
}

void RelpReceiver::Run() {
    int connection = -1;
    std::string unanswered;
    char buffer[65536];
    while (!stopping_) {
        pollfd watched[2] = {{listener_, POLLIN, 0}, {connection, POLLIN, 0}};
        if (poll(watched, connection >= 0 ? 2 : 1, 20) <= 0) continue;
        if (watched[0].revents & POLLIN) {
            // One connection is served at a time, and a new one replaces the old. The leftover
            // bytes are cleared too, or half a frame of the old connection would be joined to the
            // new one's first.
            if (connection >= 0) close(connection);
            connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            unanswered.clear();
            continue;
        }
        const ssize_t received = recv(connection, buffer, sizeof buffer, 0);
        bool open = received > 0;
        if (open) {
            // Discarding affects the stored copy alone; the frames are still answered.
            if (!discarding_) {
                std::lock_guard lock(mutex_);
                bytes_.append(buffer, static_cast<std::size_t>(received));
            }
            unanswered.append(buffer, static_cast<std::size_t>(received));
            open = Answer(connection, unanswered);
        }
        if (!open) {
            close(connection);
            connection = -1;
        }
    }
    if (connection >= 0) close(connection);
}

TestCertificates::TestCertificates() {
    char folder[] = "/tmp/pulsegram-pki-XXXXXX";
    if (!mkdtemp(folder)) Fail("mkdtemp");
    folder_ = folder;
    const std::string in = "cd " + folder_ + " && openssl ";
    const std::string newKey = " -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes";
    // Two unrelated authorities, so that a certificate from other-ca fails verification against
    // ca.pem.
    for (const char* ca : {"ca", "other-ca"})
        Run(in + "req -x509" + newKey + " -days 2 -keyout " + ca + ".key -out " + ca + ".pem -subj /CN=" + ca +
            " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign");
    // The entries server and other-server carry the same names and differ in their issuer, so a
    // refusal of the second comes from its authority and not from its name.
    const struct {
        const char* name;
        const char* ca;
        const char* extensions;
    } leaves[] = {
        {"server", "ca", "subjectAltName=DNS:localhost,IP:127.0.0.1,IP:::1\nextendedKeyUsage=serverAuth"},
        {"other-server", "other-ca", "subjectAltName=DNS:localhost,IP:127.0.0.1,IP:::1\nextendedKeyUsage=serverAuth"},
        {"client", "ca", "extendedKeyUsage=clientAuth"},
        {"wildcard", "ca", "subjectAltName=DNS:f*.example.test\nextendedKeyUsage=serverAuth"},
    };
    for (const auto& leaf : leaves) {
        const std::string name = leaf.name;
        // openssl x509 takes the extensions from this file, which the temporary stream has closed
        // by the end of the statement.
        std::ofstream(File(name + ".ext")) << leaf.extensions << "\n";
        Run(in + "req" + newKey + " -keyout " + name + ".key -out " + name + ".csr -subj /CN=" + name);
        Run(in + "x509 -req -days 2 -in " + name + ".csr -CA " + leaf.ca + ".pem -CAkey " + leaf.ca +
            ".key -CAcreateserial -extfile " + name + ".ext -out " + name + ".pem");
    }
    // The same key as client.key under a password, so it still belongs to client.pem.
    Run(in + "pkey -in client.key -aes256 -passout pass:" + Password() + " -out client-encrypted.key");
    // A certificate whose key is of another type (RSA) than the test keys (EC).
    Run(in + "req -x509 -newkey rsa:2048 -nodes -days 2 -keyout rsa-client.key -out rsa-client.pem -subj /CN=rsa");
}

TestCertificates::~TestCertificates() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

// Takes a numeric IPv4 or IPv6 address, a colon marking the second. Port 0 lets the system choose,
// and port is overwritten with the one actually bound.
int Listen(const std::string& address, std::uint16_t& port, int backlog) {
    const bool v6 = address.find(':') != std::string::npos;
    const int listener = socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) Fail("receiver socket");
    const int on = 1;
    // Lets a restarted receiver bind its old port while earlier connections still linger in
    // TIME_WAIT.
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_storage local{};
    socklen_t length;
    if (v6) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&local);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(port);
        inet_pton(AF_INET6, address.c_str(), &in6->sin6_addr);
        length = sizeof *in6;
    } else {
        auto* in4 = reinterpret_cast<sockaddr_in*>(&local);
        in4->sin_family = AF_INET;
        in4->sin_port = htons(port);
        inet_pton(AF_INET, address.c_str(), &in4->sin_addr);
        length = sizeof *in4;
    }
    if (bind(listener, reinterpret_cast<sockaddr*>(&local), length) != 0 || listen(listener, backlog) != 0) {
        // close may change errno, which Fail is about to report.
        const int error = errno;
        close(listener);
        errno = error;
        Fail("listen on " + address + ":" + std::to_string(port));
    }
    getsockname(listener, reinterpret_cast<sockaddr*>(&local), &length);
    port = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&local)->sin6_port
                    : reinterpret_cast<sockaddr_in*>(&local)->sin_port);
    return listener;
}

std::uint16_t FreeTcpPort() {
    std::uint16_t port = 0;
    // Nothing reserves the port after this close, so it is best bound soon.
    close(Listen("127.0.0.1", port));
    return port;
}

bool WaitForTcpListener(std::uint16_t port, std::chrono::milliseconds wait) {
    // Local address 0100007F:PORT (hexadecimal) in state 0A, LISTEN.
    char local[32];
    std::snprintf(local, sizeof local, "0100007F:%04X", port);
    for (auto deadline = std::chrono::steady_clock::now() + wait; std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(10ms)) {
        std::ifstream table("/proc/net/tcp");
        for (std::string line; std::getline(table, line);)
            if (line.find(local) != std::string::npos && line.find(" 0A ") != std::string::npos) return true;
    }
    return false;
}

OneConnectionListener::OneConnectionListener(const std::string& address) { listener_ = Listen(address, port_, 1); }

OneConnectionListener::~OneConnectionListener() { close(listener_); }

// One deadline covers the accept and the reads. True means that the sender closed in order, false
// that time ran out first; onRead's view points into the local buffer and holds during the call
// alone.
bool OneConnectionListener::Read(std::chrono::milliseconds wait, const std::function<void(std::string_view)>& onRead) {
    const Deadline deadline = SteadyClock::now() + wait;
    if (!WaitForSocket(listener_, POLLIN, deadline)) return false;
    const FileDescriptor connection(accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC));
    if (!connection.Valid()) Fail("accept");
    // Uneven sizes, used in turn, cut the stream at awkward places, so that onRead also meets
    // split frames. None may exceed the buffer.
    static constexpr std::size_t kPieces[] = {1, 7, 100, 4096, 13};
    char buffer[4096];
    for (std::size_t i = 0; WaitForSocket(connection.Get(), POLLIN, deadline); ++i) {
        const ssize_t got = recv(connection.Get(), buffer, kPieces[i % std::size(kPieces)], 0);
        if (got < 0) Fail("recv");
        if (got == 0) return true;
        onRead(std::string_view(buffer, static_cast<std::size_t>(got)));
    }
    return false;
}

SilentListener::SilentListener() {
    // On Linux a backlog of 0 still leaves room for one waiting connection. The filler takes it
    // and is never accepted, so a later connect gets no answer and waits for its own timeout.
    listener_ = Listen("127.0.0.1", port_, 0);
    filler_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port_);
    if (connect(filler_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) Fail("fill the backlog");
    std::this_thread::sleep_for(50ms);  // the filler's handshake completes in the listener's queue
}

SilentListener::~SilentListener() {
    close(filler_);
    close(listener_);
}

}  // namespace pulsegram::testing
