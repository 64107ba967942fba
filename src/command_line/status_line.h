#pragma once

#include <cstdio>
#include <string>

namespace pulsegram {

// A line on a terminal that is redrawn in place a few times a second, and cleared before any
// other line is written so that the two never mix.
class StatusLine {
public:
    explicit StatusLine(std::FILE* out) : out_(out) {}

    void Draw(std::string text);
    void Clear();

private:
    std::FILE* out_;
    bool shown_ = false;
};

}  // namespace pulsegram
