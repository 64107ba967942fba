#pragma once

#include <QPixmap>
#include <QWidget>

namespace pulsegram {

// Shows a picture at its natural size, centred in the control and clipped at its edges, at
// any device pixel ratio.
class PictureControl : public QWidget {
public:
    explicit PictureControl(const QPixmap& picture, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap picture_;
};

}  // namespace pulsegram
