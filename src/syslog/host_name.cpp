#include "syslog/host_name.h"

#include <unistd.h>

#include <cstring>

namespace pulsegram {
namespace {

int SystemHostName(char* buffer, std::size_t size) { return gethostname(buffer, size); }

}  // namespace

LocalHost::LocalHost() : name_(ReadLocalHostName(SystemHostName)) {}

std::string ReadLocalHostName(HostNameCall call) {
    char buffer[250] = {};
    call(buffer, sizeof buffer);
    return std::string(buffer, strnlen(buffer, sizeof buffer - 1));  // the last byte stands for the NUL
}

}  // namespace pulsegram
