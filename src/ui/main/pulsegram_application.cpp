#include "ui/main/pulsegram_application.h"

#include <QFont>
#include <QMessageBox>
#include <exception>

#include "config.h"
#include "logic/error_box_text.h"
#include "ui/artwork/artwork.h"
#include "ui/common/designed_look.h"
#include "ui/common/desktop_style.h"
#include "ui/common/eight_bit_text.h"

namespace pulsegram {

PulsegramApplication::PulsegramApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Velmora Pulsegram"));
    setApplicationVersion(QString::fromLatin1(config::kVersion));
    setOrganizationName(QString::fromUtf8(config::kCompany));
    // Lets the desktop match the windows to the installed desktop entry.
    setDesktopFileName(QString::fromLatin1(config::kApplicationId));
    SubstituteDesignedFont();
    setStyle(new DesktopStyle);
    setWindowIcon(ApplicationIcon());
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
    QMessageBox box(QMessageBox::Critical, applicationName(), FromEightBit(ErrorBoxText(message)), QMessageBox::Ok,
                    activeWindow());
    // The message may carry text the user typed; it shows as typed, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace pulsegram
