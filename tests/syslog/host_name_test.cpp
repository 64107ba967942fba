/*
 * Checks how the machine's name gets from the system call into outgoing records, and which
 * destination names go to the resolver. The reader is tried directly with fake calls, while
 * whatever depends on the kernel's host name or on /etc/hosts runs in a forked child with
 * namespaces of its own, so the machine running the tests keeps its settings. A gtest failure
 * inside the child would be lost with it, so each body gathers its complaints in a string that
 * travels back over a pipe and must arrive empty. Unsharing needs the privilege for it; without
 * that the tests fail with the text of the unshare error.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "support/udp_receiver.h"
#include "syslog/id_exception.h"
#include "syslog/message/rfc5424_message.h"
#include "syslog/message/syslog_message.h"
#include "syslog/net/socket_layer.h"
#include "syslog/transport/syslog_sender.h"

namespace pulsegram {
namespace {

using testing::UdpReceiver;
using F = TIdSyslogFacility;
using S = TIdSyslogSeverity;

// At namespace scope so that a lambda without captures can write to it.
std::size_t sizeOffered = 0;

TEST(ReadLocalHostName, TakesTheBufferUpToTheFirstNul) {
    const HostNameCall call = [](char* buffer, std::size_t size) {
        sizeOffered = size;
        // 17 bytes are the 12 of the name, the NUL and the 4 of "rest"; the literal's own
        // terminator is left out, so the name can only end at the inner NUL.
        std::memcpy(buffer, "ws01.example\0rest", 17);
        return 0;
    };
    EXPECT_EQ(ReadLocalHostName(call), "ws01.example");
    // One more than the 249 characters that a name can have.
    EXPECT_EQ(sizeOffered, 250u);
}

TEST(ReadLocalHostName, KeepsAtMost249Characters) {
    const HostNameCall call = [](char* buffer, std::size_t size) {
        // Fills all 250 bytes without a NUL, so the reader has to stop by itself; the last byte is
        // not part of the name.
        std::memset(buffer, 'h', size);
        return 0;
    };
    EXPECT_EQ(ReadLocalHostName(call), std::string(249, 'h'));
}

TEST(ReadLocalHostName, FailureOfTheCallIsIgnoredAndTheBufferReadAllTheSame) {
    // Nothing is written here, so the empty result needs a buffer that begins with a NUL before
    // the call is made.
    const HostNameCall failsWithoutWriting = [](char*, std::size_t) {
        errno = ENAMETOOLONG;
        return -1;
    };
    EXPECT_EQ(ReadLocalHostName(failsWithoutWriting), "");
    const HostNameCall failsAfterWriting = [](char* buffer, std::size_t) {
        // Four bytes and no terminator: the name ends after "part" only if the rest of the buffer
        // was zero beforehand.
        std::memcpy(buffer, "part", 4);
        return -1;
    };
    EXPECT_EQ(ReadLocalHostName(failsAfterWriting), "part");
}

// Runs body in a child process that has its own host name (and, with CLONE_NEWNS, its own
// mounts) and gives back what the child found wrong; empty when all was right.
std::string InChild(int unshareFlags, const std::function<std::string()>& body) {
    int channel[2];
    // The early returns are not empty, so the caller's comparison with "" fails on them too.
    if (pipe(channel) != 0) return "pipe failed";
    const pid_t child = fork();
    if (child < 0) return "fork failed";
    if (child == 0) {
        close(channel[0]);
        std::string failures;
        // Done after the fork, so only the child changes namespaces and the test process stays
        // where it was.
        if (unshare(unshareFlags) != 0) {
            failures = std::string("unshare: ") + std::strerror(errno);
        } else {
            // An exception that left this function would unwind into the child's copy of the test
            // runner; it becomes text for the parent instead.
            try {
                failures = body();
            } catch (const std::exception& error) {
                failures = std::string("unexpected exception: ") + error.what();
            }
        }
        // _exit ends the child on the spot: neither the inherited exit handlers nor stdio buffers
        // copied from the parent run a second time. Status 2 tells the parent that the text could
        // not be delivered.
        if (!failures.empty() && write(channel[1], failures.data(), failures.size()) < 0) _exit(2);
        _exit(0);
    }
    // The read below reports the end only when all write ends are closed, so keeping this one open
    // would make the parent wait for ever.
    close(channel[1]);
    std::string failures;
    char buffer[512];
    // The pipe is emptied before the wait, because a child blocked on a full pipe would not exit.
    for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;)
        failures.append(buffer, static_cast<std::size_t>(n));
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed by a signal may have written nothing, which would otherwise look like
    // success.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) failures += "child did not end normally";
    return failures;
}

// Changes the name for the whole UTS namespace of the caller, so it belongs inside a CLONE_NEWUTS
// child. Gives back "" on success and the system's error otherwise.
std::string SetHostName(const std::string& name) {
    return sethostname(name.data(), name.size()) == 0 ? "" : std::string("sethostname: ") + std::strerror(errno);
}

// Empty when both are equal and one line otherwise, so calls can be chained with += and one run
// reports each mismatch.
std::string Mismatch(const std::string& what, const std::string& actual, const std::string& expected) {
    return actual == expected ? "" : what + ": \"" + actual + "\" instead of \"" + expected + "\"\n";
}

TEST(LocalHostName, HostNameWithASpaceMakesEveryRecordFail) {
    EXPECT_EQ(InChild(CLONE_NEWUTS,
                      [] {
                          std::string failures = SetHostName("bad name");
                          // The same text is expected on both ways to a record, the one made by
                          // hand and the one behind SendText.
                          const std::string expected =
                              "Invalid host name. A SYSLOG host name cannot contain any space (\"bad name\")+";
                          try {
                              TIdSysLogMessage record;
                              failures += "record was made\n";
                          } catch (const EInvalidSyslogMessage& error) {
                              failures += Mismatch("record", error.what(), expected);
                          }
                          UdpReceiver receiver;
                          // Outside the try block: the sender itself must come up under a bad host
                          // name, and only the sending may fail.
                          TIdSysLog sender;
                          sender.SetHost("127.0.0.1");
                          sender.SetPort(receiver.Port());
                          try {
                              sender.SendText("x", F::sfUserLevel, S::slNotice);
                              failures += "SendText sent\n";
                          } catch (const EInvalidSyslogMessage& error) {
                              failures += Mismatch("SendText", error.what(), expected);
                          }
                          // Waits only briefly, as silence is the right outcome and each passing
                          // run spends the full time.
                          if (receiver.Receive(std::chrono::milliseconds(100))) failures += "a datagram arrived\n";
                          return failures;
                      }),
              "");
}

// RFC 5424 has a value for a name the sender cannot give: the record of the window refuses such
// a machine's name, an RFC 5424 message carries the nil value instead.
TEST(LocalHostName, MachineNameThatIsNoHostnameIsNilInRfc5424) {
    EXPECT_EQ(InChild(CLONE_NEWUTS,
                      [] {
                          std::string failures = SetHostName("bad name");
                          Rfc5424Message message;
                          // An empty Hostname stands for the nil value; "bad name" does not
                          // qualify because of its space.
                          if (message.Hostname() != "") failures += "HOSTNAME is \"" + message.Hostname() + "\"\n";
                          message.SetHostname("ws01");
                          if (message.Hostname() != "ws01") failures += "a given name was not taken\n";
                          return failures;
                      }),
              "");
}

TEST(LocalHostName, IsReadOnceWhenTheSocketLayerStarts) {
    EXPECT_EQ(InChild(CLONE_NEWUTS,
                      [] {
                          std::string failures = SetHostName("first-name");
                          {
                              // The inner scope matters: the sender must be destroyed at its end
                              // so that the layer stops and the name is read afresh afterwards.
                              UdpReceiver receiver;
                              TIdSysLog sender;  // starts the socket layer
                              // The kernel's name changes while the sender lives, yet records made
                              // from here to the end of the block must still show first-name.
                              failures += SetHostName("second-name");
                              TIdSysLogMessage record;
                              failures += Mismatch("record while the layer runs", record.Hostname(), "first-name");
                              sender.SetHost("127.0.0.1");
                              sender.SetPort(receiver.Port());
                              sender.SendText("x", F::sfUserLevel, S::slNotice);
                              const auto datagram = receiver.Receive();
                              // Only the end is compared, since the time stamp before it varies
                              // from run to run.
                              if (!datagram || !datagram->bytes.ends_with(" first-name x"))
                                  failures += "datagram does not carry first-name\n";
                          }
                          TIdSysLogMessage afterRestart;
                          failures +=
                              Mismatch("record after the layer restarted", afterRestart.Hostname(), "second-name");
                          return failures;
                      }),
              "");
}

// A private hosts file that lists localhost elsewhere shows which destinations are looked up:
// localhost in any case is not, and names that merely begin with it are.
// (glibc's lookup refuses a numeric text such as 1.2.3.256 without asking the hosts file.)
TEST(HostResolution, LocalhostInAnyCaseIsNotLookedUpAndOtherNamesAre) {
    EXPECT_EQ(
        InChild(CLONE_NEWNS,
                [] {
                    // An array and not a pointer to a literal, because mkstemp writes the chosen
                    // name over the X's.
                    char hostsPath[] = "/tmp/pulsegram-hosts-XXXXXX";
                    const int file = mkstemp(hostsPath);
                    if (file < 0) return std::string("mkstemp failed");
                    const std::string hosts =
                        "127.0.0.2 localhost LocalHost\n127.0.0.3 peer.test localhost.test LOCALHOSTX\n";
                    const bool written = write(file, hosts.data(), hosts.size()) == static_cast<ssize_t>(hosts.size());
                    close(file);
                    // Mounts are made private first; on a system where "/" is shared, the bind
                    // mount would otherwise spread to the parent's namespace and replace its hosts
                    // file.
                    const bool mounted = written && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                                         mount(hostsPath, "/etc/hosts", nullptr, MS_BIND, nullptr) == 0;
                    // The bind mount keeps the file itself alive, so its name in /tmp can go at
                    // once, whether or not mounting worked.
                    unlink(hostsPath);
                    if (!mounted) return std::string("private hosts file: ") + std::strerror(errno);

                    std::string failures;
                    // The three receivers share one port and differ only in address, so where a
                    // datagram arrives tells how the host was resolved. The first picks the port
                    // and the others must take the same.
                    UdpReceiver loopback("127.0.0.1");
                    UdpReceiver listedForLocalhost("127.0.0.2", loopback.Port());
                    UdpReceiver listedForPeer("127.0.0.3", loopback.Port());
                    TIdSysLog sender;
                    sender.SetPort(loopback.Port());
                    const struct {
                        const char* host;
                        UdpReceiver& expectedAt;
                    } cases[] = {{"LocalHost", loopback},      {"localhost", loopback},
                                 {"LOCALHOST", loopback},      {"lOcAlHoSt", loopback},
                                 {"peer.test", listedForPeer}, {"localhost.test", listedForPeer},
                                 {"LOCALHOSTX", listedForPeer}};
                    for (const auto& c : cases) {
                        sender.SetHost(c.host);
                        // The host doubles as the text, so a stray datagram from an earlier case
                        // is not taken for this one.
                        sender.SendText(c.host, F::sfUserLevel, S::slNotice);
                        const auto datagram = c.expectedAt.Receive();
                        if (!datagram || !datagram->bytes.ends_with(std::string(" ") + c.host))
                            failures += std::string(c.host) + " did not arrive where expected\n";
                    }
                    if (listedForLocalhost.Receive(std::chrono::milliseconds(100)))
                        failures += "localhost was looked up\n";
                    return failures;
                }),
        "");
}

}  // namespace
}  // namespace pulsegram
