#pragma once

#include <string>
#include <string_view>

namespace pulsegram {

// The text of the error box for an error that escaped a command: the message with a full stop
// added when its last character's code lies above that of the full stop (46).
std::string ErrorBoxText(std::string_view message);

}  // namespace pulsegram
