#pragma once

#include <string>

#include "ramp/ramp_result.h"

namespace pulsegram {

// A ramp that only sent (its --json) with what pulsegram-receive counted of its run's steps at
// the far end (its --json): the ramp as if it had listened itself, its limit found anew. The far
// end's kernel drops are its whole run's, and so no step's. Text that is not such JSON, or a
// receiver that counted none of the ramp's steps, is an EIdException that says which file.
RampResult JoinRamp(const std::string& rampJson, const std::string& receiveJson);

// The whole of a file, or an EIdException that names it.
std::string ReadFileText(const std::string& path);

}  // namespace pulsegram
