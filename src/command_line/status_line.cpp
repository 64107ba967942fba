#include "command_line/status_line.h"

#include <sys/ioctl.h>

#include <algorithm>

namespace pulsegram {

void StatusLine::Draw(std::string text) {
    // A line that wraps cannot be redrawn in place: it is cut to the terminal's width, less the
    // last column, where some terminals wrap at once.
    winsize size{};
    if (ioctl(fileno(out_), TIOCGWINSZ, &size) == 0 && size.ws_col > 1)
        text.resize(std::min<std::size_t>(text.size(), size.ws_col - 1u));
    std::fprintf(out_, "\r%s\033[K", text.c_str());
    std::fflush(out_);
    shown_ = true;
}

void StatusLine::Clear() {
    if (!shown_) return;
    std::fputs("\r\033[K", out_);
    std::fflush(out_);
    shown_ = false;
}

}  // namespace pulsegram
