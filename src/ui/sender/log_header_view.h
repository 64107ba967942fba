#pragma once

#include <QHeaderView>
#include <QList>
#include <QPixmap>

#include "logic/log_sort.h"

namespace pulsegram {

// The log table's column header. Each column's header item (format and image, by column
// number wherever the column is dragged) decides whether an image of the window's image list
// is drawn to the right of its caption.
class LogHeaderView : public QHeaderView {
    Q_OBJECT

public:
    LogHeaderView(const QList<QPixmap>& images, QWidget* parent = nullptr);

    void SetHeaderItem(int column, HeaderItem item);
    HeaderItem Item(int column) const { return items_[column]; }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    QList<QPixmap> images_;
    HeaderItems items_;
};

}  // namespace pulsegram
