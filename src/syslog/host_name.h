#pragma once

#include <cstddef>
#include <string>

#include "syslog/shared_instance.h"

namespace pulsegram {

// The machine's host name, read once for as long as anything holds a LocalHost::Use: the first
// use reads it, and it stays the same, whatever the system is told meanwhile, until the last use
// is gone. The socket layer holds one for its whole life, so that every message of a run names
// the same host.
class LocalHost {
public:
    using Use = SharedInstance<LocalHost>::Use;

    const std::string& Name() const { return name_; }

private:
    friend class SharedInstance<LocalHost>;
    LocalHost();

    std::string name_;
};

// Reads the host name into a 250-byte buffer, taken up to its first NUL, so at most 249
// characters. A failure of the call is ignored, leaving the (empty) buffer as the answer.
using HostNameCall = int (*)(char* buffer, std::size_t size);
std::string ReadLocalHostName(HostNameCall call);

}  // namespace pulsegram
