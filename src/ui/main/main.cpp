/*
 * Starts the program: the application object and the main window are made first, the splash window
 * has its turn, and then the main window is centred and shown and the event loop runs until the
 * program ends.
 */
#include <QScreen>
#include <QStyle>
#include <chrono>

#include "ui/main/pulsegram_application.h"
#include "ui/sender/form_sender.h"
#include "ui/splash/splash98_form.h"

int main(int argc, char** argv) {
    // Must come before any window, since Qt widgets need a living QApplication. Being declared
    // first, it is also destroyed last, after the main window.
    pulsegram::PulsegramApplication application(argc, argv);

    pulsegram::TFormSender formSender;
    {
        // The inner block ends the splash window's life before the main window is placed and
        // shown.
        pulsegram::TSplash98Form splash;
        splash.ShowFor(std::chrono::milliseconds(5000));
    }

    // The available geometry leaves out space reserved by panels and taskbars, so the window is
    // centred in the part of the screen that is free.
    formSender.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, formSender.size(),
                                               application.primaryScreen()->availableGeometry()));
    formSender.show();
    return application.exec();
}
