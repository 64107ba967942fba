#pragma once

#include <unistd.h>

#include <cstddef>
#include <fstream>

namespace pulsegram::bench {

// The process's resident memory in bytes, as the kernel counts it now.
inline std::size_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t totalPages = 0;
    std::size_t residentPages = 0;
    statm >> totalPages >> residentPages;
    return residentPages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace pulsegram::bench
