/*
 * Makes multi-line text with CR LF breaks: one line for each sub-item of a row, or one long text
 * cut into short pieces.
 */
#include "logic/log_hint.h"

#include "syslog/utf8_cut.h"

namespace pulsegram {
namespace {

constexpr std::size_t kHintLineBytes = 50;
constexpr std::string_view kLineBreak = "\r\n";

}  // namespace

std::string JoinSubItems(const RowRef& row) {
    std::string text;
    for (std::size_t k = 0; k < row.SubItemCount(); ++k) {
        text += row.SubItem(k);
        text += kLineBreak;
    }
    return text;
}

std::string WrapHintText(std::string_view Text) {
    std::string out;
    // Exactly 50 bytes stay one line; 120 ASCII bytes give 50, 50 and 20.
    while (Text.size() > kHintLineBytes) {
        const std::size_t cut = Utf8SafeCutLength(Text, kHintLineBytes);
        out += Text.substr(0, cut);
        out += kLineBreak;
        Text.remove_prefix(cut);
    }
    out += Text;
    return out;
}

}  // namespace pulsegram
