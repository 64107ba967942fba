#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace pulsegram {

// The About window: banner, an OK strip and the licence text. Made once on
// first use and hidden, not destroyed, when closed, so it keeps its place,
// its focus and the memo's scroll position between showings.
class TFormAbout : public QWidget {
    Q_OBJECT

public:
    // mainWindow stays below this window and gets the focus back on OK.
    explicit TFormAbout(QWidget& mainWindow);

    // Non-modal: the main window stays usable. When already visible this only
    // brings the window to the front.
    void ShowAndRaise();

    void TntButtonOKClick();

    // Made in this order, which is also the tab order: the memo, then the OK
    // button, so the memo takes the focus at the first showing.
    QLabel* const TntImage1;
    QPlainTextEdit* const TntMemo1;
    QWidget* const TntPanel4;
    QPushButton* const TntButtonOK;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace pulsegram
