// WrapHintText over any bytes: taking out the inserted CR LF gives the text back, no line is
// longer than 50 bytes, and for valid UTF-8 every line ends on the last character boundary
// within its 50 bytes.
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <string_view>

#include "logic/log_hint.h"

namespace {

constexpr std::size_t kLineBytes = 50;

void Check(bool condition) {
    if (!condition) std::abort();
}

bool IsContinuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Strict UTF-8 as the decoder of the locale reads it.
bool IsValidUtf8(std::string_view text) {
    std::mbstate_t state{};
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '\0') {
            ++i;
            continue;
        }
        wchar_t wide;
        const std::size_t used = std::mbrtowc(&wide, text.data() + i, text.size() - i, &state);
        if (used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2)) return false;
        i += used;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::setlocale(LC_CTYPE, "C.UTF-8");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string wrapped = pulsegram::WrapHintText(text);
    const bool valid = IsValidUtf8(text);

    std::string_view rest = text;
    std::string_view out = wrapped;
    while (rest.size() > kLineBytes) {
        // The longest line that matches the text and is followed by CR LF is the line: a
        // shorter cut happens only before a character's lead byte, which is never a CR.
        std::size_t line = kLineBytes;
        while (line > 0 && !(out.substr(0, line) == rest.substr(0, line) && out.substr(line, 2) == "\r\n")) --line;
        Check(line + 3 >= kLineBytes);
        if (valid) {
            Check(!IsContinuation(rest[line]));
            for (std::size_t boundary = line + 1; boundary <= kLineBytes; ++boundary)
                Check(IsContinuation(rest[boundary]));
        }
        rest.remove_prefix(line);
        out.remove_prefix(line + 2);
    }
    Check(out == rest);
    return 0;
}
