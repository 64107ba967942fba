#pragma once

namespace pulsegram {

// The window's one image list, shared by the menus, the log rows and the log table's header:
// each image's number in the list.
enum class ActionImage {
    RowBullet,
    Close,
    HelpPage,
    HomePage,
    FAQPage,
    About,
    SortAscending,
    SortDescending,
};

inline constexpr int kActionImageCount = 8;

constexpr int ImageNumber(ActionImage image) { return static_cast<int>(image); }

}  // namespace pulsegram
