#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <array>

namespace pulsegram::artwork {

QImage Splash();  // 473 x 337, shown for five seconds at start
QImage Banner();  // 484 x 145; its middle 61 rows show in the main window
QImage ApplicationIcon(int size);
// The same picture as an SVG document, for the desktop's scalable icon.
QByteArray ScalableApplicationIcon();
std::array<QImage, 8> ImageList();

// Writes the banner clip (an uncompressed 24-bit AVI) to `path`.
void WriteClip(const QString& path);
// Reads the clip at `clip_path` back and writes its frames as PNG files into
// `folder`, to look at them.
void WriteClipPreview(const QString& clip_path, const QString& folder);

}  // namespace pulsegram::artwork
