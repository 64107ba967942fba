#pragma once

#include <QIcon>
#include <QList>
#include <QPixmap>

namespace pulsegram {

// The window's one list of eight 16 × 16 images, shared by the menus, the log rows and the
// log table's header.
class ImageActionList {
public:
    enum Image {
        RowBullet = 0,
        Close = 1,
        HelpPage = 2,
        HomePage = 3,
        FAQPage = 4,
        About = 5,
        SortAscending = 6,
        SortDescending = 7,
    };
    static constexpr int kCount = 8;

    ImageActionList();

    QIcon Icon(int index) const { return QIcon(pixmaps_[index]); }
    const QList<QPixmap>& Pixmaps() const { return pixmaps_; }

private:
    QList<QPixmap> pixmaps_;
};

}  // namespace pulsegram
