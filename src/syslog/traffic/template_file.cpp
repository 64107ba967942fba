/*
 * Reads a template file's text in one pass over its lines, then checks that each message it
 * describes has a body. A pointer to the current settings starts at the common ones and moves to
 * each variant as its section line is read, so a setting belongs to the section above it. Every
 * fault found goes through one lambda that throws, so a caller gets a whole file or an
 * ETemplateError.
 */
#include "syslog/traffic/template_file.h"

#include <algorithm>
#include <charconv>

#include "syslog/traffic/template_error.h"

namespace pulsegram {
namespace {

std::string_view Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::string KnownKeys() {
    std::string keys;
    for (const std::string_view key : kTemplateFileKeys) keys += (keys.empty() ? "" : ", ") + std::string(key);
    return keys;
}

}  // namespace

// The pointer leads into values, so adding a setting may leave it dangling.
const std::string* TemplateSettings::Find(std::string_view key) const {
    const auto found =
        std::find_if(values.begin(), values.end(),
                     [&](const std::pair<std::string, std::string>& value) { return value.first == key; });
    return found == values.end() ? nullptr : &found->second;
}

TemplateFile ParseTemplateFile(std::string_view text, const std::string& where) {
    TemplateFile file;
    TemplateSettings* settings = &file.common;
    std::size_t lineNumber = 0;
    const auto refuse = [&](const std::string& why) {
        throw ETemplateError(where + (lineNumber > 0 ? ", line " + std::to_string(lineNumber) : "") + ": " + why);
    };
    for (std::size_t at = 0; at < text.size();) {
        // A last line without a newline ends at the text's size; at then becomes size + 1, which
        // ends the loop.
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++lineNumber;
        const std::string_view content = Trimmed(line);
        if (content.empty() || content.front() == '#') continue;
        if (content.front() == '[') {
            constexpr std::string_view kVariant = "[variant";
            if (content.substr(0, kVariant.size()) != kVariant || content.back() != ']')
                refuse("a section is [variant] or [variant WEIGHT], such as [variant 70].");
            // What stands between the prefix and the closing bracket: "[variant 70]" has 12
            // characters, so 12 - 8 - 1 = 3 are taken, " 70", trimmed to "70".
            const std::string_view weight =
                Trimmed(content.substr(kVariant.size(), content.size() - kVariant.size() - 1));
            TemplateVariant& variant = file.variants.emplace_back();
            // Without a weight the variant keeps its default of 1.
            if (!weight.empty()) {
                const auto [last, error] =
                    std::from_chars(weight.data(), weight.data() + weight.size(), variant.weight);
                // Comparing last with the end refuses trailing characters, as in "70x", where
                // from_chars alone would succeed.
                if (error != std::errc() || last != weight.data() + weight.size() || variant.weight == 0 ||
                    variant.weight > 1000000)
                    refuse("the weight of a variant is a whole number from 1 to 1000000.");
            }
            // Set anew after each emplace_back, as growing the vector may move the variants and
            // leave an older pointer dangling.
            settings = &variant.settings;
            continue;
        }
        // The first = splits the line, so a value may hold more of them.
        const std::size_t equals = content.find('=');
        if (equals == std::string_view::npos) refuse("a setting is \"key = value\", with one of " + KnownKeys() + ".");
        const std::string key(Trimmed(content.substr(0, equals)));
        if (std::find(std::begin(kTemplateFileKeys), std::end(kTemplateFileKeys), key) == std::end(kTemplateFileKeys))
            refuse("there is no setting \"" + key + "\"; there are " + KnownKeys() + ".");
        // Only the current section is searched, so a variant may give a key that the common
        // settings give too.
        if (settings->Find(key) != nullptr) refuse(key + " is set twice here.");
        // The value keeps its trailing spaces but for a CR: they may be part of a message.
        std::string_view value = line.substr(line.find('=') + 1);
        // A value of spaces alone gives npos here, which min turns into its size, leaving an empty
        // value.
        value.remove_prefix(std::min(value.find_first_not_of(" \t"), value.size()));
        if (!value.empty() && value.back() == '\r') value.remove_suffix(1);
        settings->values.emplace_back(key, value);
    }
    lineNumber = 0;
    if (file.variants.empty()) {
        if (file.common.Find("body") == nullptr) refuse("the file gives no body, the message to make.");
    } else {
        if (file.common.Find("body") != nullptr)
            refuse("a body before the first [variant] would hold for every variant; give it in a variant.");
        for (std::size_t i = 0; i < file.variants.size(); ++i)
            if (file.variants[i].settings.Find("body") == nullptr)
                refuse("variant " + std::to_string(i + 1) + " gives no body.");
    }
    return file;
}

}  // namespace pulsegram
