#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/test_folder.h"

namespace pulsegram::testing {

struct Finished {
    int status = -1;
    std::string out;
    // Empty when it went to out.
    std::string err;
};

// A program's exit code and its standard output and error, together or apart, ended after the
// limit.
inline Finished RunToEnd(const std::vector<std::string>& arguments, std::chrono::milliseconds limit,
                         bool errApart = false) {
    const Folder folder;
    const int out = open(folder.Path("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = errApart ? open(folder.Path("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600) : out;
    {
        ChildProcess child(arguments, {}, StandardStreams{-1, out, err});
        close(out);
        if (errApart) close(err);
        const int status = child.Finish(limit);
        return {status, folder.Read("out"), errApart ? folder.Read("err") : std::string()};
    }
}

// check_ramp.py's verdict or printout.
inline Finished Checked(const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {"python3", PULSEGRAM_RAMP_CHECKER};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunToEnd(command, std::chrono::seconds(120));
}

// Chromium's run, ended after a minute; as root it runs only without its sandbox.
inline int RunChromium(const Folder& folder, const std::vector<std::string>& what, const std::string& out) {
    std::vector<std::string> command = {PULSEGRAM_CHROMIUM,
                                        "--headless",
                                        "--disable-gpu",
                                        "--hide-scrollbars",
                                        "--user-data-dir=" + folder.Path("profile"),
                                        "--window-size=1200,2000"};
    if (geteuid() == 0) command.push_back("--no-sandbox");
    command.insert(command.end(), what.begin(), what.end());
    const int output = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int errors = open(folder.Path("chromium.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    ChildProcess chromium(command, {}, StandardStreams{-1, output, errors});
    close(output);
    close(errors);
    return chromium.Finish(std::chrono::seconds(60));
}

// A report as Chromium draws it, checked by check_ramp.py against the JSON of the same ramp.
inline Finished CheckedInChromium(const Folder& folder, const std::string& report, const std::string& json) {
    if (RunChromium(folder, {"--screenshot=" + folder.Path("report.png"), "file://" + report},
                    folder.Path("screenshot.out")) != 0 ||
        RunChromium(folder, {"--dump-dom", "file://" + report}, folder.Path("dom.html")) != 0)
        return {-1, folder.Read("chromium.log"), ""};
    return Checked({"report", folder.Path("dom.html"), folder.Path("report.png"), json});
}

}  // namespace pulsegram::testing
