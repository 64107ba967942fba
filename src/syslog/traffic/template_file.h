#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pulsegram {

// The settings a template file may give, for every message or for one variant: the header's
// fields (hostname, app-name, procid and msgid are templates; facility and severity a name or a
// weighted mix such as info*9,warning) and the body.
inline constexpr std::string_view kTemplateFileKeys[] = {"facility", "severity", "hostname", "app-name",
                                                         "procid",   "msgid",    "body"};

struct TemplateSettings {
    // In the order the file gives them; a key at most once.
    std::vector<std::pair<std::string, std::string>> values;

    const std::string* Find(std::string_view key) const;
};

struct TemplateVariant {
    std::uint64_t weight = 1;
    TemplateSettings settings;
};

// A file of messages to make, as presets are written and --template-file reads them:
//
//   # Cisco ASA: connections built and torn down, and access denied.
//   facility = local4
//   hostname = asa-${int:01..24}
//
//   [variant 70]
//   severity = info
//   body = %ASA-6-302013: Built outbound TCP connection ...
//
//   [variant 30]
//   severity = warning
//   body = %ASA-4-106023: Deny tcp src ...
//
// Lines are "key = value" (the value is the rest of the line after the spaces that follow =), or
// "[variant WEIGHT]", which starts a variant drawn as often as its weight says; a line whose
// first character other than a space is # is a comment, and blank lines are nothing. The settings
// before the first variant hold for every message, those of a variant for its own. A file
// without variants is one message, whose body it gives; every variant gives its body.
struct TemplateFile {
    TemplateSettings common;
    std::vector<TemplateVariant> variants;
};

// ETemplateError as "where, line N: the fault".
TemplateFile ParseTemplateFile(std::string_view text, const std::string& where);

}  // namespace pulsegram
