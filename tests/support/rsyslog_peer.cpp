/*
 * Runs a real rsyslogd as a child process, fed over UDP, a local socket, TCP, TLS or RELP, and
 * reads back what it wrote. Each constructor makes a new folder, composes a configuration and
 * hands it to Start, which saves it and calls Run to fork the daemon. A caller waits with
 * WaitUntilListening before sending, then collects the output file with WaitForLines. pid_ is -1
 * while there is no child to end. Restart keeps the folder, so configuration, output and log carry
 * over; the destructor removes it.
 */
#include "rsyslog_peer.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "udp_receiver.h"

namespace pulsegram::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A file that does not exist reads as empty, which WaitForLines relies on before the daemon has
// written anything.
std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A TCP socket listens in state 0A.
bool ListensOn(std::uint16_t port, bool stream) {
    char local[32];
    std::snprintf(local, sizeof local, stream ? "0100007F:%04X 00000000:0000 0A" : "0100007F:%04X ", port);
    return ReadFile(stream ? "/proc/net/tcp" : "/proc/net/udp").find(local) != std::string::npos;
}

std::filesystem::path NewFolder() {
    char folder[] = "/tmp/pulsegram-rsyslog-XXXXXX";
    if (!mkdtemp(folder)) throw std::runtime_error("mkdtemp failed");
    return folder;
}

}  // namespace

std::string FindRsyslogd() {
    std::istringstream path(std::getenv("PATH") ? std::getenv("PATH") : "");
    for (std::string folder; std::getline(path, folder, ':');)
        if (!folder.empty() && access((fs::path(folder) / "rsyslogd").c_str(), X_OK) == 0)
            return (fs::path(folder) / "rsyslogd").string();
    // The fallback is for users whose PATH leaves out /usr/sbin. An empty result means that no
    // rsyslogd was found.
    return access("/usr/sbin/rsyslogd", X_OK) == 0 ? "/usr/sbin/rsyslogd" : "";
}

std::uint16_t FreeUdpPort() {
    UdpReceiver probe;
    return probe.Port();
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Empty parts are kept: "a|b|" gives "a", "b" and "". The result has at least one part, even
    // for empty text, so WaitForLines can drop the last without a check.
    for (std::size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1)
        parts.push_back(text.substr(start, end - start));
    parts.push_back(text.substr(start));
    return parts;
}

RsyslogPeer::RsyslogPeer(const std::string& program, std::uint16_t port, std::size_t receiveBufferBytes,
                         std::uint16_t forwardTcpPort)
    : port_(port), folder_(NewFolder()) {
    std::ostringstream conf;
    conf << "global(workDirectory=\"" << folder_.string()
         << "\")\n"
         // A burst waits in the queue rather than being dropped while the file catches up.
         << "main_queue(queue.size=\"1000000\")\n"
         << "module(load=\"imudp\")\n"
         << "template(name=\"fields\" type=\"string\" string=\"%syslogfacility%|%syslogseverity%|%hostname%|"
            "%timereported:::date-rfc3339%|%syslogtag%|%msg%\\n\")\n"
         << "ruleset(name=\"peer\") {\n"
         << "  action(type=\"omfile\" file=\"" << Output().string() << "\" template=\"fields\")\n";
    if (forwardTcpPort > 0)
        conf << "  action(type=\"omfwd\" target=\"127.0.0.1\" port=\"" << forwardTcpPort
             << "\" protocol=\"tcp\" tcp_framing=\"octet-counted\" template=\"RSYSLOG_SyslogProtocol23Format\""
             << " queue.type=\"LinkedList\" queue.size=\"1000000\" action.resumeRetryCount=\"-1\")\n";
    conf << "}\n"
         << "input(type=\"imudp\" address=\"127.0.0.1\" port=\"" << port << "\" ruleset=\"peer\"";
    // With 0 the setting is left out and the daemon keeps its own default.
    if (receiveBufferBytes > 0) conf << " rcvbufSize=\"" << receiveBufferBytes << "\"";
    conf << ")\n";
    Start(program, conf.str());
}

// Port 0 marks the peer of a local socket: WaitUntilListening then looks for the socket's file
// instead of a port. The system's own log socket is switched off so that just the test's messages
// come in.
RsyslogPeer::RsyslogPeer(const std::string& program) : port_(0), folder_(NewFolder()) {
    std::ostringstream conf;
    conf << "global(workDirectory=\"" << folder_.string() << "\")\n"
         << "module(load=\"imuxsock\" sysSock.use=\"off\")\n"
         << "template(name=\"fields\" type=\"string\" string=\"%syslogfacility%|%syslogseverity%|%hostname%|"
            "%timereported:::date-rfc3339%|%syslogtag%|%msg%\\n\")\n"
         << "ruleset(name=\"peer\") {\n"
         << "  action(type=\"omfile\" file=\"" << Output().string() << "\" template=\"fields\")\n"
         << "}\n"
         << "input(type=\"imuxsock\" socket=\"" << LocalSocket().string() << "\" ruleset=\"peer\")\n";
    Start(program, conf.str());
}

RsyslogPeer::RsyslogPeer(const std::string& program, std::uint16_t port, const StreamPeerInput& input)
    : port_(port), stream_(true), folder_(NewFolder()) {
    std::ostringstream conf;
    conf << "global(workDirectory=\"" << folder_.string() << "\"";
    // Plain TCP takes its certificates from these global settings, while RELP gets them on its
    // input further down.
    if (input.tls && !input.relp)
        conf << " defaultNetstreamDriverCAFile=\"" << input.caFile << "\" defaultNetstreamDriverCertFile=\""
             << input.certificateFile << "\" defaultNetstreamDriverKeyFile=\"" << input.keyFile << "\"";
    conf << ")\n"
         // What the daemon took (and with RELP confirmed) is written before a restart ends it.
         << "main_queue(queue.size=\"1000000\" queue.timeoutShutdown=\"30000\")\n";
    if (input.relp)
        conf << "module(load=\"imrelp\" tls.tlslib=\"openssl\")\n";
    else if (input.tls)
        conf << "module(load=\"imtcp\" streamDriver.name=\"" << (input.driver == TlsDriver::GnuTls ? "gtls" : "ossl")
             << "\" streamDriver.mode=\"1\" streamDriver.authMode=\"anon\")\n";
    else
        conf << "module(load=\"imtcp\")\n";
    conf << "template(name=\"fields\" type=\"string\" string=\"%syslogfacility%|%syslogseverity%|%hostname%|"
            "%timereported:::date-rfc3339%|%app-name%|%procid%|%msgid%|%structured-data%|%msg%\\n\")\n"
         << "ruleset(name=\"peer\") {\n"
         << "  action(type=\"omfile\" file=\"" << Output().string() << "\" template=\"fields\")\n";
    // The order matters: standing after the file action and before the forwarding, this rule lets
    // a message reach the output file but not the next hop.
    if (!input.dropContaining.empty()) conf << "  if ($msg contains \"" << input.dropContaining << "\") then stop\n";
    if (input.forwardTcpPort > 0)
        // Its own queue, retried without end, so that nothing is dropped while the next hop is slow.
        conf << "  action(type=\"omfwd\" target=\"127.0.0.1\" port=\"" << input.forwardTcpPort
             << "\" protocol=\"tcp\" tcp_framing=\"octet-counted\" template=\"" << input.forwardTemplate
             << "\" queue.type=\"LinkedList\" queue.size=\"1000000\" action.resumeRetryCount=\"-1\")\n";
    conf << "}\n";
    if (input.relp) {
        conf << "input(type=\"imrelp\" address=\"127.0.0.1\" port=\"" << port << "\" ruleset=\"peer\"";
        if (input.tls)
            conf << " tls=\"on\" tls.cacert=\"" << input.caFile << "\" tls.mycert=\"" << input.certificateFile
                 << "\" tls.myprivkey=\"" << input.keyFile << "\"";
        conf << ")\n";
    } else {
        conf << "input(type=\"imtcp\" address=\"127.0.0.1\" port=\"" << port << "\" ruleset=\"peer\")\n";
    }
    Start(program, conf.str());
}

void RsyslogPeer::Start(const std::string& program, const std::string& configuration) {
    // The temporary stream is closed at the end of this statement, so the whole configuration is
    // on disk before Run starts the daemon.
    std::ofstream(folder_ / "rsyslog.conf") << configuration;
    program_ = program;
    Run();
}

void RsyslogPeer::Run() {
    pid_ = fork();
    if (pid_ == 0) {
        // Opened for appending, so that a restart keeps the log of the run before.
        std::freopen((folder_ / "rsyslogd.log").c_str(), "a", stdout);
        dup2(fileno(stdout), STDERR_FILENO);
        const std::string confFile = (folder_ / "rsyslog.conf").string();
        const std::string pidFile = (folder_ / "rsyslogd.pid").string();
        // With -n the daemon stays in the foreground, so pid_ remains the process that End signals
        // and waits for.
        execl(program_.c_str(), program_.c_str(), "-n", "-f", confFile.c_str(), "-i", pidFile.c_str(),
              static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit keeps the child from running the test program's
        // exit handlers and flushing its copied buffers.
        _exit(127);
    }
}

void RsyslogPeer::End() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        // Waits without a limit for the daemon to finish, so Restart starts the next one only
        // after the old one has gone.
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

void RsyslogPeer::Restart() {
    End();
    Run();
}

RsyslogPeer::~RsyslogPeer() {
    End();
    std::error_code ignored;
    // The error_code overload reports a failed removal without throwing a filesystem error out of
    // the destructor.
    fs::remove_all(folder_, ignored);
}

bool RsyslogPeer::WaitUntilListening() {
    for (auto deadline = std::chrono::steady_clock::now() + 15s; std::chrono::steady_clock::now() < deadline;) {
        if (port_ == 0 ? std::filesystem::exists(LocalSocket()) : ListensOn(port_, stream_)) return true;
        // Notices a daemon that ended early, for instance over a refused configuration, without
        // waiting out the 15 seconds. It has been reaped here, so pid_ is cleared to keep End from
        // signalling it.
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

std::vector<std::string> RsyslogPeer::WaitForLines(std::size_t count, std::chrono::milliseconds wait) {
    std::vector<std::string> lines;
    for (auto deadline = std::chrono::steady_clock::now() + wait; std::chrono::steady_clock::now() < deadline;) {
        lines = Split(ReadFile(Output()), '\n');
        // What follows the last line feed is either empty or a line still being written, so it is
        // left for the next round. When time runs out, the lines so far are returned, which may be
        // fewer than count.
        lines.pop_back();  // after the last line end
        if (lines.size() >= count) break;
        std::this_thread::sleep_for(50ms);
    }
    return lines;
}

std::string RsyslogPeer::Diagnostics() const { return ReadFile(folder_ / "rsyslogd.log"); }

}  // namespace pulsegram::testing
