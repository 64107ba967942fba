#pragma once

#include <stdexcept>

namespace pulsegram {

// A template, a template file or a preset that cannot be used: the text names the fault and
// where it is, in the words the user sees.
class ETemplateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace pulsegram
