/*
 * Runs a program's body and turns its result or exception into an exit status, then checks that
 * standard output was really written.
 */
#include "command_line/program_frame.h"

#include <cerrno>
#include <cstring>
#include <exception>

#include "command_line/printable.h"
#include "command_line/usage_error.h"
#include "syslog/net/tls_context.h"

namespace pulsegram {
namespace {

int TellFailure(const std::string& name, std::FILE* err, const std::function<int()>& body) {
    // The handler for std::exception must stay last, as it would also take an EUsageError and
    // return the wrong status.
    try {
        return body();
    } catch (const EUsageError& error) {
        std::fprintf(err, "%s: %s (see %s --help)\n", name.c_str(), OneLine(error.what()).c_str(), name.c_str());
        return kCannotRun;
    } catch (const ETlsSettingsError& error) {
        std::fprintf(err, "%s: %s\n", name.c_str(), OneLine(error.what()).c_str());
        return kCannotRun;
    } catch (const std::exception& error) {
        std::fprintf(err, "%s: %s\n", name.c_str(), OneLine(error.what()).c_str());
        return kRunNotWhole;
    }
}

}  // namespace

int RunFramed(std::string_view program, std::FILE* out, std::FILE* err, const std::function<int()>& body) {
    const std::string name(program);
    const int status = TellFailure(name, err, body);
    // Buffered output may fail only at the flush, while ferror remembers an earlier failed write.
    if (std::fflush(out) != 0 || std::ferror(out)) {
        std::fprintf(err, "%s: Cannot write to standard output: %s.\n", name.c_str(), std::strerror(errno));
        // Only success is lowered: 0 becomes 1, but a 2 from TellFailure stays 2.
        return status == kRunWhole ? kRunNotWhole : status;
    }
    return status;
}

}  // namespace pulsegram
