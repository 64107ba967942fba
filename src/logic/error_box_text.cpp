/*
 * Punctuates the end of an error message.
 */
#include "logic/error_box_text.h"

namespace pulsegram {

// Compared unsigned, a final UTF-8 byte (128 up) gains the stop; "!" (33) doesn't.
std::string ErrorBoxText(std::string_view message) {
    std::string text(message);
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text.push_back('.');
    return text;
}

}  // namespace pulsegram
