// Writes a picture of one colour, or of one colour framed by another:
//   make_picture WIDTH HEIGHT COLOUR FILE [FRAME_COLOUR FRAME_WIDTH]
#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>

int main(int argc, char** argv) {
    const QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 5 && args.size() != 7) {
        std::fprintf(stderr, "usage: make_picture WIDTH HEIGHT COLOUR FILE [FRAME_COLOUR FRAME_WIDTH]\n");
        return 2;
    }
    QImage picture(args[1].toInt(), args[2].toInt(), QImage::Format_RGB32);
    const int frame = args.size() == 7 ? args[6].toInt() : 0;
    if (frame > 0) picture.fill(QColor::fromString(args[5]));
    QPainter(&picture).fillRect(picture.rect().adjusted(frame, frame, -frame, -frame), QColor::fromString(args[3]));
    // The best quality keeps the colours close to those asked for.
    if (!picture.save(args[4], nullptr, 100)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(args[4]));
        return 1;
    }
    return 0;
}
