#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

namespace pulsegram {

// Shows a picture at its natural size, centred in the control and clipped at its edges. On a
// denser screen it shows the file drawn for that density beside the picture's file (see
// FindScaledFile), at the same logical size.
class PictureControl : public QWidget {
public:
    explicit PictureControl(const QString& fileName, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString fileName_;
    QPixmap picture_;
    qreal pictureRatio_ = 0;  // the device pixel ratio picture_ was picked for
};

}  // namespace pulsegram
