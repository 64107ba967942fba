// MessageTemplate over any text: a template it takes writes every message within the MaxSize it
// says, the buffer a sender sizes from it (a field that wrote more would run past it, which
// AddressSanitizer stops), and the same seed writes the same messages; one it refuses says why
// in an ETemplateError.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "syslog/traffic/message_template.h"
#include "syslog/traffic/template_error.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

const pulsegram::MarkStream kMark{"5f3a09c2", 7};

std::vector<std::string> Messages(pulsegram::MessageTemplate& made, std::uint64_t seed) {
    pulsegram::SeededRandom random(seed);
    std::vector<std::string> messages;
    for (std::uint64_t number = 1; number <= 8; ++number) {
        // Exactly MaxSize bytes, so that a write past it is one past the allocation.
        std::vector<char> buffer(made.MaxSize());
        const pulsegram::TemplateContext context{number, pulsegram::MessageTimeOf({2026, 12, 14, 9, 3, 7, 123456, 60}),
                                                 1765771234567890, number % 2 == 0 ? &kMark : nullptr, "fw-07"};
        const char* const end = made.Write(context, random, buffer.data());
        Check(end >= buffer.data() && static_cast<std::size_t>(end - buffer.data()) <= made.MaxSize());
        messages.emplace_back(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
    }
    return messages;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // A file named in the text is not the fuzzer's to read.
    if (text.find("line") != std::string_view::npos) return 0;
    pulsegram::LineFiles files;
    try {
        pulsegram::MessageTemplate made(text, files);
        pulsegram::MessageTemplate again(text, files);
        Check(Messages(made, 42) == Messages(again, 42));
    } catch (const pulsegram::ETemplateError& error) {
        Check(std::string_view(error.what()).size() > 0);
    }
    return 0;
}
