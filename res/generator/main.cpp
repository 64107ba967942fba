// Draws the program's artwork into a resource folder:
//   pulsegram_artwork RES_FOLDER [--clip-preview FOLDER]
// The preview reads the written clips back and saves their frames as PNG files, the @2x
// clip's in FOLDER/2x.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <cstdio>
#include <exception>
#include <stdexcept>

#include "artwork.h"

namespace {

void Save(const QImage& image, const QString& path, int quality = -1) {
    if (!image.save(path, nullptr, quality)) throw std::runtime_error("Cannot write " + path.toStdString());
}

void Save(const QByteArray& text, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size() || !file.flush()) {
        throw std::runtime_error("Cannot write " + path.toStdString());
    }
}

// An exact 8-bit palettized copy of a small picture (at most 256 distinct
// colours, as a 16 x 16 one has); Qt's own conversion would quantize it.
QImage Palettized(const QImage& image) {
    const QImage source = image.convertToFormat(QImage::Format_ARGB32);
    QList<QRgb> table;
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            if (!table.contains(source.pixel(x, y))) table.append(source.pixel(x, y));
        }
    }
    if (table.size() > 256) throw std::runtime_error("The picture has more than 256 colours");
    QImage out(source.size(), QImage::Format_Indexed8);
    out.setColorTable(table);
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            out.setPixel(x, y, static_cast<uint>(table.indexOf(source.pixel(x, y))));
        }
    }
    return out;
}

void WriteArtwork(const QDir& res) {
    using namespace pulsegram::artwork;
    constexpr int kJpegQuality = 90;
    if (!res.mkpath("images") || !res.mkpath("icons")) {
        throw std::runtime_error("Cannot make the folders in " + res.path().toStdString());
    }
    // Qt picks "name@2x.ext" beside "name.ext" on screens of twice the density.
    for (const int scale : {1, 2}) {
        const QString suffix = scale == 1 ? QString() : QString("@%1x").arg(scale);
        Save(Splash(scale), res.filePath("splash" + suffix + ".jpg"), kJpegQuality);
        Save(Banner(scale), res.filePath("banner" + suffix + ".jpg"), kJpegQuality);
        const auto images = ImageList(scale);
        for (std::size_t i = 0; i < images.size(); ++i) {
            Save(images[i], res.filePath(QString("images/action_%1%2.png").arg(i).arg(suffix)));
        }
        WriteClip(res.filePath("velmora" + suffix + ".avi"), scale);
    }
    // The window icon keeps the classic 16 x 16, 256-colour form; the desktop
    // gets the same picture drawn at its own sizes.
    Save(Palettized(ApplicationIcon(16)), res.filePath("icons/pulsegram-16.png"));
    for (const int size : {48, 128, 256}) {
        Save(ApplicationIcon(size), res.filePath(QString("icons/pulsegram-%1.png").arg(size)));
    }
    Save(ScalableApplicationIcon(), res.filePath("icons/pulsegram.svg"));
}

}  // namespace

int main(int argc, char** argv) {
    // Drawing into images needs no display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2 && !(args.size() == 4 && args[2] == "--clip-preview")) {
        std::fprintf(stderr, "usage: pulsegram_artwork RES_FOLDER [--clip-preview FOLDER]\n");
        return 2;
    }
    try {
        const QDir res(args[1]);
        WriteArtwork(res);
        if (args.size() == 4) {
            pulsegram::artwork::WriteClipPreview(res.filePath("velmora.avi"), args[3]);
            pulsegram::artwork::WriteClipPreview(res.filePath("velmora@2x.avi"), QDir(args[3]).filePath("2x"));
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "pulsegram_artwork: %s\n", error.what());
        return 1;
    }
    return 0;
}
