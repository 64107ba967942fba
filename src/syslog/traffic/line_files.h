#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pulsegram {

// The files that ${line:FILE} fields draw from, each read once however many fields, variants and
// connections name it, and shared read-only afterwards.
class LineFiles {
public:
    // The file's lines, without their LF or a CR before it; empty lines are left out. A file that
    // is not a regular file, is larger than kLargestFile or has no line is an ETemplateError.
    std::shared_ptr<const std::vector<std::string>> Lines(const std::string& path);

    static constexpr std::size_t kLargestFile = 64 << 20;

private:
    std::map<std::string, std::shared_ptr<const std::vector<std::string>>> read_;
};

}  // namespace pulsegram
