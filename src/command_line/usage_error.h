#pragma once

#include <stdexcept>

namespace pulsegram {

// A command line that cannot be run: a bad option or value, or options that do not go
// together. The program ends with status 2.
class EUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace pulsegram
