#pragma once

#include <QApplication>

namespace pulsegram {

// The application object: an error that escapes an event handler is shown in an error box
// titled with the application title, and the event loop goes on.
class PulsegramApplication : public QApplication {
public:
    PulsegramApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Shows the error box for an escaped error's message.
    static void ShowError(const char* message);
};

}  // namespace pulsegram
