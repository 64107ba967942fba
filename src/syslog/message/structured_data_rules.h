#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pulsegram {

// An SD-PARAM as it stands in a STRUCTURED-DATA text, the value with its escapes, and the
// offsets of its name and of its value's first byte in that text.
struct SdParamText {
    std::string_view name;
    std::size_t nameAt = 0;
    std::string_view value;
    std::size_t valueAt = 0;
};

// An SD-ELEMENT that has the syntax of RFC 5424.
struct SdElementText {
    std::string_view id;
    std::size_t idAt = 0;
    std::vector<SdParamText> params;
};

// The offset in the STRUCTURED-DATA text where an element leaves a rule, and the rule.
struct SdRuleBreak {
    std::size_t at = 0;
    std::string rule;
};

// The rules of RFC 5424 beyond its grammar (sections 6.3.2, 6.3.3 and 7): an SD-ID is either
// name@<private enterprise number> or an SD-ID registered with IANA (timeQuality, origin, meta),
// whose PARAM-NAMEs are the registered ones, each with a value of its registered form. Gives the
// first rule that element breaks, or nullopt.
std::optional<SdRuleBreak> FindSdRuleBreak(const SdElementText& element);

}  // namespace pulsegram
