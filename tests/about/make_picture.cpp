// Writes a picture of one colour: make_picture WIDTH HEIGHT COLOUR FILE.
#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <cstdio>

int main(int argc, char** argv) {
    const QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: make_picture WIDTH HEIGHT COLOUR FILE\n");
        return 2;
    }
    QImage picture(args[1].toInt(), args[2].toInt(), QImage::Format_RGB32);
    picture.fill(QColor::fromString(args[3]));
    if (!picture.save(args[4])) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(args[4]));
        return 1;
    }
    return 0;
}
