// pulsegram-receive against the daemons people receive with today, taking the same load in the
// same run on 127.0.0.1, with 256-byte messages from pulsegram-send:
//   TCP  (LF and octet-counting framing) against rsyslogd (imtcp to a file with a minimal
//        template) and syslog-ng (a network source to a file); with LF framing pulsegram-receive
//        also writing every line to a file (-o), like for like; each timed from the sender's
//        start until the receiver has every message: pulsegram-receive ends itself at --expect,
//        the daemons' files reach their full size
//   UDP  the highest rate of pulsegram-send -r R that loses nothing, against rsyslogd's imudp
//        with the same receive buffer at the same steps
//   TLS  (octet counting) against rsyslogd's imtcp with its ossl driver, timed as over TCP, the
//        certificates made for the run as the tests make them
//   TCP  one busy connection beside 10,000 idle ones, against the same connection alone, by
//        pulsegram-receive's own rate from the first message to the last
// Each comparison runs in alternating rounds and every figure is the median over the rounds.
// syslog-ng is unpacked beside the build as loggen is (bench/fetch_loggen.sh); without it, or
// without rsyslogd, those comparisons are skipped with a message.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "child_runs.h"
#include "support/child_process.h"
#include "support/rsyslog_peer.h"
#include "support/stream_receiver.h"

namespace {

using namespace std::chrono_literals;
using pulsegram::bench::Die;
using pulsegram::bench::Median;
using pulsegram::bench::NumberIn;
using pulsegram::bench::ReadText;
using pulsegram::bench::StartWithOutputIn;
using pulsegram::bench::WaitFor;
using pulsegram::testing::ChildProcess;
using pulsegram::testing::FindRsyslogd;
using pulsegram::testing::FreeTcpPort;
using pulsegram::testing::FreeUdpPort;
using pulsegram::testing::TestCertificates;
using pulsegram::testing::WaitForTcpListener;
namespace fs = std::filesystem;

constexpr int kRounds = 3;
constexpr std::size_t kMessageBytes = 256;
constexpr std::size_t kMessages = 1'000'000;
constexpr std::size_t kIdleConnections = 10'000;
// Steps of a quarter from 400,000, so that a ratio of 1.5 can show between two receivers.
constexpr std::size_t kUdpSteps[] = {50'000,  100'000,   200'000,   400'000,   500'000,  625'000,
                                     800'000, 1'000'000, 1'250'000, 1'600'000, 2'000'000};
// The UDP load comes from this many sockets of one pulsegram-send, each with its share of the
// rate, as one socket holds no more than about 800,000 a second here.
constexpr std::size_t kUdpSenders = 2;

const fs::path kFolder = fs::temp_directory_path() / "pulsegram-bench-receive";

// Made once, when the TLS comparison first needs them.
const TestCertificates& Certificates() {
    static const TestCertificates certificates;
    return certificates;
}

// Local address 0100007F:PORT in /proc/net/udp: bound.
bool UdpBound(std::uint16_t port) {
    char local[32];
    std::snprintf(local, sizeof local, "0100007F:%04X", port);
    return ReadText("/proc/net/udp").find(local) != std::string::npos;
}

std::unique_ptr<ChildProcess> Start(const std::vector<std::string>& command, const std::string& name,
                                    const std::vector<std::string>& environment = {}) {
    return StartWithOutputIn(command, kFolder / (name + ".out"), kFolder / (name + ".err"), environment);
}

// pulsegram-send with a 256-byte message, to its end.
// True when it sent every message; else what it said is in kFolder/send.err.
bool TrySend(const std::vector<std::string>& options) {
    std::vector<std::string> command = {PULSEGRAM_SEND_BINARY, "-q", "--size", std::to_string(kMessageBytes)};
    command.insert(command.end(), options.begin(), options.end());
    command.push_back("bench");
    return Start(command, "send")->Finish(std::chrono::minutes(5)) == 0;
}

void Send(const std::vector<std::string>& options) {
    if (!TrySend(options)) Die("pulsegram-send: " + ReadText(kFolder / "send.err"));
}

// The size of a file that is still written to, polled until it reaches size or stops growing
// for the given time; true when it reached it.
bool WaitForSize(const fs::path& file, std::uintmax_t size, std::chrono::seconds still) {
    std::uintmax_t last = 0;
    auto movedAt = std::chrono::steady_clock::now();
    for (;;) {
        std::error_code error;
        const std::uintmax_t now = fs::file_size(file, error);
        if (!error && now >= size) return now == size;
        if (!error && now != last) {
            last = now;
            movedAt = std::chrono::steady_clock::now();
        }
        if (std::chrono::steady_clock::now() - movedAt > still) return false;
        std::this_thread::sleep_for(2ms);
    }
}

enum class Daemon { Rsyslog, SyslogNg };

struct Daemons {
    std::string rsyslogd;
    // The unpacked syslog-ng and the environment it runs in, when it could be had.
    std::string syslogNg;
    std::vector<std::string> syslogNgEnvironment;
};

// pulsegram-send's options for a stream to the port: TLS trusts the run's CA.
std::vector<std::string> StreamTo(const std::string& transport, std::uint16_t port, const std::string& framing) {
    std::vector<std::string> options = {"-t", transport, "-p", std::to_string(port), "--framing", framing};
    if (transport == "tls") options.insert(options.end(), {"--ca-file", Certificates().CaFile()});
    return options;
}

// A daemon that writes each message's text, one line each, to kFolder/name.log.
// syslog-ng reads octet counting with its syslog() source, LF framing with network(); rsyslogd
// TLS with imtcp's ossl driver, as the receiver's certificate alone verifies.
std::unique_ptr<ChildProcess> StartDaemon(const Daemons& daemons, Daemon daemon, bool udp, std::uint16_t port,
                                          bool octetCounting = false, bool tls = false) {
    const fs::path work = kFolder / (daemon == Daemon::Rsyslog ? "rsyslog" : "syslog-ng");
    fs::remove_all(work);
    fs::create_directories(work);
    const std::string log = (work / "messages.log").string();
    std::ofstream conf(work / "daemon.conf");
    if (daemon == Daemon::Rsyslog) {
        conf << "global(workDirectory=\"" << work.string() << "\"";
        if (tls)
            conf << " defaultNetstreamDriverCAFile=\"" << Certificates().CaFile()
                 << "\" defaultNetstreamDriverCertFile=\"" << Certificates().Server().certificateFile
                 << "\" defaultNetstreamDriverKeyFile=\"" << Certificates().Server().keyFile << "\"";
        conf << ")\n"
             << "main_queue(queue.size=\"2000000\")\n"
             << "module(load=\"" << (udp ? "imudp" : "imtcp") << "\""
             << (tls ? " streamDriver.name=\"ossl\" streamDriver.mode=\"1\" streamDriver.authMode=\"anon\"" : "")
             << ")\n"
             << "template(name=\"text\" type=\"string\" string=\"%msg%\\n\")\n"
             << "ruleset(name=\"bench\") { action(type=\"omfile\" file=\"" << log << "\" template=\"text\") }\n"
             << "input(type=\"" << (udp ? "imudp" : "imtcp") << "\" address=\"127.0.0.1\" port=\"" << port
             << "\" ruleset=\"bench\"" << (udp ? " rcvbufSize=\"32m\"" : "") << ")\n";
        conf.close();
        return Start({daemons.rsyslogd, "-n", "-f", (work / "daemon.conf").string(), "-i", (work / "pid").string()},
                     "rsyslogd");
    }
    conf << "@version: 3.38\n"
         << "source s { " << (octetCounting ? "syslog" : "network") << "(ip(\"127.0.0.1\") port(" << port
         << ") transport(\"" << (udp ? "udp" : "tcp") << "\") max-connections(10) log-iw-size(100000)); };\n"
         << "destination d { file(\"" << log << "\" template(\"$MSG\\n\")); };\n"
         << "log { source(s); destination(d); };\n";
    conf.close();
    const std::string usr = fs::path(daemons.syslogNg).parent_path().parent_path().string();
    return Start({daemons.syslogNg, "-F", "--no-caps", "-f", (work / "daemon.conf").string(),
                  "--module-path=" + usr + "/lib/syslog-ng/3.38", "-R", (work / "persist").string(), "-p",
                  (work / "pid").string(), "-c", (work / "ctl").string()},
                 "syslog-ng", daemons.syslogNgEnvironment);
}

fs::path DaemonLog(Daemon daemon) {
    return kFolder / (daemon == Daemon::Rsyslog ? "rsyslog" : "syslog-ng") / "messages.log";
}

// The length of one message's line in a daemon's file: what one message makes there.
std::uintmax_t LineLength(Daemon daemon, const std::vector<std::string>& sendOptions) {
    Send([&] {
        auto options = sendOptions;
        options.insert(options.end(), {"-n", "1"});
        return options;
    }());
    if (!WaitForSize(DaemonLog(daemon), 1, 5s) && !fs::exists(DaemonLog(daemon))) Die("the daemon wrote nothing");
    std::this_thread::sleep_for(200ms);
    return fs::file_size(DaemonLog(daemon));
}

// Messages a second that a daemon took over TCP or TLS and wrote, from the sender's start to the
// last line.
std::optional<double> DaemonStreamRate(const Daemons& daemons, Daemon daemon, const std::string& transport,
                                       const std::string& framing) {
    const std::uint16_t port = FreeTcpPort();
    const auto process = StartDaemon(daemons, daemon, false, port, framing == "octet-counting", transport == "tls");
    if (!WaitForTcpListener(port)) Die("the daemon does not listen");
    const std::vector<std::string> options = StreamTo(transport, port, framing);
    const std::uintmax_t line = LineLength(daemon, options);
    const auto start = std::chrono::steady_clock::now();
    auto all = options;
    all.insert(all.end(), {"-n", std::to_string(kMessages)});
    // rsyslogd 8.2302's ossl driver closes each connection's socket twice, so a descriptor the
    // daemon opened in between (its output file) can be closed in its place and a line written
    // onto the next connection ("wrong version number" at the sender, write errors on its own
    // log file): that round is told and left out.
    if (!TrySend(all)) {
        std::printf("  (a round left out: the daemon broke the session: %s)\n",
                    ReadText(kFolder / "send.err").substr(0, 200).c_str());
        return std::nullopt;
    }
    if (!WaitForSize(DaemonLog(daemon), line * (kMessages + 1), 10s))
        Die(DaemonLog(daemon).string() + " is not " + std::to_string(line * (kMessages + 1)) + " bytes long");
    return static_cast<double>(kMessages) /
           std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A round's rate, when the round completed.
void KeepRound(std::vector<double>& rates, std::optional<double> rate) {
    if (rate) rates.push_back(*rate);
}

// by: all for one sender, peer for a stream per socket of the sender; lines: the file each message's
// line goes to, as a daemon's omfile writes it, when not empty.
std::unique_ptr<ChildProcess> StartOurs(const std::string& transport, std::uint16_t port, std::size_t expect,
                                        const char* by = "all", const std::string& lines = "") {
    // Room for the idle connections and the busy one.
    std::vector<std::string> command = {PULSEGRAM_RECEIVE_BINARY,
                                        "-t",
                                        transport,
                                        "-p",
                                        std::to_string(port),
                                        "--by",
                                        by,
                                        "--json",
                                        "--expect",
                                        std::to_string(expect),
                                        "--idle-timeout",
                                        "3",
                                        "--max-connections",
                                        std::to_string(kIdleConnections + 1)};
    if (transport == "tls")
        command.insert(command.end(),
                       {"--cert", Certificates().Server().certificateFile, "--key", Certificates().Server().keyFile});
    if (!lines.empty()) command.insert(command.end(), {"-o", lines});
    auto process = Start(command, "receive");
    if (!WaitFor([] { return ReadText(kFolder / "receive.err").find("listening on") != std::string::npos; }, 10s))
        Die("pulsegram-receive does not listen: " + ReadText(kFolder / "receive.err"));
    return process;
}

// Opens idle connections to the port and keeps them.
class IdleConnections {
public:
    IdleConnections(std::uint16_t port, std::size_t count) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        for (std::size_t i = 0; i < count; ++i) {
            const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (socket < 0 || connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
                Die("an idle connection");
            sockets_.push_back(socket);
        }
    }
    ~IdleConnections() {
        for (const int socket : sockets_) close(socket);
    }
    IdleConnections(const IdleConnections&) = delete;
    IdleConnections& operator=(const IdleConnections&) = delete;

private:
    std::vector<int> sockets_;
};

struct OurRate {
    // From the sender's start to the receiver's own end at the last expected number, as the
    // daemons are timed.
    double wall = 0;
    // The receiver's own, from its first message to its last: the busy connection's rate, without
    // the accepting and closing of the idle ones.
    double own = 0;
};

// The lines of a file, read a block at a time.
std::size_t LinesIn(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> block(1 << 20);
    std::size_t lines = 0;
    while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0)
        lines += static_cast<std::size_t>(
            std::count(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(in.gcount()), '\n'));
    return lines;
}

// Messages a second that pulsegram-receive counted over TCP or TLS; idle connections are opened
// before the load. writeLines: every message's line also written to a file, as the daemons do.
OurRate OurStreamRate(const std::string& transport, const std::string& framing, std::size_t idle = 0,
                      bool writeLines = false) {
    const std::uint16_t port = FreeTcpPort();
    const fs::path lines = kFolder / "receive.lines";
    fs::remove(lines);
    const auto process = StartOurs(transport, port, kMessages, "all", writeLines ? lines.string() : "");
    std::optional<IdleConnections> idleConnections;
    if (idle > 0) idleConnections.emplace(port, idle);
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::string> options = StreamTo(transport, port, framing);
    options.insert(options.end(), {"-n", std::to_string(kMessages), "--sequence"});
    Send(options);
    const int status = process->Finish(std::chrono::minutes(5));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::string summary = ReadText(kFolder / "receive.out");
    if (status != 0 || NumberIn(summary, "\"unique\":([0-9]+)") != static_cast<double>(kMessages))
        Die("pulsegram-receive did not count every message: " + summary + ReadText(kFolder / "receive.err"));
    if (writeLines && LinesIn(lines) != kMessages) Die("pulsegram-receive did not write every line to its file");
    return {static_cast<double>(kMessages) / seconds, NumberIn(summary, "\"messages_per_second\":([0-9.]+)")};
}

// Whether R messages a second for a second arrive whole at our receiver over UDP.
bool OursLosslessAt(std::size_t rate) {
    const std::uint16_t port = FreeUdpPort();
    const std::size_t share = rate / kUdpSenders;
    const auto process = StartOurs("udp", port, share, "peer");
    Send({"-p", std::to_string(port), "-n", std::to_string(share), "-r", std::to_string(share), "--connections",
          std::to_string(kUdpSenders), "--sequence"});
    const int status = process->Finish(std::chrono::minutes(1));
    const std::string summary = ReadText(kFolder / "receive.out");
    return status == 0 && NumberIn(summary, "\"kernel_drops\":([0-9]+)") == 0 &&
           NumberIn(summary, "\"unique\":([0-9]+)") == static_cast<double>(rate);
}

bool RsyslogLosslessAt(const Daemons& daemons, std::size_t rate) {
    const std::uint16_t port = FreeUdpPort();
    const auto process = StartDaemon(daemons, Daemon::Rsyslog, true, port);
    if (!WaitFor([port] { return UdpBound(port); }, 10s)) Die("rsyslogd does not listen");
    const std::vector<std::string> options = {"-p", std::to_string(port)};
    const std::uintmax_t line = LineLength(Daemon::Rsyslog, options);
    const std::size_t share = rate / kUdpSenders;
    Send({"-p", std::to_string(port), "-n", std::to_string(share), "-r", std::to_string(share), "--connections",
          std::to_string(kUdpSenders)});
    return WaitForSize(DaemonLog(Daemon::Rsyslog), line * (rate + 1), 2s);
}

std::size_t HighestLossless(const std::function<bool(std::size_t)>& lossless) {
    std::size_t highest = 0;
    for (const std::size_t rate : kUdpSteps) {
        if (!lossless(rate)) break;
        highest = rate;
    }
    return highest;
}

void Row(const std::string& name, double rate) { std::printf("  %-52s %10.0f messages/s\n", name.c_str(), rate); }

void Ratio(const std::string& what, double ours, double theirs, double target) {
    const double ratio = theirs > 0 ? ours / theirs : 0;
    std::printf("  ratio %-46s %6.2f  (target at least %.1f)%s\n", what.c_str(), ratio, target,
                ratio >= target ? "" : "  BELOW TARGET");
}

Daemons FindDaemons() {
    Daemons daemons;
    daemons.rsyslogd = FindRsyslogd();
    if (daemons.rsyslogd.empty()) std::printf("rsyslogd comparisons skipped: rsyslogd is not installed\n");
    const fs::path folder = fs::path(PULSEGRAM_BENCH_DIR) / "loggen";
    const std::string fetch = std::string(PULSEGRAM_FETCH_LOGGEN) + " " + folder.string();
    if (std::system(fetch.c_str()) != 0 || !fs::exists(folder / "usr/sbin/syslog-ng")) {
        std::printf("syslog-ng comparisons skipped: syslog-ng-core could not be fetched and unpacked\n");
        return daemons;
    }
    const std::string usr = (folder / "usr").string();
    daemons.syslogNg = usr + "/sbin/syslog-ng";
    daemons.syslogNgEnvironment = {"LD_LIBRARY_PATH=" + usr + "/lib/x86_64-linux-gnu:" + usr + "/lib/syslog-ng:" + usr +
                                   "/lib"};
    return daemons;
}

}  // namespace

int main() {
    fs::create_directories(kFolder);
    // The idle connections and the receiver's need descriptors beyond a shell's 1024.
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
    const Daemons daemons = FindDaemons();
    std::printf("%d rounds, %zu messages of %zu bytes a run to 127.0.0.1 from pulsegram-send\n\n", kRounds, kMessages,
                kMessageBytes);

    for (const std::string framing : {"lf", "octet-counting"}) {
        std::printf("TCP, %s framing\n", framing.c_str());
        std::vector<double> ours, oursWriting, rsyslog, syslogNg;
        for (int round = 0; round < kRounds; ++round) {
            ours.push_back(OurStreamRate("tcp", framing).wall);
            // Like for like with the daemons, which write every line to a file.
            if (framing == "lf") oursWriting.push_back(OurStreamRate("tcp", framing, 0, true).wall);
            if (!daemons.rsyslogd.empty())
                KeepRound(rsyslog, DaemonStreamRate(daemons, Daemon::Rsyslog, "tcp", framing));
            if (!daemons.syslogNg.empty())
                KeepRound(syslogNg, DaemonStreamRate(daemons, Daemon::SyslogNg, "tcp", framing));
        }
        Row("pulsegram-receive, counting", Median(ours));
        if (!oursWriting.empty()) Row("pulsegram-receive, counting, every line to a file", Median(oursWriting));
        if (!rsyslog.empty()) {
            Row("rsyslogd imtcp to a file", Median(rsyslog));
            Ratio("pulsegram-receive / rsyslogd", Median(ours), Median(rsyslog), 2);
            if (!oursWriting.empty())
                Ratio("pulsegram-receive, lines to a file / rsyslogd", Median(oursWriting), Median(rsyslog), 2);
        }
        if (!syslogNg.empty()) {
            Row(framing == "lf" ? "syslog-ng network() to a file" : "syslog-ng syslog() to a file", Median(syslogNg));
            Ratio("pulsegram-receive / syslog-ng", Median(ours), Median(syslogNg), 2);
        }
        std::printf("\n");
    }

    std::printf("TLS, octet-counting framing\n");
    std::vector<double> oursOverTls, rsyslogOverTls;
    for (int round = 0; round < kRounds; ++round) {
        oursOverTls.push_back(OurStreamRate("tls", "octet-counting").wall);
        if (!daemons.rsyslogd.empty())
            KeepRound(rsyslogOverTls, DaemonStreamRate(daemons, Daemon::Rsyslog, "tls", "octet-counting"));
    }
    Row("pulsegram-receive, counting", Median(oursOverTls));
    if (!rsyslogOverTls.empty()) {
        Row("rsyslogd imtcp with ossl to a file", Median(rsyslogOverTls));
        Ratio("pulsegram-receive / rsyslogd", Median(oursOverTls), Median(rsyslogOverTls), 1);
    }
    std::printf("\n");

    std::printf("UDP, the highest rate of the steps that loses nothing (1 s at each rate, %zu sockets)\n", kUdpSenders);
    std::vector<double> ourHighest, theirHighest;
    for (int round = 0; round < kRounds; ++round) {
        ourHighest.push_back(static_cast<double>(HighestLossless(OursLosslessAt)));
        if (!daemons.rsyslogd.empty())
            theirHighest.push_back(static_cast<double>(
                HighestLossless([&daemons](std::size_t rate) { return RsyslogLosslessAt(daemons, rate); })));
    }
    Row("pulsegram-receive", Median(ourHighest));
    if (Median(ourHighest) == static_cast<double>(std::end(kUdpSteps)[-1]))
        std::printf("  (the top step: what the sender can do, not the receiver's limit)\n");
    if (!theirHighest.empty()) {
        Row("rsyslogd imudp, the same 32 MiB buffer", Median(theirHighest));
        Ratio("pulsegram-receive / rsyslogd", Median(ourHighest), Median(theirHighest), 1.5);
    }
    std::printf("\n");

    std::printf("TCP, one busy connection beside %zu idle ones, first message to last\n", kIdleConnections);
    std::vector<double> alone, beside;
    for (int round = 0; round < kRounds; ++round) {
        alone.push_back(OurStreamRate("tcp", "lf").own);
        beside.push_back(OurStreamRate("tcp", "lf", kIdleConnections).own);
    }
    Row("alone", Median(alone));
    Row("beside the idle ones", Median(beside));
    Ratio("beside / alone", Median(beside), Median(alone), 0.9);
    fs::remove_all(kFolder);
    return 0;
}
