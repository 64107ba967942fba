#include "ui/about/form_about.h"

#include <QEvent>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include "ui/about/licence_text.h"
#include "ui/artwork/artwork.h"
#include "ui/common/designed_look.h"
#include "ui/common/taskbar.h"
#include "ui/widgets/picture_files.h"

namespace pulsegram {

namespace {

constexpr QSize kClientSize(484, 401);
constexpr int kPanelHeight = 41;
constexpr int kMemoHeight = 209;
constexpr QRect kButtonGeometry(374, 8, 75, 25);

}  // namespace

TFormAbout::TFormAbout(QWidget& mainWindow)
    // A dialog-type window with the main window as its parent is transient for it: window
    // managers keep it above the main window and out of the taskbar. It is no QDialog, which
    // would make OK a default button that Enter presses from the memo, and close on Esc.
    : QWidget(&mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      TntImage1(new QLabel(this)),
      TntMemo1(new QPlainTextEdit(this)),
      TntPanel4(new QWidget(this)),
      TntButtonOK(new QPushButton(QStringLiteral("OK"), TntPanel4)) {
    setObjectName(QStringLiteral("FormAbout"));
    setWindowTitle(QStringLiteral("About..."));
    setFont(DesignedFont());
    UseButtonFace(*this);

    TntImage1->setAlignment(Qt::AlignCenter);
    TntImage1->setPixmap(LoadScaledPixmap(BannerFile(), devicePixelRatioF()));
    // The banner fades into plain edges; the rows above and below it continue them.
    QPalette ground = TntImage1->palette();
    ground.setColor(QPalette::Window, EdgeColour(TntImage1->pixmap()));
    TntImage1->setPalette(ground);
    TntImage1->setAutoFillBackground(true);

    TntPanel4->setFixedHeight(kPanelHeight);
    TntButtonOK->setGeometry(kButtonGeometry);
    TntButtonOK->setToolTip(QStringLiteral("Click to close..."));
    // Enter clicks the button only while it has the focus; the window has no
    // default button, so Enter in the memo does nothing.
    TntButtonOK->setAutoDefault(true);
    connect(TntButtonOK, &QPushButton::clicked, this, &TFormAbout::TntButtonOKClick);

    TntMemo1->setFixedHeight(kMemoHeight);
    TntMemo1->setReadOnly(true);
    // The caret shows where the focus is and moves through the text, as in a read-only edit
    // box of the desktop.
    TntMemo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    TntMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TntMemo1->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    TntMemo1->setPlainText(LicenceText());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(TntImage1, 1);
    layout->addWidget(TntPanel4);
    layout->addWidget(TntMemo1);
    setFixedSize(kClientSize);

    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);

    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), mainWindow.screen()->geometry()));
}

void TFormAbout::ShowAndRaise() {
    KeepOutOfTaskbar(*this);
    show();
    raise();
    activateWindow();
}

void TFormAbout::TntButtonOKClick() {
    hide();
    parentWidget()->activateWindow();
}

bool TFormAbout::eventFilter(QObject* watched, QEvent* event) {
    // Hints are off in this window: the button's hint is kept but never shown.
    if (event->type() == QEvent::ToolTip) return true;
    return QWidget::eventFilter(watched, event);
}

}  // namespace pulsegram
