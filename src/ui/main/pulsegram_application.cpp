#include "ui/main/pulsegram_application.h"

#include <QFont>
#include <QMessageBox>
#include <exception>

#include "logic/error_box_text.h"

namespace pulsegram {

PulsegramApplication::PulsegramApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Velmora Pulsegram"));
    setApplicationVersion(QStringLiteral(PULSEGRAM_VERSION));
    setOrganizationName(QStringLiteral(PULSEGRAM_COMPANY));
    // Lets the desktop match the windows to the installed desktop entry.
    setDesktopFileName(QStringLiteral(PULSEGRAM_APP_ID));
    // The windows are designed in "MS Sans Serif"; Liberation Sans has the metrics closest to it.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    QIcon icon;
    for (const int size : {16, 48, 128, 256})
        icon.addFile(QStringLiteral(":/res/icons/pulsegram-%1.png").arg(size), QSize(size, size));
    setWindowIcon(icon);
}

bool PulsegramApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowError(error.what());
        return false;
    }
}

void PulsegramApplication::ShowError(const char* message) {
    QMessageBox::critical(activeWindow(), applicationName(), QString::fromLocal8Bit(pulsegram::ErrorBoxText(message)));
}

}  // namespace pulsegram
