#pragma once

#include <QWidget>

namespace pulsegram {

// A panel framed by a lowered outer and a raised inner bevel of one pixel each.
class BevelPanel : public QWidget {
public:
    static constexpr int kBevelWidth = 2;

    explicit BevelPanel(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace pulsegram
