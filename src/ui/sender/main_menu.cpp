#include "ui/sender/main_menu.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QMenu>
#include <QMenuBar>
#include <QUrl>

#include "ui/sender/image_action_list.h"

namespace pulsegram {

namespace {

struct ActionDefinition {
    const char* objectName;
    const char* category;
    const char* caption;  // the action's own caption; the menu item shows menuCaption
    const char* menuCaption;
    const char* hint;
    int image;
    QKeySequence shortcut;
};

constexpr int kMenuFontPointSize = 9;
constexpr int kTopLevelGap = 3;

QAction* MakeAction(const ActionDefinition& definition, const ImageActionList& images, QObject* owner) {
    auto* action = new QAction(images.Icon(definition.image), QString::fromUtf8(definition.menuCaption), owner);
    action->setObjectName(QString::fromLatin1(definition.objectName));
    action->setProperty("category", QString::fromUtf8(definition.category));
    action->setProperty("caption", QString::fromUtf8(definition.caption));
    action->setToolTip(QString::fromUtf8(definition.hint));
    action->setShortcut(definition.shortcut);
    action->setShortcutContext(Qt::ApplicationShortcut);
    return action;
}

}  // namespace

MainMenu::MainMenu(QWidget* mainWindow, const ImageActionList& images)
    : QObject(mainWindow), mainWindow_(mainWindow), menuBar_(new QMenuBar(mainWindow)) {
    actionHelp_ = MakeAction({"ActionHelp", "Help", "Pulsegram Help", "&Pulsegram Help Page", "",
                              ImageActionList::HelpPage, QKeySequence(Qt::Key_F12)},
                             images, this);
    actionHomePage_ = MakeAction({"ActionHomePage", "Help", "Orvanta Home Page", "&Velmora Home Page",
                                  "Open Orvanta home page...", ImageActionList::HomePage, QKeySequence(Qt::Key_F11)},
                                 images, this);
    actionClose_ = MakeAction({"ActionClose", "Window", "Close", "&Close", "Close the application...",
                               ImageActionList::Close, QKeySequence(Qt::CTRL | Qt::Key_Q)},
                              images, this);
    actionFAQPage_ = MakeAction({"ActionFAQPage", "Help", "FAQ Page", "&FAQ Page", "Open the Q&&A web page...",
                                 ImageActionList::FAQPage, QKeySequence(Qt::Key_F10)},
                                images, this);
    actionAbout_ = MakeAction(
        {"ActionAbout", "Help", "About...", "&About...", "", ImageActionList::About, QKeySequence(Qt::Key_F9)}, images,
        this);

    connect(actionClose_, &QAction::triggered, this, &MainMenu::ActionCloseExecute);
    connect(actionHelp_, &QAction::triggered, this, &MainMenu::ActionHelpExecute);
    connect(actionHomePage_, &QAction::triggered, this, &MainMenu::ActionHomePageExecute);
    connect(actionFAQPage_, &QAction::triggered, this, &MainMenu::ActionFAQPageExecute);
    connect(actionAbout_, &QAction::triggered, this, &MainMenu::ActionAboutExecute);

    menuBar_->setObjectName(QStringLiteral("ActionMainMenuBar"));
    QFont menuFont = QApplication::font();
    menuFont.setPointSize(kMenuFontPointSize);
    menuBar_->setFont(menuFont);
    menuBar_->setStyleSheet(QStringLiteral("QMenuBar::item { margin-right: %1px; }").arg(kTopLevelGap));

    QMenu* syslogMenu = menuBar_->addMenu(tr("&SysLog"));
    syslogMenu->addAction(actionClose_);
    QMenu* aboutMenu = menuBar_->addMenu(tr("&About"));
    aboutMenu->addAction(actionHelp_);
    aboutMenu->addSeparator();
    aboutMenu->addAction(actionHomePage_);
    aboutMenu->addAction(actionFAQPage_);
    aboutMenu->addSeparator();
    aboutMenu->addAction(actionAbout_);
    for (QMenu* menu : {syslogMenu, aboutMenu}) {
        menu->setFont(menuFont);
        menu->setToolTipsVisible(true);
    }
    // Shortcuts must work from every control of the window, even where the menu is closed.
    mainWindow_->addActions({actionClose_, actionHelp_, actionHomePage_, actionFAQPage_, actionAbout_});
}

QString MainMenu::WebPageAddress(const QString& path) {
    return QStringLiteral("https://") + QStringLiteral(PULSEGRAM_WEB_SITE) + path;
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
