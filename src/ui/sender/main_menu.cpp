#include "ui/sender/main_menu.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QMenu>
#include <QMenuBar>
#include <QUrl>

#include "config.h"
#include "ui/sender/image_action_list.h"

namespace pulsegram {

namespace {

// One command: its action, and the menu item that lists it.
struct ActionDefinition {
    const char* name;
    const char* category;
    const char* caption;  // the action's own caption; the menu item shows menuCaption
    const char* hint;
    ActionImage image;
    QKeyCombination shortcut;
    void (MainMenu::*execute)();
    const char* menu;  // the top-level menu that lists it
    const char* menuCaption;
    bool separatorBefore;
};

// In menu order.
const ActionDefinition kActions[] = {
    {"ActionClose", "Window", "Close", "Close the application...", ActionImage::Close, Qt::CTRL | Qt::Key_Q,
     &MainMenu::ActionCloseExecute, "&SysLog", "&Close", false},
    {"ActionHelp", "Help", "Pulsegram Help", "", ActionImage::HelpPage, Qt::Key_F12, &MainMenu::ActionHelpExecute,
     "&About", "&Pulsegram Help Page", false},
    {"ActionHomePage", "Help", "Orvanta Home Page", "Open Orvanta home page...", ActionImage::HomePage, Qt::Key_F11,
     &MainMenu::ActionHomePageExecute, "&About", "&Velmora Home Page", true},
    {"ActionFAQPage", "Help", "FAQ Page", "Open the Q&&A web page...", ActionImage::FAQPage, Qt::Key_F10,
     &MainMenu::ActionFAQPageExecute, "&About", "&FAQ Page", false},
    {"ActionAbout", "Help", "About...", "", ActionImage::About, Qt::Key_F9, &MainMenu::ActionAboutExecute, "&About",
     "&About...", true},
};

constexpr int kMenuFontPointSize = 9;

}  // namespace

MainMenu::MainMenu(QWidget* mainWindow, const ImageActionList& images)
    : QObject(mainWindow), mainWindow_(mainWindow), menuBar_(new QMenuBar(mainWindow)) {
    setObjectName(QStringLiteral("ActionManager"));
    menuBar_->setObjectName(QStringLiteral("ActionMainMenuBar"));
    QFont menuFont = QApplication::font();
    menuFont.setPointSize(kMenuFontPointSize);
    // Drawn in the desktop's style; the application style (DesktopStyle) sets the 3-pixel gap
    // between the titles and makes them as tall as the bar.
    menuBar_->setFont(menuFont);

    QMenu* menu = nullptr;
    for (const ActionDefinition& definition : kActions) {
        auto* action = new QAction(images.Icon(definition.image), tr(definition.menuCaption), this);
        action->setObjectName(QString::fromLatin1(definition.name));
        action->setProperty("category", QString::fromUtf8(definition.category));
        action->setProperty("caption", QString::fromUtf8(definition.caption));
        action->setToolTip(QString::fromUtf8(definition.hint));
        action->setShortcut(definition.shortcut);
        // Shortcuts must work from every control of the window, even where the menu is closed.
        action->setShortcutContext(Qt::ApplicationShortcut);
        connect(action, &QAction::triggered, this, definition.execute);
        mainWindow_->addAction(action);

        if (menu == nullptr || menu->title() != tr(definition.menu)) {
            menu = menuBar_->addMenu(tr(definition.menu));
            menu->setFont(menuFont);
            menu->setToolTipsVisible(true);
        } else if (definition.separatorBefore) {
            menu->addSeparator();
        }
        menu->addAction(action);
    }
}

QString MainMenu::WebPageAddress(const QString& path) {
    return QStringLiteral("https://") + QString::fromUtf8(config::kWebSite) + path;
}

void MainMenu::ActionCloseExecute() { QCoreApplication::exit(0); }

void MainMenu::ActionHelpExecute() {
    QDesktopServices::openUrl(QUrl(WebPageAddress(QStringLiteral("/manual/pulsegram.html"))));
}

void MainMenu::ActionHomePageExecute() { QDesktopServices::openUrl(QUrl(WebPageAddress(QString()))); }

void MainMenu::ActionFAQPageExecute() { QDesktopServices::openUrl(QUrl(WebPageAddress(QStringLiteral("/faq.html")))); }

void MainMenu::ActionAboutExecute() {
    if (!formAbout_) {
        formAbout_ = new TFormAbout(*mainWindow_);
        // The About window never keeps the program alive once the main window is closed.
        formAbout_->setAttribute(Qt::WA_QuitOnClose, false);
    }
    formAbout_->ShowAndRaise();
}

}  // namespace pulsegram
