#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include "ui/about/form_about.h"

class QAction;
class QMenuBar;
class QWidget;

namespace pulsegram {

class ImageActionList;

// The menu bar and its five commands: Close, the three web pages of the maker, and About.
class MainMenu : public QObject {
    Q_OBJECT

public:
    MainMenu(QWidget* mainWindow, const ImageActionList& images);

    QMenuBar* ActionMainMenuBar() const { return menuBar_; }
    QAction* ActionClose() const { return actionClose_; }
    QAction* ActionHelp() const { return actionHelp_; }
    QAction* ActionHomePage() const { return actionHomePage_; }
    QAction* ActionFAQPage() const { return actionFAQPage_; }
    QAction* ActionAbout() const { return actionAbout_; }
    // The About window once it has been shown, else null.
    TFormAbout* FormAbout() const { return formAbout_; }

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
    QAction* actionClose_;
    QAction* actionHelp_;
    QAction* actionHomePage_;
    QAction* actionFAQPage_;
    QAction* actionAbout_;
    QPointer<TFormAbout> formAbout_;  // made on first use, owned by the main window
};

}  // namespace pulsegram
