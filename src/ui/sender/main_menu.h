#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include "ui/about/form_about.h"

class QMenuBar;
class QWidget;

namespace pulsegram {

class ImageActionList;

// The menu bar and the window's commands: Close, the three web pages of the maker, and About.
// Each action is a child of this object named after it (ActionClose, ...), with its shortcut
// working from every control of the window.
class MainMenu : public QObject {
    Q_OBJECT

public:
    MainMenu(QWidget* mainWindow, const ImageActionList& images);

    QMenuBar* ActionMainMenuBar() const { return menuBar_; }

    // The address a help command opens: the maker's web site with a page path.
    static QString WebPageAddress(const QString& path);

    void ActionCloseExecute();
    void ActionHelpExecute();
    void ActionHomePageExecute();
    void ActionFAQPageExecute();
    void ActionAboutExecute();

private:
    QWidget* mainWindow_;
    QMenuBar* menuBar_;
    QPointer<TFormAbout> formAbout_;  // made on first use, owned by the main window
};

}  // namespace pulsegram
