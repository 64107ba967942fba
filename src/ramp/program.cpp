#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "command_line/printable.h"
#include "command_line/program_frame.h"
#include "command_line/status_line.h"
#include "command_line/stop_signals.h"
#include "ramp/html_report.h"
#include "ramp/options.h"
#include "ramp/ramp_csv.h"
#include "ramp/ramp_join.h"
#include "ramp/ramp_json.h"
#include "ramp/ramp_run.h"
#include "ramp/ramp_table.h"
#include "send/senders.h"
#include "syslog/id_exception.h"

namespace pulsegram {
namespace {

// The faults as lines on err, and the progress line on a terminal.
class TerminalObserver : public RampObserver {
public:
    TerminalObserver(std::FILE* err, bool progress, double stepSeconds, bool listening)
        : err_(err), status_(err), progress_(progress), stepSeconds_(stepSeconds), listening_(listening) {}
    ~TerminalObserver() override { status_.Clear(); }

    void Failed(const std::string& text) override {
        status_.Clear();
        std::fprintf(err_, "pulsegram-ramp: %s\n", OneLine(text).c_str());
    }
    void Progress(const RampProgress& progress) override {
        if (!progress_) return;
        status_.Draw(RampProgressText(progress.step, progress.steps, progress.rate, progress.stepElapsed, stepSeconds_,
                                      progress.sent, listening_ ? std::optional(progress.arrived) : std::nullopt));
    }

private:
    std::FILE* err_;
    StatusLine status_;
    bool progress_;
    double stepSeconds_;
    bool listening_;
};

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    if (!file) throw EIdException("Cannot write \"" + path + "\": " + std::strerror(errno) + ".");
}

// The table on out, or with --json on err and the JSON on out; the files asked for.
void Tell(const RampResult& result, const RampOutputs& outputs, std::FILE* out, std::FILE* err) {
    std::fputs(RampTable(result).c_str(), outputs.json ? err : out);
    if (outputs.json) std::fprintf(out, "%s\n", RampJson(result).c_str());
    if (!outputs.csvFile.empty()) WriteFile(outputs.csvFile, RampCsv(result));
    if (!outputs.reportFile.empty()) WriteFile(outputs.reportFile, RampHtmlReport(result));
}

// Whole when every step reached its rate, sent everything and lost nothing.
int StatusOf(const RampResult& result) {
    for (const StepResult& step : result.steps)
        if (!step.Clean()) return kRunNotWhole;
    return kRunWhole;
}

int Ramp(const RampCommandLine& commandLine, std::FILE* out, std::FILE* err, bool errIsTerminal) {
    if (commandLine.join) {
        const JoinPlan& join = *commandLine.join;
        const RampResult result = JoinRamp(ReadFileText(join.rampJson), ReadFileText(join.receiveJson));
        Tell(result, join.outputs, out, err);
        return StatusOf(result);
    }
    const RampPlan& plan = *commandLine.ramp;
    if (plan.send.tls.insecure) std::fprintf(err, "pulsegram-ramp: warning: %s\n", kInsecureWarning);
    RampResult result;
    {
        TerminalObserver observer(err, errIsTerminal && !plan.send.quiet, plan.stepSeconds, plan.listen.has_value());
        result = RunRamp(plan, observer);
    }
    Tell(result, plan.outputs, out, err);
    if (result.stopped) return 128 + StopSignal();
    return StatusOf(result);
}

RampCommandLine Read(int argc, const char* const* argv) { return ReadRampCommandLine(argc, argv); }

}  // namespace

// The whole of pulsegram-ramp: the table on out (on err with --json, whose object goes on out),
// the faults and the progress line on err; kRunWhole when no step lost a message or fell short of
// its rate, kRunNotWhole when one did.
int ProgramMain(int argc, const char* const* argv, std::FILE* out, std::FILE* err, bool errIsTerminal) {
    return RunFramed("pulsegram-ramp", out, err, [&] {
        const RampCommandLine commandLine = Read(argc, argv);
        if (!commandLine.ramp && !commandLine.join) {
            std::fputs(commandLine.output.c_str(), out);
            return kRunWhole;
        }
        return Ramp(commandLine, out, err, errIsTerminal);
    });
}

}  // namespace pulsegram
