#pragma once

#include <exception>
#include <functional>
#include <string>

namespace pulsegram::testing {

// The text of the exception of type Error that action throws, to compare with the exact message
// expected; an exception of another type goes on to fail the test.
template <typename Error = std::exception>
std::string FailureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Error& error) {
        return error.what();
    }
    return "(no failure)";
}

}  // namespace pulsegram::testing
