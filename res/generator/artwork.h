#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <array>

namespace pulsegram::artwork {

// The pictures are drawn as vectors at `scale` device pixels per logical pixel: 1 gives the
// designed size, 2 the @2x file for screens of twice the density. Sizes below are logical.

QImage Splash(int scale);  // 473 x 337, shown for five seconds at start
// 484 x 145; its middle 61 rows show in the main window, beside the clip. Its edges are the
// plain ground colour, which the windows continue around it.
QImage Banner(int scale);
QImage ApplicationIcon(int size);
// The same picture as an SVG document, for the desktop's scalable icon.
QByteArray ScalableApplicationIcon();
std::array<QImage, 8> ImageList(int scale);  // 16 x 16 each

// Writes the banner clip (an uncompressed 24-bit AVI of 60 x 56 frames) to `path`.
void WriteClip(const QString& path, int scale);
// Reads the clip at `clipPath` back and writes its frames as PNG files into `folder`, to
// look at them.
void WriteClipPreview(const QString& clipPath, const QString& folder);

}  // namespace pulsegram::artwork
