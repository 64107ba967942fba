#include "send/program.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>

#include "send/message_source.h"
#include "send/options.h"
#include "send/packet_maker.h"
#include "send/send_run.h"
#include "send/terminal_report.h"
#include "syslog/datagram_transport.h"
#include "syslog/id_exception.h"
#include "syslog/stream_transport.h"
#include "syslog/tls_transport.h"

namespace pulsegram {
namespace {

constexpr int kAllSent = 0;
constexpr int kSomeNotSent = 1;
constexpr int kBadCommandLine = 2;

std::string ReadPassword(const std::string& path) {
    std::ifstream in(path);
    std::string password;
    std::getline(in, password);
    if (!in && !in.eof()) throw EUsageError("Cannot read the key password file \"" + path + "\".");
    return password;
}

std::unique_ptr<Transport> MakeTransport(const SendPlan& plan, std::FILE* out) {
    const bool stream = plan.transport != TransportKind::Udp;
    if (plan.dryRun) return std::make_unique<PrintTransport>(out, stream ? std::optional(plan.framing) : std::nullopt);
    std::unique_ptr<Transport> transport;
    if (plan.transport == TransportKind::Udp) {
        transport = std::make_unique<DatagramTransport>(DatagramRules::Connected);
    } else {
        std::unique_ptr<StreamTransport> connection;
        if (plan.transport == TransportKind::Tls) {
            auto tls = std::make_unique<TlsTransport>();
            tls->SetCaFile(plan.tls.caFile);
            tls->SetVerifyPeer(!plan.tls.insecure);
            tls->SetServerName(plan.tls.serverName);
            tls->SetCertificateFile(plan.tls.certificateFile);
            tls->SetPrivateKeyFile(plan.tls.keyFile);
            if (!plan.tls.keyPasswordFile.empty()) {
                std::string password = ReadPassword(plan.tls.keyPasswordFile);
                tls->SetPrivateKeyPassword(password);
                explicit_bzero(password.data(), password.size());
            }
            connection = std::move(tls);
        } else {
            connection = std::make_unique<StreamTransport>(plan.framing);
        }
        connection->SetFraming(plan.framing);
        connection->SetConnectTimeout(
            std::chrono::ceil<std::chrono::milliseconds>(std::chrono::duration<double>(plan.connectTimeoutSeconds)));
        transport = std::move(connection);
    }
    transport->SetHost(plan.host);
    transport->SetPort(plan.port);
    return transport;
}

int Send(const SendPlan& plan, std::FILE* out, std::FILE* err, bool errIsTerminal) {
    if (plan.tls.insecure)
        std::fputs(
            "pulsegram-send: warning: --insecure: the receiver's certificate and name are not checked, so anyone "
            "between here and there can read and change the messages.\n",
            err);
    std::optional<PacketMaker> maker;
    try {
        maker.emplace(plan);
    } catch (const EInvalidSyslogMessage& error) {
        throw EUsageError(error.what());
    }
    int descriptor = STDIN_FILENO;
    if (!plan.text && !plan.input.empty()) {
        descriptor = open(plan.input.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0)
            throw EUsageError("Cannot open the input \"" + plan.input + "\": " + std::strerror(errno) + ".");
    }
    LineReader lines(descriptor);
    MessageSource source = plan.text ? MessageSource(*plan.text, plan.count, plan.sequence)
                                     : MessageSource(lines, plan.count, plan.sequence);
    const std::unique_ptr<Transport> transport = MakeTransport(plan, out);

    RunSummary summary;
    {
        TerminalReport report(err, errIsTerminal && !plan.quiet && !plan.dryRun);
        const RunSettings settings{plan.dryRun ? 0 : plan.rate, std::chrono::duration<double>(plan.giveUpSeconds)};
        summary = RunSend(source, *maker, *transport, settings, report);
    }
    if (descriptor != STDIN_FILENO) close(descriptor);
    if (summary.failed > 0)
        std::fprintf(err, "pulsegram-send: %llu of %llu messages were not sent.\n",
                     static_cast<unsigned long long>(summary.failed),
                     static_cast<unsigned long long>(summary.sent + summary.failed));
    if (plan.json) std::fprintf(out, "%s\n", JsonSummary(summary).c_str());
    return summary.failed == 0 ? kAllSent : kSomeNotSent;
}

}  // namespace

int SendMain(int argc, const char* const* argv, std::FILE* out, std::FILE* err, bool errIsTerminal) {
    try {
        const CommandLine commandLine = ReadCommandLine(argc, argv);
        if (!commandLine.plan) {
            std::fputs(commandLine.output.c_str(), out);
            return kAllSent;
        }
        return Send(*commandLine.plan, out, err, errIsTerminal);
    } catch (const EUsageError& error) {
        std::fprintf(err, "pulsegram-send: %s (see pulsegram-send --help)\n", OneLine(error.what()).c_str());
        return kBadCommandLine;
    } catch (const std::exception& error) {
        std::fprintf(err, "pulsegram-send: %s\n", OneLine(error.what()).c_str());
        return kSomeNotSent;
    }
}

}  // namespace pulsegram
