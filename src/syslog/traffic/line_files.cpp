#include "syslog/traffic/line_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "syslog/traffic/template_error.h"

namespace pulsegram {
namespace {

[[noreturn]] void Refuse(const std::string& path, const std::string& why) {
    throw ETemplateError("${line:" + path + "}: " + why);
}

// The whole of a regular file, opened without waiting, so that a named pipe given by mistake
// is refused instead of holding up the start.
std::string ReadRegularFile(const std::string& path) {
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) Refuse(path, std::string("cannot open it: ") + std::strerror(errno) + ".");
    struct stat status {};
    std::string bytes;
    try {
        if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) Refuse(path, "it is not a regular file.");
        if (static_cast<std::size_t>(status.st_size) > LineFiles::kLargestFile)
            Refuse(path, "it is larger than 64 MiB.");
        bytes.resize(static_cast<std::size_t>(status.st_size));
        std::size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t read = ::read(descriptor, bytes.data() + got, bytes.size() - got);
            if (read < 0 && errno == EINTR) continue;
            if (read < 0) Refuse(path, std::string("cannot read it: ") + std::strerror(errno) + ".");
            if (read == 0) break;
            got += static_cast<std::size_t>(read);
        }
        bytes.resize(got);
    } catch (...) {
        close(descriptor);
        throw;
    }
    close(descriptor);
    return bytes;
}

}  // namespace

std::shared_ptr<const std::vector<std::string>> LineFiles::Lines(const std::string& path) {
    if (const auto found = read_.find(path); found != read_.end()) return found->second;
    const std::string bytes = ReadRegularFile(path);
    auto lines = std::make_shared<std::vector<std::string>>();
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t end = bytes.find('\n', at);
        if (end == std::string::npos) end = bytes.size();
        std::size_t lineEnd = end;
        // A file written on Windows ends its lines with CR LF; the CR is no part of a user name.
        if (lineEnd > at && bytes[lineEnd - 1] == '\r') --lineEnd;
        if (lineEnd > at) lines->emplace_back(bytes, at, lineEnd - at);
        at = end + 1;
    }
    if (lines->empty()) Refuse(path, "it has no line that is not empty.");
    return read_.emplace(path, std::move(lines)).first->second;
}

}  // namespace pulsegram
